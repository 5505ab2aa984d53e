/*
 * Exchanges lines of text over one descriptor, using fixed buffers only. The host formats requests
 * in SendV and parses replies in Receive; the simulator uses NextRequest and Answer. Both sides
 * read through ReadLine, which keeps what arrived beyond the first line for the next call. Answers
 * do not name their request, so they pair up by order alone.
 */
#include "bench/control_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "bench/whole_transfers.h"

namespace vyrdax::bench {

int64_t ControlLine::Ask(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    SendV(format, arguments);
    va_end(arguments);
    return Receive();
}

void ControlLine::Send(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    SendV(format, arguments);
    va_end(arguments);
}

int64_t ControlLine::Receive() {
    if (!ReadLine()) throw std::runtime_error("the simulator has gone");
    return std::strtoll(line_, nullptr, 10);
}

void ControlLine::SendV(const char* format, va_list arguments) {
    char request[sizeof line_];
    // Holds one byte back for the line end: a request has at most 254 characters, which also fits
    // the reader's line_.
    const int length = std::vsnprintf(request, sizeof request - 1, format, arguments);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof request - 1) {
        throw std::runtime_error("a request is too long");
    }
    request[length] = '\n';
    if (!WriteAll(descriptor_, request, static_cast<size_t>(length) + 1)) {
        throw std::runtime_error("the control line is broken");
    }
}

std::optional<const char*> ControlLine::NextRequest() {
    if (!ReadLine()) return std::nullopt;
    // Points into line_, so the text lasts only until the next line is read.
    return line_;
}

void ControlLine::Answer(int64_t value) {
    char answer[32];
    const int length = std::snprintf(answer, sizeof answer, "%lld\n", static_cast<long long>(value));
    WriteAll(descriptor_, answer, static_cast<size_t>(length));
}

bool ControlLine::ReadLine() {
    while (true) {
        if (const void* end = std::memchr(input_, '\n', held_)) {
            const size_t length = static_cast<const char*>(end) - input_;
            if (length >= sizeof line_) return false;
            std::memcpy(line_, input_, length);
            line_[length] = '\0';
            held_ -= length + 1;
            std::memmove(input_, input_ + length + 1, held_);
            return true;
        }
        // A full buffer without a line end can never complete a line, and a read into no space
        // would look like the end of input.
        if (held_ == sizeof input_) return false;
        const ssize_t count = read(descriptor_, input_ + held_, sizeof input_ - held_);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        held_ += static_cast<size_t>(count);
    }
}

}  // namespace vyrdax::bench
