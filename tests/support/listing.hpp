// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace brennik::test {

// A file's whole content, or "" when it cannot be read.
std::string contentOf(const std::string& path);

// Names in a directory, sorted, without "." and "..".
std::vector<std::string> listDirectory(const std::string& path);

// Makes a directory the current one for a scope, for code that opens files by
// bare names as the program does in the board's directory.
struct CurrentDirectory {
    std::string previous;
    explicit CurrentDirectory(const std::string& path);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;
};

}  // namespace brennik::test
