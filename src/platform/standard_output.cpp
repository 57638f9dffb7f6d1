// Error messages on standard output, unbuffered, so a batch job can redirect them.

#include "platform/standard_output.hpp"

#include <cerrno>
#include <unistd.h>

namespace brennik {

void writeStandardOutput(std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t put = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace brennik
