// SPDX-License-Identifier: MIT
// The words of a control file's check: the keyword or name a typing slip
// was meant to be, and the file's text quoted so that nothing in it reaches
// the SysOp's terminal as a control.

#include "config/control_notes.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "core/control_bytes.hpp"
#include "core/cp437.hpp"
#include "core/pc_colours.hpp"
#include "platform/ascii_case.hpp"

namespace brennik {

namespace {

// Edits from one word to the other, case aside: letters inserted, removed or
// replaced, and neighbours swapped (the optimal string alignment distance).
std::size_t editDistance(std::string_view a, std::string_view b) {
    // d[i][j] holds the distance between the first i letters of a and the first j of b. The extra
    // row and column stand for the empty prefix, so an empty word is as far away as the other word
    // is long.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t cost = upperAscii(a[i - 1]) == upperAscii(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap counts as one edit, not two: "FRMAE" is 1 from "FRAME". The bounds on i and j
            // come first because the cell read lies two rows and two columns back.
            if (i > 1 && j > 1 && upperAscii(a[i - 1]) == upperAscii(b[j - 2]) &&
                upperAscii(a[i - 2]) == upperAscii(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A token that is a number and nothing else: a sign at most, then digits.
bool wholeNumber(std::string_view token) {
    // One sign at most is taken off, so "+-5" fails on its second sign and a lone "-" is refused
    // as empty.
    if (token.starts_with('-') || token.starts_with('+')) token.remove_prefix(1);
    return !token.empty() && std::all_of(token.begin(), token.end(), isDigit);
}

// The colour a word names, as "lightred" or "light-red" for "light red".
std::optional<std::size_t> colourNamed(std::string_view token) {
    std::string word(token);
    std::erase_if(word, [](char c) { return c == '-' || c == '_'; });
    // The views in names point into joined, so joined has to stay alive and unchanged until the
    // search is over; each view is taken only after its blanks are gone.
    std::array<std::string, kPcColourNames.size()> joined;
    std::array<std::string_view, kPcColourNames.size()> names;
    for (std::size_t n = 0; n < names.size(); ++n) {
        joined[n] = kPcColourNames[n];
        std::erase(joined[n], ' ');
        names[n] = joined[n];
    }
    auto nearest = nearestWord(word, names);
    if (!nearest) return std::nullopt;
    // nearestWord hands back one of the names, so the find always succeeds and its place is the
    // colour's number.
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), *nearest) - names.begin());
}

}  // namespace

std::optional<std::string_view> nearestWord(std::string_view word, std::span<const std::string_view> candidates) {
    std::optional<std::string_view> nearest;
    std::size_t best = SIZE_MAX;
    for (std::string_view candidate : candidates) {
        std::size_t distance = editDistance(word, candidate);
        // The limit grows with the candidate: five letters allow one edit (3 <= 5, but 6 > 5), six
        // allow two, and one or two letters only an exact match. Among equally near candidates the
        // first one stays.
        if (3 * distance <= candidate.size() && distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

std::string didYouMean(std::string_view word, std::span<const std::string_view> candidates) {
    auto nearest = nearestWord(word, candidates);
    // The empty string lets a caller append the result without asking whether anything was near.
    if (!nearest) return {};
    return " (did you mean " + std::string(*nearest) + "?)";
}

std::string quoted(std::string_view text) { return "\"" + withoutControl(text) + "\""; }

std::string quotedAsShown(std::string_view cp437Text) {
    std::string shown = "\"";
    // Bytes below 0x20 have glyphs of their own in the table, so they come out as pictures or a
    // blank and not as controls.
    for (char c : cp437Text) shown += cp437::glyph(static_cast<std::uint8_t>(c));
    return shown + "\"";
}

std::string characterName(char32_t character, std::string_view asWritten) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(character));
    // C1 controls, and the characters that turn or hide text around them.
    bool hidden = character < 0xA0 || (character >= 0x200B && character <= 0x200F) ||
                  (character >= 0x2028 && character <= 0x202E) || (character >= 0x2060 && character <= 0x206F) ||
                  character == 0xFEFF || (character >= 0xFFF9 && character <= 0xFFFB);
    // The first range takes in ASCII as well; unshownNote never passes such a character, since it
    // skips everything below 0x80.
    if (hidden) return number;
    return "\"" + std::string(asWritten) + "\" (" + number + ")";
}

std::string lineList(std::span<const std::uint32_t> lines) {
    std::string list = lines.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) list += i + 1 == lines.size() ? " and " : ", ";
        list += std::to_string(lines[i]);
    }
    return list;
}

std::string unknownLineNote(std::string_view text, std::span<const std::string_view> keywords) {
    // A keyword as the whole word has nothing behind it: a blank would have
    // had the line taken.
    std::string_view word = text.substr(0, text.find(' '));
    // This has to run before the prefix search below, where a whole keyword would also match and
    // be suggested in place of itself.
    for (std::string_view keyword : keywords)
        if (equalIgnoringCase(word, keyword))
            return std::string(keyword) + " without a line end or blank after it is not read";
    // A word that begins with a keyword ("FRAME=9", "USERS12") is the
    // longest such keyword joined to what follows it.
    std::optional<std::string_view> joined;
    // Edit distance alone would miss these: "FRAME=9" is 2 from "FRAME", over the limit of one for
    // five letters. A keyword longer than the word cannot match, as substr stops at the word's
    // end.
    for (std::string_view keyword : keywords) {
        bool begins = equalIgnoringCase(word.substr(0, keyword.size()), keyword);
        if (begins && (!joined || keyword.size() > joined->size())) joined = keyword;
    }
    std::string note = "unknown keyword " + quoted(word);
    if (joined) return note + " (did you mean " + std::string(*joined) + "?)";
    return note + didYouMean(word, keywords);
}

std::optional<std::string> colourNote(std::string_view token, std::uint16_t number, unsigned highest, bool background) {
    const bool whole = wholeNumber(token);
    // Past this point something is wrong: the token is no plain number, the number is too high, or
    // both.
    if (whole && number <= highest) return std::nullopt;
    std::string note;
    if (!whole) {
        note = quoted(token) + " is not a number, read as " + std::to_string(number);
        if (auto named = colourNamed(token))
            note += " (" + std::string(kPcColourNames[*named]) + " is " + std::to_string(*named) + ")";
    }
    // Only a token that is not a whole number can return here, so the note is already filled.
    if (number <= highest) return note;
    if (whole) {
        note = withoutControl(token) + " is";
    } else {
        // Both faults go into one sentence: "12abc" read as 12 with a highest of 7 ends in "read
        // as 12, which is not a background colour (0 to 7)".
        note += ", which is";
    }
    note += background ? " not a background colour" : " not a colour";
    return note + " (0 to " + std::to_string(highest) + ")";
}

std::optional<unsigned> privilegeNumber(std::string_view token) {
    int base = 10;
    if (token.starts_with("0x") || token.starts_with("0X")) {
        // from_chars does not take a "0x" itself, even in base 16.
        token.remove_prefix(2);
        base = 16;
    }
    unsigned value = 0;
    const char* end = token.data() + token.size();
    auto [stop, error] = std::from_chars(token.data(), end, value, base);
    // A sign, an empty token or a bare "0x" gives an error, as does a number too big for unsigned;
    // stop short of end means trailing text, as in "12a". "0xFF" passes as 255, "256" does not.
    if (error != std::errc() || stop != end || value > 255) return std::nullopt;
    return value;
}

std::optional<std::string> unshownNote(std::string_view text) {
    std::size_t count = 0;
    std::string first;
    for (std::size_t i = 0; i < text.size();) {
        // nextUtf8 moves i on by at least one byte, even on failure, so the loop ends; the start
        // is kept to quote the character or name the byte. A broken sequence counts once, and
        // reading resumes at the byte that did not fit.
        std::size_t at = i;
        auto character = cp437::nextUtf8(text, i);
        if (character && (*character < 0x80 || cp437::byteOf(*character))) continue;
        // Later finds are only counted; the note describes the first.
        if (count++ > 0) continue;
        if (character) {
            first = "no code page 437 form for " + characterName(*character, text.substr(at, i - at));
        } else {
            char byte[8];
            // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended
            // where char is signed, which would overrun the two digits.
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[at])));
            first = "byte " + std::string(byte) + " is not UTF-8";
        }
    }
    if (count == 0) return std::nullopt;
    first += ", shown as \"?\"";
    if (count == 1) return first;
    return first + " (and " + std::to_string(count - 1) + " more)";
}

bool looksLikeUtf8(std::string_view text) {
    bool beyondAscii = false;
    for (std::size_t i = 0; i < text.size();) {
        auto character = cp437::nextUtf8(text, i);
        // One bad sequence settles it: a lone 0x81, "ü" in code page 437, cannot begin a UTF-8
        // character. Code page 437 bytes that happen to form valid UTF-8, such as 0xC3 0xBC, still
        // count as UTF-8.
        if (!character) return false;
        beyondAscii = beyondAscii || *character >= 0x80;
    }
    // Plain ASCII and empty text give false, since they read the same either way.
    return beyondAscii;
}

}  // namespace brennik
