#pragma once

#include <string>
#include <vector>

namespace brennik::test {

// Names in a directory, sorted, without "." and "..".
std::vector<std::string> listDirectory(const std::string& path);

}  // namespace brennik::test
