#include "firmware/bundle/background_sha1.h"

#include <system_error>

namespace vyrdax {

BackgroundSha1::BackgroundSha1() {
    mbedtls_sha1_init(&sha1_);
    mbedtls_sha1_starts_ret(&sha1_);
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Hashed as it comes, then.
    }
}

BackgroundSha1::~BackgroundSha1() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        pieces_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    mbedtls_sha1_free(&sha1_);
}

void BackgroundSha1::AddLasting(ByteView bytes) {
    if (!thread_.joinable()) return Hash(bytes);
    {
        const std::lock_guard lock(mutex_);
        pieces_.push_back({.lasting = bytes, .copy = {}});
    }
    changed_.notify_all();
}

void BackgroundSha1::AddCopy(ByteView bytes) {
    if (!thread_.joinable()) return Hash(bytes);
    {
        const std::lock_guard lock(mutex_);
        // The small fields between images come one by one: gather them. The thread takes only the front.
        if (!pieces_.empty() && !pieces_.back().copy.empty()) {
            pieces_.back().copy.insert(pieces_.back().copy.end(), bytes.begin(), bytes.end());
            return;
        }
        pieces_.push_back({.lasting = {}, .copy = Bytes(bytes.begin(), bytes.end())});
    }
    changed_.notify_all();
}

BackgroundSha1::Digest BackgroundSha1::DigestSoFar() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pieces_.empty() && !hashing_; });
    mbedtls_sha1_context copy = sha1_;
    Digest digest{};
    mbedtls_sha1_finish_ret(&copy, digest.data());
    return digest;
}

void BackgroundSha1::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return ending_ || !pieces_.empty(); });
        if (ending_) return;
        const Piece piece = std::move(pieces_.front());
        pieces_.pop_front();
        hashing_ = true;
        lock.unlock();
        Hash(piece.copy.empty() ? piece.lasting : ByteView(piece.copy));
        lock.lock();
        hashing_ = false;
        if (pieces_.empty()) changed_.notify_all();
    }
}

void BackgroundSha1::Hash(ByteView bytes) {
    mbedtls_sha1_update_ret(&sha1_, bytes.data(), bytes.size());
}

}  // namespace vyrdax
