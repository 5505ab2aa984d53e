// Puts the process into a time zone for the length of a scope.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace vyrdax::test {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone) {
        if (const char* previous = std::getenv("TZ")) previous_ = previous;
        setenv("TZ", zone.c_str(), 1);
    }
    ~ScopedTimeZone() { previous_ ? setenv("TZ", previous_->c_str(), 1) : unsetenv("TZ"); }

private:
    std::optional<std::string> previous_;
};

}  // namespace vyrdax::test
