// Builds zip archives for tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vyrdax::test {

// The bytes of an archive with the given (name, content) entries, deflated.
std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace vyrdax::test
