// SPDX-License-Identifier: MIT
// The control file's keywords and their values: what each sets, read as a
// C program of the DOS age reads them (a token up to a blank or "@", a
// number up to its first other character, trailing blanks dropped), and,
// for a check, what each passes over, cuts or means instead, in words.

#include "config/control_reading.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "config/control_notes.hpp"
#include "core/control_bytes.hpp"
#include "core/cp437.hpp"
#include "platform/ascii_case.hpp"

namespace brennik::control {

namespace {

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

constexpr auto kPrivilegeNames = namesOf(kPrivileges, &Privilege::name);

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

}  // namespace

void applyKeyword(Keyword which, std::string_view keyword, std::string_view value, RunSettings& settings,
                  ColourScheme& colours, Reading& reading) {
    switch (which) {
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

}  // namespace brennik::control
