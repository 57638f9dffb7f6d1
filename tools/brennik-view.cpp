// SPDX-License-Identifier: MIT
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
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/version.hpp"
#include "view/html_page.hpp"
#include "view/terminal_view.hpp"

namespace {

// Far above any bulletin (64,000 rows of ANSI are under 10 MB), so that a
// device or an endless FIFO cannot fill the memory.
constexpr std::size_t kLargest = 64u << 20;

constexpr const char* kUsage = "usage: brennik-view [-k] FILE\n       brennik-view --html FILE\n";

int usage() {
    std::fputs(kUsage, stderr);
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

int view(int argc, char* argv[]) {
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::printf("%s\n"
                    "Shows a Brennik bulletin (.ASC, .ANS or .BBS) in a UTF-8 terminal as a caller\n"
                    "sees it; -k leaves the bulletin's screen clears out. With --html, writes it as\n"
                    "a self-contained web page on standard output.\n",
                    kUsage);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("brennik-view %s\n", brennik::kVersion);
        return 0;
    }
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
    ViewOutput out;
    out.fd = STDOUT_FILENO;
    if (html ? renderHtmlPage(content, format, base, out) : renderBulletin(content, format, clearScreen, out))
        return 0;
    if (out.overflowed) {
        flushView(out);
        std::fprintf(stderr, "brennik-view: %s draws more than any bulletin (64 MiB or 100,000 lines)\n", name);
    } else {
        std::fprintf(stderr, "brennik-view: cannot write the output: %s\n", std::strerror(errno));
    }
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    try {
        return view(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "brennik-view: %s\n", failure.what());
    } catch (...) {
        std::fprintf(stderr, "brennik-view: an unexpected failure\n");
    }
    return 1;
}
