// SPDX-License-Identifier: MIT
// Makes USER.DAT records for the demo board, the tests and the benchmarks:
// each field written at its byte offset, little-endian; and reads the board
// descriptions they are made from, refusing what a record cannot hold.

#include "core/little_endian.hpp"
#include "userdat/user_record_builder.hpp"

#include "core/cp437.hpp"
#include "ranking/records.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>

namespace brennik::tools {

using brennik::UserRecordLayout;

namespace {

// The cast to unsigned is modulo 2^32, so a negative total keeps its two's complement bits: -1 is
// stored as FF FF FF FF.
void putS32(std::span<std::uint8_t> record, std::size_t offset, std::int32_t value) {
    putU32(record, offset, static_cast<std::uint32_t>(value));
}

// The result is a view into the same text, so nothing is copied. Dropping '\r' lets a description
// with CRLF line ends parse, since the parser cuts lines at '\n' alone.
std::string_view trim(std::string_view text) {
    std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// Text of the description as a message quotes it. A control byte (C0, DEL,
// or C1, which UTF-8 writes as two bytes) and a byte that is not UTF-8 are
// shown as \xNN, so that a message puts nothing on a terminal but characters.
std::string quoted(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown = "'";
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = i;
        // The call moves i past what it read, and [at, i) is then the source text of that
        // character. The loop relies on i moving on for malformed bytes too.
        auto character = cp437::nextUtf8(text, i);
        if (character && *character >= 0x20 && *character != 0x7F && (*character < 0x80 || *character >= 0xA0)) {
            shown += text.substr(at, i - at);
            continue;
        }
        // Escapes the source bytes, not the code point: U+0085 is shown as \xc2\x85.
        for (; at < i; ++at) {
            auto byte = static_cast<unsigned char>(text[at]);
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        }
    }
    return shown + "'";
}

// Being noreturn, it lets callers use a value right after their check, as unescapeName does with
// its optionals.
[[noreturn]] void fail(std::size_t line, const std::string& what) {
    throw DescriptionError("line " + std::to_string(line) + ": " + what);
}

// A number as written: decimal (leading zeros are no octal), or hexadecimal
// after "0x"; anything else, or one too large for any field, is refused.
long long number(std::string_view text, std::size_t line, const char* field) {
    // The sign is taken off before the "0x" test, so "-0x10" reads as -16. A bare "0x" is too
    // short for the prefix, is parsed as decimal, stops at the 'x' and is refused.
    std::string_view value = trim(text);
    if (value.empty()) fail(line, std::string("missing ") + field);
    std::string_view digits = value;
    bool negative = digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    unsigned long long magnitude = 0;
    // Parsing into an unsigned type makes from_chars refuse a second sign, so "--5" and "0x-5"
    // fail. It takes no leading '+' or blanks either. The end must be reached, or "12abc" would
    // pass as 12.
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    // The limit of 2^40 lies well beyond the 32-bit fields, so within can still report a
    // moderately large value with its range, while negating the magnitude cannot overflow a long
    // long.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || magnitude > (1ull << 40))
        fail(line, std::string("bad ") + field + " " + quoted(value));
    return negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
}

// A number that must fit its field: a value that does not is refused, not cut.
long long within(std::string_view text, std::size_t line, const char* field, long long lowest, long long highest) {
    long long value = number(text, line, field);
    if (value < lowest || value > highest)
        fail(line, std::string(field) + " " + std::to_string(value) + " does not fit (" + std::to_string(lowest) +
                       " to " + std::to_string(highest) + ")");
    return value;
}

// Names are tried first, in any letter case, so "sysop" gives 0xD0. Other text goes to within as a
// number, which need not be one of the table's values: 85 is accepted as it stands.
std::uint8_t privilege(std::string_view text, std::size_t line) {
    static constexpr std::pair<std::string_view, std::uint8_t> kNames[] = {
        {"TWIT", 0x10},   {"DISGRACE", 0x30}, {"LIMITED", 0x40}, {"NORMAL", 0x50},    {"WORTHY", 0x60},
        {"PRIVIL", 0x70}, {"FAVORED", 0x80},  {"EXTRA", 0x90},   {"ASSTSYSOP", 0xB0}, {"SYSOP", 0xD0}};
    std::string upper(trim(text));
    // The unsigned char parameter matters: toupper is undefined for the negative values that bytes
    // from 0x80 up have where char is signed.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    for (const auto& [name, value] : kNames)
        if (upper == name) return value;
    return static_cast<std::uint8_t>(within(text, line, "privilege", 0, 0xFF));
}

// Values are OR-ed into the user, so repeated tokens add bits: "F1=1 F1=4" gives 5. The words must
// therefore start at zero, as in a new UserSpec. "-" counts as "no flags" only when it is the
// whole field.
void flagWords(std::string_view text, std::size_t line, UserSpec& user) {
    text = trim(text);
    if (text == "-" || text.empty()) return;
    while (!text.empty()) {
        std::size_t blank = text.find(' ');
        std::string_view token = text.substr(0, blank);
        // Trimming the rest skips runs of blanks, so the next token is not empty.
        text = blank == std::string_view::npos ? std::string_view() : trim(text.substr(blank));
        // A token needs more than the three characters of its prefix, so "F1=" alone, or "F1= 5"
        // with its blank, is refused as a bad flag word.
        if (token.size() > 3 && (token.substr(0, 3) == "F1=" || token.substr(0, 3) == "f1=")) {
            user.flagWord1 |= static_cast<std::uint16_t>(within(token.substr(3), line, "flag word 1", 0, 0xFFFF));
        } else if (token.size() > 3 && (token.substr(0, 3) == "F2=" || token.substr(0, 3) == "f2=")) {
            user.flagWord2 |= static_cast<std::uint16_t>(within(token.substr(3), line, "flag word 2", 0, 0xFFFF));
        } else {
            fail(line, "bad flag word " + quoted(token) + " (use -, F1=n or F2=n)");
        }
    }
}

// A name as the description writes it, in UTF-8, with \xNN for raw bytes and
// \\ for a backslash, as the code page 437 bytes the user file holds.
std::string unescapeName(std::string_view text, std::size_t line) {
    std::string name;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            std::size_t at = i;
            auto character = cp437::nextUtf8(text, i);
            if (!character) fail(line, "the name is not UTF-8");
            auto byte = cp437::byteOf(*character);
            if (!byte) fail(line, quoted(text.substr(at, i - at)) + " in the name has no code page 437 form");
            name += static_cast<char>(*byte);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            name += '\\';
            i += 2;
        } else if (i + 3 < text.size() && text[i + 1] == 'x') {
            unsigned value = 0;
            auto [end, error] = std::from_chars(text.data() + i + 2, text.data() + i + 4, value, 16);
            // Checking the end refuses a pair such as "4g", where from_chars would stop after one
            // digit and report no error.
            if (error != std::errc() || end != text.data() + i + 4) fail(line, "bad \\x escape in name");
            name += static_cast<char>(value);
            i += 4;
        } else {
            fail(line, "bad escape in name");
        }
    }
    return name;
}

}  // namespace

// The record starts as zeros, so bytes no field covers stay zero, and a short name is followed by
// NULs.
UserRecordBytes encodeUserRecord(const UserSpec& user) {
    UserRecordBytes record{};
    // The name is cut at the record's size and copied before the numbers, so where a long name
    // overlaps a field, the field's value wins.
    std::copy_n(user.name.begin(), std::min(user.name.size(), record.size()), record.begin());
    putU16(record, UserRecordLayout::kTimesCalled, user.timesCalled);
    record[UserRecordLayout::kPrivilege] = user.privilege;
    putU16(record, UserRecordLayout::kFlagWord1, user.flagWord1);
    putU16(record, UserRecordLayout::kFlagWord2, user.flagWord2);
    putS32(record, UserRecordLayout::kKUploaded, user.kUploaded);
    putS32(record, UserRecordLayout::kKDownloaded, user.kDownloaded);
    return record;
}

// Records follow one another in list order with no header between them; an empty list gives an
// empty file.
std::vector<std::uint8_t> buildUserFile(const std::vector<UserSpec>& users) {
    std::vector<std::uint8_t> file;
    // This only saves reallocations; the file's length comes from the records inserted.
    file.reserve(users.size() * 1024);
    for (const UserSpec& user : users) {
        UserRecordBytes record = encodeUserRecord(user);
        file.insert(file.end(), record.begin(), record.end());
    }
    return file;
}

std::vector<UserSpec> parseUserDescription(std::string_view text) {
    std::vector<UserSpec> users;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the line in the description.
        ++lineNumber;
        if (trim(line).empty() || trim(line).front() == '#') continue;

        std::vector<std::string_view> fields;
        // Empty fields are kept, and n bars give n + 1 fields: a record needs exactly five bars,
        // and one more at the end of the line makes seven fields, which is refused.
        for (std::size_t start = 0;;) {
            std::size_t bar = line.find('|', start);
            fields.push_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
            if (bar == std::string_view::npos) break;
            start = bar + 1;
        }
        if (fields.size() != 6) fail(lineNumber, "expected 6 fields separated by '|'");

        // Tested before the user is added, so the 65535th is accepted and the 65536th refused.
        if (users.size() == kMostUsers)
            fail(lineNumber, "more users than a user file holds (" + std::to_string(kMostUsers) + ")");
        UserSpec user;
        // The line is split and trimmed before escapes are read. A name can thus hold a bar as
        // \x7c or keep an outer blank as \x20, and one that begins with '#' can be written with
        // \x23. The length check below counts the resulting bytes, not the escapes.
        user.name = unescapeName(trim(fields[0]), lineNumber);
        // A longer name would run into times called, and leave no NUL in its field.
        if (user.name.size() > kLongestName)
            fail(lineNumber, "the name has " + std::to_string(user.name.size()) +
                                 " characters; a record holds at most " + std::to_string(kLongestName));
        // within has already checked the range, so the narrowing casts here and below lose
        // nothing.
        user.timesCalled = static_cast<std::uint16_t>(within(fields[1], lineNumber, "times called", 0, 0xFFFF));
        user.privilege = privilege(fields[2], lineNumber);
        flagWords(fields[3], lineNumber, user);
        user.kUploaded = static_cast<std::int32_t>(within(fields[4], lineNumber, "K uploaded", INT32_MIN, INT32_MAX));
        user.kDownloaded =
            static_cast<std::int32_t>(within(fields[5], lineNumber, "K downloaded", INT32_MIN, INT32_MAX));
        users.push_back(std::move(user));
    }
    // Reached with no users for empty text or for nothing but blank and comment lines, so there is
    // no line to name.
    if (users.empty())
        throw DescriptionError("no user described (a user file holds 1 to " + std::to_string(kMostUsers) + ")");
    return users;
}

}  // namespace brennik::tools
