// SPDX-License-Identifier: MIT
// Files and directories for the tests and the fuzzers: what a run leaves
// behind, and running code in a board's directory.

#include "support/listing.hpp"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brennik::test {

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> listDirectory(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

CurrentDirectory::CurrentDirectory(const std::string& path) {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("getcwd failed");
    previous = buffer;
    if (::chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed: " + path);
}

CurrentDirectory::~CurrentDirectory() { (void)::chdir(previous.c_str()); }

}  // namespace brennik::test
