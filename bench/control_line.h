// The line between the benchmark's two processes: the host asks, the simulator answers each request with one
// number. Requests are short texts; nothing here touches the heap, so a host may ask while it counts
// allocations.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>

namespace vyrdax::bench {

class ControlLine {
public:
    explicit ControlLine(int descriptor) : descriptor_(descriptor) {}

    // For the host. Sends "WORD ARGUMENTS..." and waits for the answer; throws std::runtime_error when the
    // other side has gone.
    int64_t Ask(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The same in two steps, for a request whose answer comes only once the host has done its part.
    void Send(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int64_t Receive();

    // For the simulator. The next request, without its line end; nothing once the host has gone.
    std::optional<const char*> NextRequest();
    void Answer(int64_t value);

private:
    void SendV(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
    // The next line of input into line_, or false at its end.
    bool ReadLine();

    int descriptor_;
    char line_[256] = {};
    char input_[1024] = {};
    size_t held_ = 0;
};

}  // namespace vyrdax::bench
