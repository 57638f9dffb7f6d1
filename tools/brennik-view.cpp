// brennik-view [-k] FILE, brennik-view --html FILE: shows a bulletin in a
// UTF-8 terminal as a caller would see it (.ASC as text, .ANS with its
// colours, .BBS with its AVATAR colours), or writes it as a web page. -k
// keeps the screen: the bulletin's screen clears are left out. Every failure
// is one message on standard error: status 1 for a file that cannot be read
// or shown, 2 for a wrong command line.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "view/bulletin_view.hpp"

namespace {

// Far above any bulletin (64,000 rows of ANSI are under 10 MB), so that a
// device or an endless FIFO cannot fill the memory.
constexpr std::size_t kLargest = 64u << 20;

int usage() {
    std::fprintf(stderr, "usage: brennik-view [-k] FILE\n       brennik-view --html FILE\n");
    return 2;
}

int cannot(const char* name, const char* why) {
    std::fprintf(stderr, "brennik-view: cannot read %s: %s\n", name, why);
    return 1;
}

// The file's bytes, or a message and status 1.
int readBulletin(const char* name, std::vector<std::uint8_t>& content) {
    int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return cannot(name, std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return cannot(name, "it is a directory");
    }
    std::vector<std::uint8_t> block(65536);
    for (;;) {
        ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int error = errno;
            ::close(fd);
            return cannot(name, std::strerror(error));
        }
        if (got == 0) break;
        content.insert(content.end(), block.begin(), block.begin() + got);
        if (content.size() > kLargest) {
            ::close(fd);
            return cannot(name, "larger than any bulletin (64 MiB)");
        }
    }
    ::close(fd);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    bool clearScreen = true, html = false;
    const char* name = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "-k" && name == nullptr) {
            clearScreen = false;
        } else if (argument == "--html" && name == nullptr) {
            html = true;
        } else if (argument == "--" && i + 1 < argc && name == nullptr) {
            name = argv[++i];
        } else if (!argument.empty() && argument[0] == '-' && argument != "-") {
            return usage();
        } else if (name == nullptr) {
            name = argv[i];
        } else {
            return usage();
        }
    }
    if (name == nullptr || (html && !clearScreen)) return usage();

    std::vector<std::uint8_t> content;
    if (int status = readBulletin(name, content)) return status;
    using namespace brennik::view;
    Format format = formatFor(name, content);
    std::string_view base = name;
    if (std::size_t slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
    std::string shown = html ? renderHtmlPage(content, format, base) : renderBulletin(content, format, clearScreen);
    if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "brennik-view: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
