// SPDX-License-Identifier: MIT
// The control file: keyword lines in a DOS text file. Lines are taken as a
// C program reading it in text mode with an 80-byte buffer would take them:
// carriage returns dropped, Ctrl-Z ends the file, at most 79 characters a line,
// the rest of a longer line read as following lines. The file is read a line
// at a time, so its size costs no memory. Anything that does not fit a keyword
// is passed over without a word. Text is code page 437, as the board's; a
// "CHARSET UTF-8" line has the titles after it read as UTF-8 and converted,
// and so does a UTF-8 byte-order mark at the start of the file, which today's
// editors write.
//
// A check reads the file in the very same way and, where the reading passes
// over a line or a part of it, cuts a value or takes a later line over an
// earlier one, puts that into words: one note a line, in line order. Only
// the check keeps anything of a line once it is read. What each keyword's
// value sets, and what a check says of it, is control_values.cpp's.

#include "config/control_file.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/control_notes.hpp"
#include "config/control_reading.hpp"
#include "core/cp437.hpp"
#include "platform/ascii_case.hpp"
#include "platform/file.hpp"
#include "platform/error_text.hpp"
#include "platform/path_resolver.hpp"
#include "platform/text_reader.hpp"
#include "core/failure.hpp"

namespace brennik {

namespace control {

void tell(Reading& reading, std::string text) { reading.check->said.push_back(std::move(text)); }

void setting(Reading& reading, std::string_view keyword, std::initializer_list<std::size_t> settings) {
    Checker& check = *reading.check;
    auto setHere = [&](std::size_t s) { return std::find(settings.begin(), settings.end(), s) != settings.end(); };
    std::vector<std::uint32_t> overridden;
    for (std::size_t s : settings) {
        std::uint32_t earlier = check.setBy[s];
        if (earlier == 0 || earlier == check.line ||
            std::find(overridden.begin(), overridden.end(), earlier) != overridden.end())
            continue;
        bool keepsOne = false;
        for (std::size_t other = 0; other < kSettings; ++other)
            if (check.setBy[other] == earlier && !setHere(other)) keepsOne = true;
        if (!keepsOne) overridden.push_back(earlier);
    }
    for (std::size_t s : settings) check.setBy[s] = check.line;
    if (overridden.empty()) return;
    std::sort(overridden.begin(), overridden.end());
    tell(reading, std::string(keyword) + " overrides " + lineList(overridden));
}

}  // namespace control

using namespace control;

namespace {

struct KeywordEntry {
    std::string_view text;
    Keyword keyword;
};

// In matching order: the first keyword that matches takes the line.
constexpr std::array<KeywordEntry, 14> kKeywords = {{{"PATH", Keyword::Path},
                                                    {"TITLE", Keyword::Title},
                                                    {"TITLE1", Keyword::Title1},
                                                    {"TITLE2", Keyword::Title2},
                                                    {"USERS", Keyword::Users},
                                                    {"FRAME", Keyword::Frame},
                                                    {"BACKGROUND", Keyword::Background},
                                                    {"SECURITYLVL", Keyword::SecurityLevel},
                                                    {"SECFLAGS", Keyword::SecFlags},
                                                    {"CHARSET", Keyword::Charset},
                                                    {"PERIOD", Keyword::Period},
                                                    {"JSON", Keyword::Json},
                                                    {"PAGE", Keyword::Page},
                                                    {"TEMPLATE", Keyword::Template}}};

constexpr auto kKeywordNames = namesOf(kKeywords, &KeywordEntry::text);


// Handles one line, reworking it in place.
void handleLine(std::string& line, RunSettings& settings, ColourScheme& colours, Reading& reading) {
    // The line is a C string: a NUL ends it.
    if (std::size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    if (std::size_t comment = line.find(';'); comment != std::string::npos) line.resize(comment);
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    std::string_view text = skipSpaces(line);
    if (reading.check && reading.check->continued && !text.empty() && !reading.check->toldLong) {
        // The rest of a long line, when it is more than blanks or a comment,
        // is told once, whatever it holds: a value cut short, or a line of
        // its own.
        tell(reading, "longer than " + std::to_string(kLineLimit) + " characters, the rest read as a line of its own");
        reading.check->toldLong = true;
    }

    for (const KeywordEntry& entry : kKeywords) {
        std::size_t length = entry.text.size();
        if (text.size() > length && text[length] == ' ' && equalIgnoringCase(text.substr(0, length), entry.text)) {
            applyKeyword(entry.keyword, entry.text, skipSpaces(text.substr(length + 1)), settings, colours, reading);
            return;
        }
    }
    // The rest of a long line is told as such, not as a keyword of its own.
    if (reading.check && !reading.check->continued && !text.empty()) tell(reading, unknownLineNote(text, kKeywordNames));
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A byte-order mark before the first line stands for "CHARSET UTF-8"; it is
// no part of the line, which keeps its 79 characters behind it.
void takeByteOrderMark(TextReader& reader, std::string& line, Reading& reading) {
    if (!line.starts_with(kByteOrderMark)) return;
    bool cut = line.size() == kLineLimit && line.back() != '\n';
    line.erase(0, kByteOrderMark.size());
    reading.utf8Titles = true;
    std::string rest;
    if (cut && readTextLine(reader, kByteOrderMark.size(), rest)) line += rest;
}

// What the check has been told of the line it has read to its end.
void endCheckedLine(Checker& check) {
    if (!check.said.empty()) {
        std::string text = check.said.front();
        for (std::size_t i = 1; i < check.said.size(); ++i) text += "; " + check.said[i];
        check.result.notes.push_back({check.line, std::move(text)});
        check.said.clear();
    }
    ++check.line;
    check.continued = check.toldLong = false;
}

void applyControlLines(TextReader& reader, RunSettings& settings, ColourScheme& colours, Checker* check) {
    std::string line;
    Reading reading;
    reading.check = check;
    for (bool first = true; readTextLine(reader, kLineLimit, line); first = false) {
        if (first) takeByteOrderMark(reader, line, reading);
        bool ended = !line.empty() && line.back() == '\n';
        bool full = !ended && line.size() == kLineLimit;
        handleLine(line, settings, colours, reading);
        if (check && ended) endCheckedLine(*check);
        if (check && !ended) check->continued = full;
    }
    if (check) endCheckedLine(*check);
}

// Opens the control file named in the settings and reads its lines.
void readControlLines(RunSettings& settings, ColourScheme& colours, const File& board, Checker* check) {
    auto place = resolvePlace(board, settings.controlFileName, LastPart::Read);
    auto file = place ? openRegularAt(place->directory, place->name) : std::nullopt;
    if (!file) throw fileFailure(FileLead::ControlFile, settings.controlFileName, lastErrorText());
    settings.trustedControlFile = changeableOnlyByTrusted(*file);
    settings.controlFile = identityOf(*file);
    TextReader reader = textReaderOf(*file);
    applyControlLines(reader, settings, colours, check);
    if (reader.failed) throw fileFailure(FileLead::ControlFile, settings.controlFileName, errorText(reader.error));
}

}  // namespace

void applyControlText(std::span<const std::uint8_t> content, RunSettings& settings, ColourScheme& colours) {
    TextReader reader = textReaderOver(content);
    applyControlLines(reader, settings, colours, nullptr);
}

void readControlFile(RunSettings& settings, ColourScheme& colours, const File& board) {
    readControlLines(settings, colours, board, nullptr);
    buildColourCodes(colours);
}

ControlCheck checkControlText(std::span<const std::uint8_t> content, RunSettings& settings, ColourScheme& colours) {
    TextReader reader = textReaderOver(content);
    Checker check;
    applyControlLines(reader, settings, colours, &check);
    return std::move(check.result);
}

ControlCheck checkControlFile(RunSettings& settings, ColourScheme& colours, const File& board) {
    Checker check;
    readControlLines(settings, colours, board, &check);
    return std::move(check.result);
}

void tellAtLine(ControlCheck& check, std::uint32_t line, std::string text) {
    auto at = std::lower_bound(check.notes.begin(), check.notes.end(), line,
                               [](const ControlNote& note, std::uint32_t l) { return note.line < l; });
    if (at != check.notes.end() && at->line == line) {
        at->text += "; " + text;
    } else {
        check.notes.insert(at, ControlNote{line, std::move(text)});
    }
}

}  // namespace brennik
