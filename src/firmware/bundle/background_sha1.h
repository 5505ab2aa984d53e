// SHA-1 on a thread of its own, so that a large file is hashed while the next part of it is being read:
// loading a bundle then takes about as long as hashing it, not as long as reading and hashing.
#pragma once

#include <mbedtls/sha1.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/bytes.h"

namespace vyrdax {

// For one thread, which adds pieces and takes digests. Pieces are hashed in the order in which they came.
// Where the system gives no thread, each piece is hashed as it comes.
class BackgroundSha1 {
public:
    using Digest = std::array<uint8_t, 20>;

    BackgroundSha1();
    BackgroundSha1(const BackgroundSha1&) = delete;
    BackgroundSha1& operator=(const BackgroundSha1&) = delete;
    // Drops what is not hashed yet.
    ~BackgroundSha1();

    // The bytes must stay where they are, unchanged, until this object is gone.
    void AddLasting(ByteView bytes);
    // Copied first, for bytes whose place the caller reuses.
    void AddCopy(ByteView bytes);
    // Of all that was added so far; waits for the thread to catch up.
    Digest DigestSoFar();

private:
    struct Piece {
        ByteView lasting;
        Bytes copy;
    };

    void Run();
    void Hash(ByteView bytes);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> pieces_;  // guarded, as are the two below
    bool hashing_ = false;      // the thread holds a piece
    bool ending_ = false;
    // The thread's while it holds a piece; otherwise for whoever holds the lock and finds no pieces.
    mbedtls_sha1_context sha1_{};
    std::thread thread_;
};

}  // namespace vyrdax
