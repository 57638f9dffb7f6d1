// SPDX-License-Identifier: MIT
// The heap figure behind the memory report: glibc's own account of the bytes it
// has handed out, in chunks of the main heap and in mapped blocks.

#include "platform/memory_figure.hpp"

#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
#include <malloc.h>
#define BRENNIK_HAVE_MALLINFO2 1
#endif

namespace brennik {

std::optional<std::uint64_t> heapBytesInUse() {
#ifdef BRENNIK_HAVE_MALLINFO2
    struct mallinfo2 info = ::mallinfo2();
    return static_cast<std::uint64_t>(info.uordblks) + static_cast<std::uint64_t>(info.hblkhd);
#else
    return std::nullopt;
#endif
}

}  // namespace brennik
