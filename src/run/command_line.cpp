// SPDX-License-Identifier: MIT
// The command line: "-?", "-S", "-U n" and "-F name", each matched as a whole
// argument, at most five arguments in all; "--help" or "--version" alone; and
// "--check" among the others.

#include "run/command_line.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/ascii_case.hpp"
#include "core/failure.hpp"

namespace brennik {

namespace {

bool takesValue(std::string_view argument) {
    return argument == "-U" || argument == "-u" || argument == "-F" || argument == "-f";
}

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads a decimal number as C's atol does: leading blanks, a sign, digits up to
// the first other character, 0 without digits. Large values are held at a
// ceiling far above any list length, so that no value wraps into the range.
std::int64_t leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), 1'000'000'000);
    return negative ? -value : value;
}

[[noreturn]] void fail(const char* message) { throw Failure{message}; }

}  // namespace

std::optional<InformationRequest> informationRequest(std::span<const std::string_view> arguments) {
    if (arguments.size() != 1) return std::nullopt;
    if (arguments[0] == "--help") return InformationRequest::Help;
    if (arguments[0] == "--version") return InformationRequest::Version;
    return std::nullopt;
}

RunMode takeRunMode(std::vector<std::string_view>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--check") {
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
            return RunMode::Check;
        }
        if (takesValue(arguments[i])) ++i;
    }
    return RunMode::Run;
}

RunRequest readCommandLine(std::span<const std::string_view> arguments, RunSettings& settings,
                            Console& console) {
    if (arguments.size() > 5) fail("\n\aError:  Invalid Number of Arguments.\n");

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        bool hasNext = i + 1 < arguments.size();
        if (argument == "-?") return RunRequest::ShowUsage;
        if (argument == "-S" || argument == "-s") {
            settings.includeSysop = true;
        } else if (argument == "-U" || argument == "-u") {
            if (!hasNext) fail("\n\aError: Users Argument is Missing!\n");
            std::int64_t users = leadingNumber(arguments[++i]);
            if (users < 10 || users > 64000) fail("\n\aError:  Users Argument is Invalid!\n");
            settings.listLength = static_cast<std::uint16_t>(users);
        } else if (argument == "-F" || argument == "-f") {
            if (!hasNext) fail("\n\aError:  Filename Argument is Missing!.\n");
            settings.controlFileName = upperAscii(arguments[++i]);
            writeText(console, "\r\nSwitching Control File to ");
            writeText(console, settings.controlFileName);
            writeText(console, ".");
        } else {
            fail("\n\aError: Invalid Arguments in Command Line.\n");
        }
    }
    return RunRequest::Run;
}

}  // namespace brennik
