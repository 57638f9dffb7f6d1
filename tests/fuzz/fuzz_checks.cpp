// SPDX-License-Identifier: MIT
// The invariants behind the fuzzers. A control file may hold any bytes and a
// user file any records: limits, code shapes and the agreement of the three
// renderings must hold all the same.

#include "fuzz/fuzz_checks.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "bulletin/template_bulletin.hpp"
#include "config/control_file.hpp"
#include "platform/file.hpp"
#include "ranking/candidate_table.hpp"
#include "ranking/history_format.hpp"
#include "ranking/period_plan.hpp"
#include "core/failure.hpp"
#include "run/run_stages.hpp"
#include "support/expected_bulletin.hpp"
#include "support/listing.hpp"

namespace brennik::fuzz {

namespace {

// Accepts ESC, "[", numbers parted by ";" and a closing "m", and counts the numbers on the way.
// The shortest code that passes has three one-digit numbers: 2 + 5 + 1 = 8 bytes.
bool wellFormedAnsiCode(const std::string& code) {
    if (code.size() > 18 || code.size() < 8 || code.compare(0, 2, "\x1B[") != 0 || code.back() != 'm') return false;
    int numbers = 0;
    std::size_t i = 2;
    while (i < code.size() - 1) {
        // A sign is optional, but digits must follow it: a lone "-" leaves digits at 0 and is
        // refused, as is an empty number between two ";".
        if (code[i] == '-') ++i;
        std::size_t digits = 0;
        while (i < code.size() - 1 && code[i] >= '0' && code[i] <= '9') ++i, ++digits;
        if (digits == 0) return false;
        ++numbers;
        if (i < code.size() - 1) {
            if (code[i] != ';') return false;
            ++i;
        }
    }
    return numbers == 3;
}

// The values have gaps, so a range test would not do: 0x20 and 0xA0 lie between the ends and are
// still refused.
bool isPrivilegeValue(std::uint8_t value) {
    for (int known : {0x10, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xB0, 0xD0})
        if (value == known) return true;
    return false;
}

}  // namespace

// Parses the same bytes twice into separate settings and colours, once as the run does and once as
// a check does, and compares the two. Then the run's result goes on to checkControlSettings.
// Returns the first broken rule in words, or nothing when all hold.
std::optional<std::string> checkControlFile(std::span<const std::uint8_t> content) {
    RunSettings settings;
    ColourScheme colours = defaultColourScheme();
    applyControlText(content, settings, colours);

    // A check reads the file as the run does, and tells lines in their order.
    RunSettings checked;
    ColourScheme checkedColours = defaultColourScheme();
    ControlCheck check = checkControlText(content, checked, checkedColours);
    if (checked.baseName != settings.baseName || checked.title != settings.title ||
        checked.minimumPrivilege != settings.minimumPrivilege || checked.templates != settings.templates)
        return "a check read other settings than the run";
    // templateLines runs parallel to templates, one line number for each, so the sizes must agree.
    if (check.templateLines.size() != checked.templates.size()) return "a template without its line";
    for (std::size_t r = 0; r < colours.numbers.size(); ++r)
        if (checkedColours.numbers[r].ansi != colours.numbers[r].ansi ||
            checkedColours.numbers[r].avatar != colours.numbers[r].avatar)
            return "a check read other colours than the run";
    // Line numbers start at 1 and must strictly rise, so two notes on one line fail as well. The
    // test on i keeps the first note from looking at the one before it.
    for (std::size_t i = 0; i < check.notes.size(); ++i)
        if (check.notes[i].line == 0 || check.notes[i].text.empty() ||
            (i > 0 && check.notes[i].line <= check.notes[i - 1].line))
            return "a check's notes out of order";

    // The comparison above is made on the colour numbers; checkControlSettings looks at the
    // finished codes, so they have to be built before it is called.
    buildColourCodes(colours);
    return checkControlSettings(settings, colours);
}

// Tests limits that hold whatever the control file said. The colours must have been through
// buildColourCodes first.
std::optional<std::string> checkControlSettings(const RunSettings& settings, const ColourScheme& colours) {
    if (settings.baseName.size() > 79) return "base name of " + std::to_string(settings.baseName.size());
    if (settings.title.size() > 70) return "title of " + std::to_string(settings.title.size());
    for (const std::string* text : {&settings.baseName, &settings.title})
        for (char c : *text)
            if (c == '\r' || c == '\n' || c == '\t' || c == '\0' || c == ';' || c == '\x1A')
                return "a line-end, tab, NUL, comment or Ctrl-Z in a text value";
    if (!settings.title.empty() && settings.title.front() == ' ') return "title with a leading blank";
    if (!isPrivilegeValue(settings.minimumPrivilege)) return "minimum privilege outside the table";
    if (settings.templates.size() > kMostTemplates) return std::to_string(settings.templates.size()) + " templates";
    // NUL needs a find of its own: the set given to find_first_of is a C string and would end at a
    // NUL placed in it.
    for (const TemplateSetting& t : settings.templates)
        for (const std::string* name : {&t.art, &t.output})
            if (name->empty() || name->find_first_of(" \\\t\r\n;\x1A") != std::string::npos || name->find('\0') != std::string::npos)
                return "a template's name empty, or with a blank, a backslash, a line end, a comment or Ctrl-Z";
    // Each of the four ranks needs both codes. The bytes 0x16 0x01 are the AVATAR command that
    // sets the colour attribute.
    for (std::size_t r = 0; r < 4; ++r) {
        if (!wellFormedAnsiCode(colours.ansiCode[r])) return "ANSI code " + colours.ansiCode[r];
        if (colours.avatarCode[r][0] != 0x16 || colours.avatarCode[r][1] != 0x01) return "AVATAR code";
    }
    return std::nullopt;
}

// Empties the directory through runRanking, so it must be one whose files can be lost.
std::optional<std::string> checkRankingRun(std::span<const std::uint8_t> userFile, const std::string& directory) {
    return checkRankingOutcome(runRanking(userFile, directory));
}

// Does a whole ranking run on userFile inside directory and gathers what it left, without judging
// it: checkRankingOutcome does that. A Failure thrown on the way comes back as a value in the
// outcome.
RankingOutcome runRanking(std::span<const std::uint8_t> userFile, const std::string& directory) {
    test::CurrentDirectory here(directory);
    // A file left from an earlier input would appear in the outcome's list of files, which is
    // compared name for name, and fail a good run.
    for (const std::string& name : test::listDirectory(".")) ::unlink(name.c_str());
    File board = openStartDirectory();
    {
        auto file = createFreshAt(board, "USER.DAT");
        // The message differs from the one failure checkRankingOutcome accepts, so trouble in
        // setting up is reported and does not pass as a refused user file.
        if (!file || !writeAll(*file, userFile)) return RankingOutcome{0, "cannot set up USER.DAT", {}, {}, {}, {}, {}};
    }

    // The console gets the bare descriptor, so devNull must stay in scope as long as the console
    // is used.
    File devNull(::open("/dev/null", O_WRONLY));
    Console console;
    openConsole(console, TextStream{devNull.fd});

    RunSettings settings;
    settings.includeSysop = true;
    // checkRankingOutcome counts on these two values: it expects at most kRows listed in a column,
    // and files named B.ASC, B.ANS and B.BBS.
    settings.listLength = kRows;
    settings.baseName = "B";
    ColourScheme colours = defaultColourScheme();
    buildColourCodes(colours);

    // Declared outside the try block because the entry counts are read from it after the run has
    // ended.
    IndexFiles indexFiles;
    try {
        UserFile users;
        openUserFile(users, board);
        settings.trustedControlFile = true;
        RunFiles files = prepareRunFiles(settings, board, users);
        indexFiles = prepareIndexFiles(board);
        rankBoard(users, settings, console, indexFiles);
        closeUserFile(users);
        if (!publishRun(settings, colours, indexFiles, files, console))
            return RankingOutcome{0, "a bulletin was not made", {}, {}, {}, {}, {}};
    } catch (const Failure& failure) {
        RankingOutcome failed;
        // A record is 1024 bytes and the division drops a partial one: 2500 bytes make 2 records,
        // 1000 bytes make 0.
        failed.records = userFile.size() / 1024;
        failed.failure = failure.message;
        failed.files = test::listDirectory(".");
        return failed;
    }
    RankingOutcome outcome;
    outcome.records = userFile.size() / 1024;
    // The counts are taken before removeIndexFiles, and the directory is listed after it, so an
    // index file that stayed behind shows up in the list.
    for (std::size_t i = 0; i < 3; ++i) outcome.entries[i] = indexFiles[i].entries;
    removeIndexFiles(indexFiles);
    outcome.files = test::listDirectory(".");
    outcome.asc = test::contentOf("B.ASC");
    outcome.ans = test::contentOf("B.ANS");
    outcome.bbs = test::contentOf("B.BBS");
    return outcome;
}

// Judges a finished or failed run by its outcome alone. The .ASC is the reference: the other two
// renderings are reduced to plain text and must equal it byte for byte.
std::optional<std::string> checkRankingOutcome(const RankingOutcome& outcome) {
    if (outcome.failure) {
        // The one failure a user file's content can cause.
        if (*outcome.failure != "Can't allocate enough memory.\n") return "failed with " + *outcome.failure;
        // Refusal is right for no whole record at all or for more than kMaxCandidates; any count
        // between must be ranked.
        if (outcome.records >= 1 && outcome.records <= kMaxCandidates) return "refused a valid size";
        if (outcome.files != std::vector<std::string>{"USER.DAT"}) return "files left after the failure";
        return std::nullopt;
    }
    // The vectors are compared in order too, so the names stand here in the order listDirectory
    // must give them.
    if (outcome.files != std::vector<std::string>{"B.ANS", "B.ASC", "B.BBS", "USER.DAT"})
        return "unexpected files left";
    const std::string& asc = outcome.asc;
    std::string footer = std::string("  Created by Brennik v3.0  ") + test::kCredit + "\r\n";
    // The part above the footer has a fixed size of 16 * 81 = 1296 bytes, however few users are
    // ranked.
    if (asc.size() != 16 * 81 + footer.size()) return ".ASC of " + std::to_string(asc.size()) + " bytes";
    if (test::stripAnsi(outcome.ans) != asc) return ".ANS does not show the .ASC";
    // The decoded .BBS keeps one leading form feed, which the .ASC does not have.
    if (test::decodeAvatar(outcome.bbs) != "\x0C" + asc) return ".BBS does not show the .ASC";
    for (std::size_t column = 0; column < 3; ++column) {
        if (outcome.entries[column] > outcome.records) return "more entries than records";
        // A column lists all its entries up to kRows and stops there, so the expected count is the
        // smaller of the two.
        if (test::listedInColumn(asc, column, kRows) != std::min<std::uint64_t>(outcome.entries[column], kRows))
            return "listed other than ranked";
    }
    return std::nullopt;
}

// Reads pairs of hex digits and skips blanks and line ends, even inside a pair: "4 1" gives 4 * 16
// + 1 = 65, one byte. Any other character or an odd number of digits gives nothing, while empty
// text gives an empty string.
std::optional<std::string> decodeHex(std::string_view text) {
    std::string bytes;
    // Holds the first digit of a pair until its second arrives; -1 means that none is waiting.
    int high = -1;
    for (char c : text) {
        int value;
        if (c >= '0' && c <= '9') value = c - '0';
        else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
        else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        else return std::nullopt;
        if (high < 0) {
            high = value;
        } else {
            bytes += static_cast<char>(high * 16 + value);
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return bytes;
}

// Writes 32 bytes to a line, in a form decodeHex reads back. The last line is ended too, once
// only: 33 bytes give lines of 64 and 2 digits, and no bytes give no line.
std::string encodeHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
        if (i % 32 == 31 || i + 1 == bytes.size()) text += '\n';
    }
    return text;
}

namespace {

// Bytes as an open file of their own, in memory.
File fileOf(std::span<const std::uint8_t> bytes) {
    // The file has no name in any directory and goes when its last descriptor is closed. An empty
    // span gives an open, empty file, which checkHistoryFile uses as the target for the next
    // history.
    File file(::memfd_create("history", MFD_CLOEXEC));
    if (file.isOpen() && !bytes.empty()) writeAll(file, bytes);
    return file;
}

// The history read through, every day of it: its last day's users, or the
// fault that refuses it.
std::optional<HistoryFault> readThrough(const File& file, Snapshot& last, Day& lastDay) {
    // The two formats run in opposite directions: in the first, the last day is the final one
    // handed to the callback; in the later one it is section 0. With no sections, last and lastDay
    // stay as the caller set them.
    HistoryLayout layout;
    if (auto fault = readHistoryLayout(file, layout)) return fault;
    if (layout.version == 1) {
        std::size_t days = 0;
        return readFirstFormat(file, layout, [&](Day day, Snapshot& users) {
            if (++days == layout.sections.size()) {
                last = users;
                lastDay = day;
            }
            return true;
        });
    }
    // One snapshot is handed to each readSection in turn, so the last day's users are copied out
    // right after section 0. The loop still goes on to the end, so that a fault in an older
    // section is found.
    Snapshot rolled;
    for (std::size_t k = 0; k < layout.sections.size(); ++k) {
        if (auto fault = readSection(file, layout, k, rolled)) return fault;
        if (k == 0) {
            last = rolled;
            lastDay = layout.sections[0].day;
        }
    }
    return std::nullopt;
}

// Totals unknown on both sides are equal whatever their numbers hold. Lists of different length
// are unequal.
bool sameTotals(const std::vector<CountedTotals>& a, const std::vector<CountedTotals>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CountedTotals& x, const CountedTotals& y) {
        return x.known == y.known && (!x.known || (x.calls == y.calls && x.kDownloaded == y.kDownloaded &&
                                                   x.kUploaded == y.kUploaded));
    });
}

}  // namespace

// A refused history must have a fault with words and a position within the file. An accepted one
// is stepped forward to several days and periods, and what would be recorded is written, read back
// and stepped again.
std::optional<std::string> checkHistoryFile(std::span<const std::uint8_t> bytes) {
    File file = fileOf(bytes);
    if (!file.isOpen()) return std::string("no file in memory for the history");
    Snapshot last;
    Day lastDay = 0;
    if (auto fault = readThrough(file, last, lastDay)) {
        std::string text = faultText(*fault);
        // A position equal to the size is allowed, as for a file that ends too soon: with 100
        // bytes, 100 passes and 101 does not.
        if (fault->kind == HistoryFault::Kind::Damaged && fault->at > bytes.size())
            return "damage told past the end: " + text;
        if (text.empty()) return std::string("a fault without words");
        return std::nullopt;
    }
    // Today's users are the last day's, at their records (a day kept by
    // name alone: in its order).
    Snapshot today{true, last.users};
    const std::array<Period, 5> periods = {Period{PeriodKind::Month, 0}, Period{PeriodKind::Days, 31},
                                           Period{PeriodKind::Week, 0}, Period{PeriodKind::LastMonth, 0},
                                           Period{PeriodKind::LastWeek, 0}};
    // The day before the last one recorded stands for a clock set back, the same day for a second
    // run, the others for a run on the next day and one after a long pause.
    for (Day day : {lastDay - 1, lastDay, lastDay + 1, lastDay + 40}) {
        if (day < kFirstDay || day > kLastDay) continue;
        for (const Period& period : periods) {
            DayStep step;
            if (auto fault = stepTheDay(&file, today, period, day, step))
                return "a history read through is refused on " + isoDate(day) + ": " + faultText(*fault);
            // The order must be from, to, today; without an end, only the start is held against
            // today.
            if (step.from > day || (step.to && (*step.to > day || step.from > *step.to)))
                return std::string("counts from or to a day after today");
            if (step.next.wanted != (day > lastDay)) return std::string("today recorded where it should not be, or not");
            if (step.ahead.has_value() != (day < lastDay)) return std::string("a clock behind the history not told");
            // Only days after the last recorded one get past here, as the test on next.wanted has
            // just made sure.
            if (!step.next.wanted) continue;
            File next = fileOf({});
            BufferedWriter writer = makeBufferedWriter(next);
            if (auto failure = writeNextHistory(step, &file, writer)) return "the next history not written: " + failure->cause;
            // The writer buffers, so without the flush readThrough could meet a history that lacks
            // its end.
            if (!flush(writer)) return std::string("the next history not written");
            Snapshot recorded;
            Day recordedDay = 0;
            if (auto fault = readThrough(next, recorded, recordedDay))
                return "what a run records does not read back: " + faultText(*fault);
            if (recordedDay != day || recorded.users != step.base.today.users)
                return std::string("today's snapshot is not the last day recorded");
            // Read again that day, it counts the same, and records nothing more.
            DayStep again;
            if (auto fault = stepTheDay(&next, today, period, day, again))
                return "what a run records is refused: " + faultText(*fault);
            if (again.next.wanted) return std::string("a second snapshot of a day");
            if (again.from != step.from || again.to != step.to || !sameTotals(again.base.from, step.base.from) ||
                !sameTotals(again.base.to, step.base.to))
                return std::string("what a run records counts otherwise");
            HistoryLayout layout;
            // The fault is not looked at, since readThrough has already accepted this same file.
            readHistoryLayout(next, layout);
            // Sections run from newest to oldest, so testing the last one covers them all.
            if (layout.version == kHistoryVersion && layout.sections.back().day < earliestStart(day))
                return std::string("a day kept that no period reaches");
        }
    }
    return std::nullopt;
}

namespace {

// What the fields are filled from: names with control bytes, bytes above
// 0x7F and the whole width of an index record, counts of every width.
TemplateValues fuzzValues() {
    // The control bytes are there for hasControlByte to find if a field lets them through. The
    // counts 65535 and 4294967295 are the largest of 16 and 32 bits, and one name is empty.
    TemplateValues values;
    values.ranked[0] = {{65535, "A\x1B[2J\x07\x7F\x9B" + std::string(29, 'a')}, {0, ""}, {7, "\xFF\xFE\x80"}};
    values.ranked[1] = {{4294967295u, std::string(35, 'D')}};
    values.title = "T\x1B]0;x\x07itle";
    values.today = kLastDay;
    values.period = Period{PeriodKind::Days, 31};
    values.from = kFirstDay;
    return values;
}

bool hasControlByte(std::string_view text) {
    // Both sides are cast because char may be signed: a byte such as 0x9B would then be negative
    // and differ from any unsigned result.
    return std::any_of(text.begin(), text.end(), [](char c) { return withoutControl(static_cast<std::uint8_t>(c)) != static_cast<std::uint8_t>(c); });
}

}  // namespace

// Fills the template, then reads it again piece by piece and walks through the filled text
// alongside, so that each piece accounts for its own stretch of the output. Both kinds of art are
// tried on the same bytes.
std::optional<std::string> checkTemplate(std::span<const std::uint8_t> art) {
    const std::string_view bytes(reinterpret_cast<const char*>(art.data()), art.size());
    const TemplateValues values = fuzzValues();
    // The text after the last line end counts as a line, even when empty: "a\n" has 2.
    const auto lines = static_cast<std::uint32_t>(std::count(bytes.begin(), bytes.end(), '\n') + 1);
    for (ArtKind kind : {ArtKind::Text, ArtKind::Avatar}) {
        const std::string filled = renderTemplate(art, kind, values);
        ArtReader reader = readArt(art, kind);
        std::string joined;
        std::size_t at = 0;  // in the filled template
        while (auto piece = nextArtPiece(reader)) {
            if (piece->bytes.empty()) return "an empty piece";
            joined += piece->bytes;
            // substr throws when its start lies past the end; the clamp yields an empty view
            // instead, which the tests below can report.
            std::string_view out = std::string_view(filled).substr(std::min(at, filled.size()));
            if (piece->kind == PieceKind::Field) {
                unsigned width = piece->field.width;
                if (width < 1 || width > kWidestField) return "a field of width " + std::to_string(width);
                if (piece->written != piece->bytes) return "a field not as written";
                if (out.size() < width || hasControlByte(out.substr(0, width))) return "a field not filled to its width";
                // Template and output advance differently: a field moves on by its width, whatever
                // the length of its own text, and "@@" takes two bytes there but one here.
                at += width;
            } else if (piece->kind == PieceKind::At) {
                if (piece->bytes != "@@" || !out.starts_with('@')) return "\"@@\" not one \"@\"";
                at += 1;
            } else {
                if (!out.starts_with(piece->bytes)) return "art not copied as it stands";
                if (piece->kind == PieceKind::Unread && piece->bytes != "@") return "more than an \"@\" passed over";
                at += piece->bytes.size();
            }
        }
        if (joined != bytes) return "pieces that do not make up the template";
        // Catches output after the last piece, which the walk itself would not notice.
        if (at != filled.size()) return "a filled template longer than its pieces";
        std::uint32_t last = 1;
        for (const ArtFinding& finding : checkArt(art, kind, 10)) {
            // Several findings may share a line, unlike the notes on a control file. As last
            // starts at 1, a line number of 0 is refused.
            if (finding.line < last || finding.line > lines || finding.text.empty()) return "a finding out of order";
            last = finding.line;
        }
    }
    return std::nullopt;
}

}  // namespace brennik::fuzz
