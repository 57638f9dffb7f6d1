// SPDX-License-Identifier: MIT
// A file system that gives at most so many bytes a read, as some network and
// FUSE file systems do. The tests preload it into a run of brennik: every
// read and pread then takes no more than BRENNIK_TEST_READ_LIMIT bytes
// (1,000 if unset), and the run must read the same bytes all the same.

#include <dlfcn.h>
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

std::size_t limit() {
    static const std::size_t most = [] {
        const char* text = std::getenv("BRENNIK_TEST_READ_LIMIT");
        unsigned long value = text != nullptr ? std::strtoul(text, nullptr, 10) : 0;
        return value > 0 ? static_cast<std::size_t>(value) : std::size_t{1000};
    }();
    return most;
}

template <typename Call>
Call next(const char* name) {
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
    static const auto call = next<ssize_t (*)(int, void*, std::size_t)>("read");
    return call(fd, buffer, std::min(count, limit()));
}

extern "C" ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
    static const auto call = next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread");
    return call(fd, buffer, std::min(count, limit()), offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, std::size_t count, off64_t offset) {
    static const auto call = next<ssize_t (*)(int, void*, std::size_t, off64_t)>("pread64");
    return call(fd, buffer, std::min(count, limit()), offset);
}
