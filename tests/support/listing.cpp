// What a directory holds: the tests and the fuzzers check which files a run
// leaves behind.

#include "support/listing.hpp"

#include <dirent.h>

#include <algorithm>

namespace brennik::test {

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

}  // namespace brennik::test
