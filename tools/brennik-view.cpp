// SPDX-License-Identifier: MIT
// brennik-view [-k] [-o OUTPUT] FILE, brennik-view --html [-o OUTPUT] FILE:
// shows a bulletin in a UTF-8 terminal as a caller would see it (.ASC as
// text, .ANS with its colours, .BBS with its AVATAR colours), or writes it as
// a web page. -k keeps the screen: the bulletin's screen clears are left
// out. -o puts the output in a file, which is replaced only once it is whole.
// The bulletin is read as brennik reads its own files: it is run by root on
// names that other accounts may have planted. Every failure is one message
// on standard error: status 1 for a file that cannot be read, shown or
// written, 2 for a wrong command line.

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/control_bytes.hpp"
#include "core/version.hpp"
#include "platform/named_file.hpp"
#include "platform/path_resolver.hpp"
#include "platform/process_guard.hpp"
#include "platform/replacement_file.hpp"
#include "view/file_page.hpp"
#include "view/terminal_view.hpp"

namespace {

using namespace brennik;
using namespace brennik::view;
using page::Format;
using page::RenderingOutput;

// Far above any bulletin (64,000 rows of ANSI are under 10 MB), so that a
// file of any size cannot fill the memory.
constexpr std::size_t kLargest = 64u << 20;

constexpr const char* kUsage =
    "usage: brennik-view [-k] [-o OUTPUT] FILE\n"
    "       brennik-view --html [-o OUTPUT] FILE\n"
    "       brennik-view --help | --version\n";

constexpr const char* kManual = "See brennik-view(1).\n";

constexpr const char* kHelp =
    "\n"
    "Shows a Brennik bulletin (.ASC, .ANS or .BBS) in a UTF-8 terminal as a caller\n"
    "sees it, or writes it as a self-contained web page.\n"
    "\n"
    "  -k         leave the bulletin's screen clears out\n"
    "  --html     write the bulletin as a web page\n"
    "  -o OUTPUT  write into OUTPUT instead of standard output, replacing it only\n"
    "             once the output is whole\n"
    "  --help     show this help\n"
    "  --version  show the program's version\n"
    "\n";

struct Request {
    bool clearScreen = true, html = false;
    const char* name = nullptr;
    const char* output = nullptr;  // standard output without one
};

int usage() {
    std::fprintf(stderr, "%s%s", kUsage, kManual);
    return 2;
}

// A name in a message, as every message of the programs shows one: its
// control bytes as "?", so that a planted name cannot drive the terminal.
std::string shownName(std::string_view name) { return withoutControl(name); }

int cannot(const char* doing, std::string_view name, const std::string& why) {
    std::fprintf(stderr, "brennik-view: cannot %s %s: %s\n", doing, shownName(name).c_str(), why.c_str());
    return 1;
}

// The command line, or nothing when it is wrong. Options come before the file.
std::optional<Request> requestOf(int argc, char* argv[]) {
    Request request;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (request.name != nullptr) return std::nullopt;
        if (argument == "-k") {
            request.clearScreen = false;
        } else if (argument == "--html") {
            request.html = true;
        } else if (argument == "-o" && i + 1 < argc && request.output == nullptr) {
            request.output = argv[++i];
        } else if (argument == "--" && i + 1 < argc) {
            request.name = argv[++i];
        } else if (!argument.empty() && argument[0] == '-' && argument != "-") {
            return std::nullopt;
        } else {
            request.name = argv[i];
        }
    }
    if (request.name == nullptr || (request.html && !request.clearScreen)) return std::nullopt;
    return request;
}

bool render(const Request& request, std::span<const std::uint8_t> content, RenderingOutput& out) {
    Format format = page::formatFor(request.name, content);
    std::string_view base = request.name;
    if (std::size_t slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
    return request.html ? renderHtmlPage(content, format, base, out)
                        : renderBulletin(content, format, request.clearScreen, out);
}

int overflowed(const Request& request) {
    std::fprintf(stderr, "brennik-view: %s draws more than any bulletin (64 MiB or 100,000 lines)\n",
                 shownName(request.name).c_str());
    return 1;
}

int runViewer(int argc, char* argv[]) {
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::printf("%s%s%s", kUsage, kHelp, kManual);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("brennik-view %s\n", brennik::kVersion);
        return 0;
    }
    std::optional<Request> request = requestOf(argc, argv);
    if (!request) return usage();
    if (request->output != nullptr) {
        // No file made here may take a standard stream's number, where a
        // message would go into the page; a signal takes no half page along.
        openMissingStandardStreams();
        installSignalHandling();
    }

    File start = openStartDirectory();
    std::string why;
    std::optional<File> file = openNamedForReading(start, request->name, why);
    if (!file) return cannot("read", request->name, why);
    std::optional<std::vector<std::uint8_t>> content = readWholeFile(*file, kLargest, why);
    if (!content) return cannot("read", request->name, why);
    if (content->size() > kLargest) return cannot("read", request->name, "larger than any bulletin (64 MiB)");

    RenderingOutput out;
    if (request->output == nullptr) {
        out.fd = STDOUT_FILENO;
        if (render(*request, *content, out)) return 0;
        if (!out.overflowed) return cannot("write", "the output", out.whyFailed);
        flushRendering(out);
        return overflowed(*request);
    }
    // The old output stays as it was until the new one is whole. Its writer
    // gives a FIFO, device or socket the time a bulletin gets, and no more.
    ReplacementFile replacement;
    if (!openNamedReplacement(replacement, start, request->output, why)) return cannot("write", request->output, why);
    out.writer = &replacement.writer;
    if (!render(*request, *content, out) && out.overflowed) return overflowed(*request);
    // A write that failed fails the commit, with its cause.
    if (!commitNamedReplacement(replacement, why)) return cannot("write", request->output, why);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    try {
        return runViewer(argc, argv);
    } catch (const std::bad_alloc&) {
        // The viewer's parts tell their failures without throwing: what
        // reaches here is the library's, and nearly always this one. The
        // message is a constant, as nothing here may need memory.
        std::fputs("brennik-view: out of memory\n", stderr);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "brennik-view: %s\n", failure.what());
    }
    return 1;
}
