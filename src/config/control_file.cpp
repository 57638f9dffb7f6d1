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
// the check keeps anything of a line once it is read.

#include "config/control_file.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/control_notes.hpp"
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

enum class Keyword {
    Path, Title, Title1, Title2, Users, Frame, Background, SecurityLevel, SecFlags, Charset, Period, Json, Page, Template
};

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

// The names alone, for a check to find the one a slip of typing meant.
template <typename Entry, std::size_t n>
constexpr std::array<std::string_view, n> namesOf(const std::array<Entry, n>& table, std::string_view Entry::*name) {
    std::array<std::string_view, n> names{};
    for (std::size_t i = 0; i < n; ++i) names[i] = table[i].*name;
    return names;
}
constexpr auto kKeywordNames = namesOf(kKeywords, &KeywordEntry::text);
constexpr auto kPrivilegeNames = namesOf(kPrivileges, &Privilege::name);

// The settings a line can set, so that a check can tell which earlier line
// a later one takes over: the base name, the title, the minimum privilege,
// and the ANSI and the AVATAR number of each colour role.
constexpr std::size_t kBaseNameSetting = 0;
constexpr std::size_t kTitleSetting = 1;
constexpr std::size_t kPrivilegeSetting = 2;
std::size_t ansiSetting(ColourRole role) { return 3 + roleIndex(role); }
std::size_t avatarSetting(ColourRole role) { return 8 + roleIndex(role); }
constexpr std::size_t kPeriodSetting = 13;
constexpr std::size_t kJsonSetting = 14;
constexpr std::size_t kPageSetting = 15;
constexpr std::size_t kSettings = 16;

// A check under way: what the line being read has to tell so far, and the
// line each setting now comes from (0: none has set it).
struct Checker {
    ControlCheck result;
    std::uint32_t line = 1;  // counted by line ends
    bool continued = false;  // the piece being read is the rest of a line longer than the limit
    bool toldLong = false;
    std::vector<std::string> said;
    std::array<std::uint32_t, kSettings> setBy{};
};

// How the lines' text values are read: as code page 437 bytes, as the DOS
// editors of old wrote them, or, after "CHARSET UTF-8", titles as UTF-8.
// With a check, what the reading does with each line is told to it.
struct Reading {
    bool utf8Titles = false;
    bool charsetNamed = false;  // a CHARSET line named UTF-8 or CP437
    Checker* check = nullptr;
};

void tell(Reading& reading, std::string text) { reading.check->said.push_back(std::move(text)); }

// The line being read sets these settings; an earlier line that they leave
// without any setting of its own is overridden, and the check tells so.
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
std::string baseNameValue(std::string_view value, Reading& reading) {
    std::string name(trimTrailingSpaces(value));
    std::replace(name.begin(), name.end(), '\\', '/');
    bool separatorCut = !name.empty() && name.back() == '/';
    if (separatorCut) name.pop_back();
    if (reading.check) {
        std::string bulletins = "the bulletins are " + withoutControl(name) + ".ASC, .ANS and .BBS";
        if (trimTrailingSpaces(value).empty()) tell(reading, "PATH without a value: " + bulletins);
        if (separatorCut)
            tell(reading, "PATH " + quoted(trimTrailingSpaces(value)) + " ends in a separator, which is dropped: " +
                              bulletins);
        reading.check->result.pathLine = reading.check->line;
        setting(reading, "PATH", {kBaseNameSetting});
    }
    return name;
}

std::string titleValue(std::string_view value, Reading& reading) {
    std::string converted;
    if (reading.utf8Titles) {
        if (reading.check)
            if (auto note = unshownNote(value)) tell(reading, "TITLE: " + *note);
        converted = cp437::fromUtf8(value);
        value = converted;
    } else if (reading.check && !reading.charsetNamed && looksLikeUtf8(value)) {
        tell(reading, "TITLE is UTF-8, read as code page 437 and shown as " +
                          quotedAsShown(trimTrailingSpaces(value)) + " (CHARSET UTF-8 before it converts it)");
    }
    std::string title(trimTrailingSpaces(value));
    if (title.size() > kTitleLimit) {
        if (reading.check)
            tell(reading, "TITLE cut at " + std::to_string(kTitleLimit) + " characters, " +
                              quotedAsShown(std::string_view(title).substr(kTitleLimit)) + " left out");
        title.resize(kTitleLimit);
    }
    if (reading.check) {
        if (title.empty()) tell(reading, "TITLE without a value: the title is empty");
        setting(reading, "TITLE", {kTitleSetting});
    }
    return title;
}

void setColour(ColourScheme& colours, ColourRole role, std::string_view keyword, std::string_view value,
               std::uint16_t fallback, Reading& reading) {
    ColourScheme::Numbers& numbers = colours.numbers[roleIndex(role)];
    std::string_view token = firstToken(value);
    if (token.empty()) {
        // A bare keyword changes the ANSI colour only.
        numbers.ansi = fallback;
        if (reading.check) {
            tell(reading, std::string(keyword) + " without a value: ANSI colour " + std::to_string(fallback) +
                              ", AVATAR colour unchanged");
            setting(reading, keyword, {ansiSetting(role)});
        }
    } else {
        numbers.ansi = numbers.avatar = colourNumber(token);
        if (reading.check) {
            const unsigned highest = role == ColourRole::Background ? 7 : 15;
            if (auto note = colourNote(token, numbers.ansi, highest, role == ColourRole::Background))
                tell(reading, std::string(keyword) + " " + *note);
            setting(reading, keyword, {ansiSetting(role), avatarSetting(role)});
        }
    }
}

void setMinimumPrivilege(RunSettings& settings, std::string_view value, Reading& reading) {
    std::string_view token = firstToken(value);
    if (token.empty()) {
        settings.minimumPrivilege = 0x50;
        if (reading.check) {
            tell(reading, "SECURITYLVL without a value: NORMAL is taken");
            setting(reading, "SECURITYLVL", {kPrivilegeSetting});
        }
        return;
    }
    bool named = false;
    for (const Privilege& privilege : kPrivileges) {
        if (equalIgnoringCase(token, privilege.name)) {
            settings.minimumPrivilege = privilege.value;
            named = true;
        }
    }
    if (!reading.check) return;
    if (named) {
        setting(reading, "SECURITYLVL", {kPrivilegeSetting});
        return;
    }
    // A privilege given by its value is pointed to by its name.
    std::string meant = didYouMean(token, kPrivilegeNames);
    if (auto number = privilegeNumber(token))
        for (const Privilege& privilege : kPrivileges)
            if (privilege.value == *number) meant = " (did you mean " + std::string(privilege.name) + "?)";
    tell(reading, "SECURITYLVL " + quoted(token) + " is not a privilege name, ignored" + meant);
}

void setCharset(std::string_view value, Reading& reading) {
    std::string_view token = firstToken(value);
    reading.utf8Titles = equalIgnoringCase(token, "UTF-8");
    reading.charsetNamed = reading.utf8Titles || equalIgnoringCase(token, "CP437");
    if (!reading.check) return;
    constexpr std::array<std::string_view, 2> kCharsets = {"UTF-8", "CP437"};
    if (token.empty()) {
        tell(reading, "CHARSET without a value: titles read as code page 437");
    } else if (!reading.charsetNamed) {
        tell(reading, "CHARSET " + quoted(token) + " is unknown, titles read as code page 437" +
                          didYouMean(token, kCharsets));
    }
}

// "ALL", "MONTH", "WEEK", "DAYS n" with n from 1 to 31, "LAST MONTH" or
// "LAST WEEK"; anything else leaves the period as it was, and a bare keyword
// takes ALL.
void setPeriod(RunSettings& settings, std::string_view value, Reading& reading) {
    std::string_view token = firstToken(value);
    if (token.empty()) {
        settings.period = Period{};
        if (reading.check) {
            tell(reading, "PERIOD without a value: ALL is taken");
            setting(reading, "PERIOD", {kPeriodSetting});
        }
        return;
    }
    std::optional<Period> period;
    std::string note;
    std::string_view after = value.substr(static_cast<std::size_t>(token.end() - value.begin()));
    if (equalIgnoringCase(token, "LAST")) {
        // The period before this one: the word after LAST names which.
        constexpr std::array<std::string_view, 2> kLastOnes = {"MONTH", "WEEK"};
        std::string_view which = firstToken(after);
        if (equalIgnoringCase(which, kLastOnes[0])) {
            period = Period{PeriodKind::LastMonth, 0};
        } else if (equalIgnoringCase(which, kLastOnes[1])) {
            period = Period{PeriodKind::LastWeek, 0};
        } else if (which.empty()) {
            note = "PERIOD LAST without MONTH or WEEK, ignored";
        } else {
            note = "PERIOD LAST " + quoted(which) + " is unknown, ignored" + didYouMean(which, kLastOnes);
        }
    }
    for (std::size_t kind = 0; kind < kPeriodNames.size(); ++kind) {
        if (!equalIgnoringCase(token, kPeriodNames[kind])) continue;
        if (static_cast<PeriodKind>(kind) != PeriodKind::Days) {
            period = Period{static_cast<PeriodKind>(kind), 0};
            break;
        }
        // The number of days is the token after DAYS.
        std::string_view count = firstToken(after);
        unsigned days = 0;
        bool digits = !count.empty() && count.size() <= 2 &&
                      count.find_first_not_of("0123456789") == std::string_view::npos;
        if (digits)
            for (char c : count) days = days * 10 + static_cast<unsigned>(c - '0');
        if (days >= 1 && days <= kMostPeriodDays) {
            period = Period{PeriodKind::Days, days};
        } else if (count.empty()) {
            note = "PERIOD DAYS without a number of days, ignored";
        } else {
            note = "PERIOD DAYS " + quoted(count) + ": DAYS takes 1 to " + std::to_string(kMostPeriodDays) + ", ignored";
        }
        break;
    }
    if (period) settings.period = *period;
    if (!reading.check) return;
    if (period) {
        setting(reading, "PERIOD", {kPeriodSetting});
    } else {
        if (note.empty()) note = "PERIOD " + quoted(token) + " is unknown, ignored" + didYouMean(token, kPeriodNames);
        tell(reading, note);
    }
}

// A keyword that names a file the run writes besides its bulletins (the
// rankings' JSON file, the web page): its path is read as PATH is read, no
// extension added; without a value, that file is not written.
struct OutputKeyword {
    std::string_view keyword, withoutValue;
    std::uint32_t ControlCheck::*line;  // where the check keeps the line it comes from
    std::size_t setting;
};
constexpr OutputKeyword kJsonOutput{"JSON", "no JSON file is written", &ControlCheck::jsonLine, kJsonSetting};
constexpr OutputKeyword kPageOutput{"PAGE", "no page is written", &ControlCheck::pageLine, kPageSetting};

std::string outputValue(const OutputKeyword& output, std::string_view value, Reading& reading) {
    std::string name(trimTrailingSpaces(value));
    std::replace(name.begin(), name.end(), '\\', '/');
    if (reading.check) {
        if (name.empty())
            tell(reading, std::string(output.keyword) + " without a value: " + std::string(output.withoutValue));
        reading.check->result.*output.line = reading.check->line;
        setting(reading, output.keyword, {output.setting});
    }
    return name;
}

// The next name of a value that holds several, a blank between them: the
// name and what follows it.
std::pair<std::string_view, std::string_view> nextName(std::string_view value) {
    value = skipSpaces(value);
    std::size_t end = value.find(' ');
    if (end == std::string_view::npos) return {value, {}};
    return {value.substr(0, end), skipSpaces(value.substr(end))};
}

// "TEMPLATE ART OUTPUT": a bulletin drawn from the SysOp's art. Both names
// are read as PATH is, a blank between them, and taken as whole names. Each
// line adds one, up to kMostTemplates; a later line for the same output
// takes the earlier one's place.
void addTemplate(RunSettings& settings, std::string_view value, Reading& reading) {
    auto [art, afterArt] = nextName(value);
    auto [output, rest] = nextName(afterArt);
    if (art.empty() || output.empty()) {
        if (!reading.check) return;
        if (art.empty()) tell(reading, "TEMPLATE without a value: ignored, it takes ART and OUTPUT");
        else tell(reading, "TEMPLATE " + quoted(art) + " without an output: ignored");
        return;
    }
    TemplateSetting setting{std::string(art), std::string(output)};
    for (std::string* name : {&setting.art, &setting.output}) std::replace(name->begin(), name->end(), '\\', '/');
    std::vector<TemplateSetting>& templates = settings.templates;
    auto same = std::find_if(templates.begin(), templates.end(),
                             [&](const TemplateSetting& t) { return equalIgnoringCase(t.output, setting.output); });
    std::optional<std::uint32_t> overridden;
    if (same != templates.end()) {
        std::size_t at = static_cast<std::size_t>(same - templates.begin());
        templates.erase(same);
        if (reading.check) {
            std::vector<std::uint32_t>& lines = reading.check->result.templateLines;
            overridden = lines[at];
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        }
    } else if (templates.size() == kMostTemplates) {
        if (reading.check)
            tell(reading, "TEMPLATE: a control file takes " + std::to_string(kMostTemplates) +
                              " templates, this one is ignored");
        return;
    }
    templates.push_back(std::move(setting));
    if (!reading.check) return;
    reading.check->result.templateLines.push_back(reading.check->line);
    if (!rest.empty()) tell(reading, "TEMPLATE: " + quoted(trimTrailingSpaces(rest)) + " after the output is ignored");
    if (overridden) tell(reading, "TEMPLATE overrides " + lineList(std::span(&*overridden, 1)));
}

void applyKeyword(const KeywordEntry& entry, std::string_view value, RunSettings& settings, ColourScheme& colours,
                  Reading& reading) {
    std::string_view keyword = entry.text;
    switch (entry.keyword) {
        case Keyword::Path: settings.baseName = baseNameValue(value, reading); break;
        case Keyword::Title: settings.title = titleValue(value, reading); break;
        case Keyword::Title1: setColour(colours, ColourRole::Title1, keyword, value, 15, reading); break;
        case Keyword::Title2: setColour(colours, ColourRole::Title2, keyword, value, 15, reading); break;
        case Keyword::Users: setColour(colours, ColourRole::Users, keyword, value, 14, reading); break;
        case Keyword::Frame: setColour(colours, ColourRole::Frame, keyword, value, 3, reading); break;
        case Keyword::Background: setColour(colours, ColourRole::Background, keyword, value, 0, reading); break;
        case Keyword::SecurityLevel: setMinimumPrivilege(settings, value, reading); break;
        case Keyword::SecFlags:
        default: break;
        case Keyword::Charset: setCharset(value, reading); break;
        case Keyword::Period: setPeriod(settings, value, reading); break;
        case Keyword::Json: settings.jsonName = outputValue(kJsonOutput, value, reading); break;
        case Keyword::Page: settings.pageName = outputValue(kPageOutput, value, reading); break;
        case Keyword::Template: addTemplate(settings, value, reading); break;
    }
}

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
            applyKeyword(entry, skipSpaces(text.substr(length + 1)), settings, colours, reading);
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
