// SPDX-License-Identifier: MIT
// The control file: keyword lines in a DOS text file. Lines are taken as a
// C program reading it in text mode with an 80-byte buffer would take them:
// carriage returns dropped, Ctrl-Z ends the file, at most 79 characters a line,
// the rest of a longer line read as following lines. The file is read a line
// at a time, so its size costs no memory. Anything that does not fit a keyword
// is passed over without a word. Text is code page 437, as the board's; a
// "CHARSET UTF-8" line has the titles after it read as UTF-8 and converted.

#include "config/control_file.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/cp437.hpp"
#include "platform/ascii_case.hpp"
#include "platform/file.hpp"
#include "platform/error_text.hpp"
#include "platform/path_resolver.hpp"
#include "platform/text_reader.hpp"
#include "core/failure.hpp"

namespace brennik {

namespace {

constexpr std::size_t kLineLimit = 79;

struct Privilege {
    std::string_view name;
    std::uint8_t value;
};

constexpr std::array<Privilege, 10> kPrivileges = {{{"TWIT", 0x10},
                                                    {"DISGRACE", 0x30},
                                                    {"LIMITED", 0x40},
                                                    {"NORMAL", 0x50},
                                                    {"WORTHY", 0x60},
                                                    {"PRIVIL", 0x70},
                                                    {"FAVORED", 0x80},
                                                    {"EXTRA", 0x90},
                                                    {"ASSTSYSOP", 0xB0},
                                                    {"SYSOP", 0xD0}}};

enum class Keyword { Path, Title, Title1, Title2, Users, Frame, Background, SecurityLevel, SecFlags, Charset };

struct KeywordEntry {
    std::string_view text;
    Keyword keyword;
};

// In matching order: the first keyword that matches takes the line.
constexpr std::array<KeywordEntry, 10> kKeywords = {{{"PATH", Keyword::Path},
                                                    {"TITLE", Keyword::Title},
                                                    {"TITLE1", Keyword::Title1},
                                                    {"TITLE2", Keyword::Title2},
                                                    {"USERS", Keyword::Users},
                                                    {"FRAME", Keyword::Frame},
                                                    {"BACKGROUND", Keyword::Background},
                                                    {"SECURITYLVL", Keyword::SecurityLevel},
                                                    {"SECFLAGS", Keyword::SecFlags},
                                                    {"CHARSET", Keyword::Charset}}};

// How the lines' text values are read: as code page 437 bytes, as the DOS
// editors of old wrote them, or, after "CHARSET UTF-8", titles as UTF-8.
struct Reading {
    bool utf8Titles = false;
};

std::string_view skipSpaces(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view trimTrailingSpaces(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// The first run of characters that are neither blanks nor "@".
std::string_view firstToken(std::string_view value) {
    std::size_t start = value.find_first_not_of(" @");
    if (start == std::string_view::npos) return {};
    std::size_t end = value.find_first_of(" @", start);
    return value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// An optional sign and digits up to the first other character, kept to their
// low 16 bits.
std::uint16_t colourNumber(std::string_view token) {
    bool negative = token.starts_with('-');
    std::size_t i = negative || token.starts_with('+') ? 1 : 0;
    std::uint32_t value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        value = (value * 10 + static_cast<std::uint32_t>(token[i] - '0')) & 0xFFFF;
    if (negative) value = (0x10000 - value) & 0xFFFF;
    return static_cast<std::uint16_t>(value);
}

// A value after "PATH " never passes the base name's limit.
static_assert(kLineLimit - std::string_view("PATH ").size() <= kBaseNameLimit);

// On this system both separators become "/", and one trailing separator goes.
std::string baseNameValue(std::string_view value) {
    std::string name(trimTrailingSpaces(value));
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!name.empty() && name.back() == '/') name.pop_back();
    return name;
}

std::string titleValue(std::string_view value, const Reading& reading) {
    std::string converted;
    if (reading.utf8Titles) {
        converted = cp437::fromUtf8(value);
        value = converted;
    }
    std::string title(trimTrailingSpaces(value));
    if (title.size() > kTitleLimit) title.resize(kTitleLimit);
    return title;
}

void setColour(ColourScheme& colours, ColourRole role, std::string_view value, std::uint16_t fallback) {
    ColourScheme::Numbers& numbers = colours.numbers[roleIndex(role)];
    std::string_view token = firstToken(value);
    if (token.empty()) {
        // A bare keyword changes the ANSI colour only.
        numbers.ansi = fallback;
    } else {
        numbers.ansi = numbers.avatar = colourNumber(token);
    }
}

void setMinimumPrivilege(RunSettings& settings, std::string_view value) {
    std::string_view token = firstToken(value);
    if (token.empty()) {
        settings.minimumPrivilege = 0x50;
        return;
    }
    for (const Privilege& privilege : kPrivileges)
        if (equalIgnoringCase(token, privilege.name)) settings.minimumPrivilege = privilege.value;
}

void applyKeyword(Keyword keyword, std::string_view value, RunSettings& settings, ColourScheme& colours,
                  Reading& reading) {
    switch (keyword) {
        case Keyword::Path: settings.baseName = baseNameValue(value); break;
        case Keyword::Title: settings.title = titleValue(value, reading); break;
        case Keyword::Title1: setColour(colours, ColourRole::Title1, value, 15); break;
        case Keyword::Title2: setColour(colours, ColourRole::Title2, value, 15); break;
        case Keyword::Users: setColour(colours, ColourRole::Users, value, 14); break;
        case Keyword::Frame: setColour(colours, ColourRole::Frame, value, 3); break;
        case Keyword::Background: setColour(colours, ColourRole::Background, value, 0); break;
        case Keyword::SecurityLevel: setMinimumPrivilege(settings, value); break;
        case Keyword::SecFlags: break;
        case Keyword::Charset: reading.utf8Titles = equalIgnoringCase(firstToken(value), "UTF-8"); break;
    }
}

// Handles one line, reworking it in place.
void handleLine(std::string& line, RunSettings& settings, ColourScheme& colours, Reading& reading) {
    // The line is a C string: a NUL ends it.
    if (std::size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    if (std::size_t comment = line.find(';'); comment != std::string::npos) line.resize(comment);
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    std::string_view text = skipSpaces(line);

    for (const KeywordEntry& entry : kKeywords) {
        std::size_t length = entry.text.size();
        if (text.size() > length && text[length] == ' ' && equalIgnoringCase(text.substr(0, length), entry.text)) {
            applyKeyword(entry.keyword, skipSpaces(text.substr(length + 1)), settings, colours, reading);
            return;
        }
    }
}

void applyControlLines(TextReader& reader, RunSettings& settings, ColourScheme& colours) {
    std::string line;
    Reading reading;
    while (readTextLine(reader, kLineLimit, line)) handleLine(line, settings, colours, reading);
}

}  // namespace

void applyControlText(std::span<const std::uint8_t> content, RunSettings& settings, ColourScheme& colours) {
    TextReader reader = textReaderOver(content);
    applyControlLines(reader, settings, colours);
}

void readControlFile(RunSettings& settings, ColourScheme& colours, const File& board) {
    auto place = resolvePlace(board, settings.controlFileName, LastPart::Read);
    auto file = place ? openRegularAt(place->directory, place->name) : std::nullopt;
    if (!file) throw fileFailure(FileLead::ControlFile, settings.controlFileName, lastErrorText());
    settings.trustedControlFile = changeableOnlyByTrusted(*file);
    TextReader reader = textReaderOf(*file);
    applyControlLines(reader, settings, colours);
    if (reader.failed) throw fileFailure(FileLead::ControlFile, settings.controlFileName, errorText(reader.error));
    buildColourCodes(colours);
}

}  // namespace brennik
