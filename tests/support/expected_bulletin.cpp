// SPDX-License-Identifier: MIT
// Expected bulletins, built from the layout tables by hand.

#include "support/expected_bulletin.hpp"

#include <cstdio>
#include <stdexcept>

namespace brennik::test {

namespace {

std::string times(std::size_t n, char c) { return std::string(n, c); }

// The length check must come first: the subtraction is unsigned, so a 36-character name would wrap
// to a huge pad count instead of giving a short one.
std::string padded(const std::string& name) {
    if (name.size() > 35) throw std::logic_error("name longer than 35");
    return name + times(35 - name.size(), ' ');
}

// One cell without its borders, 23 characters wide for column 0 and 26 for the others. A row past
// the end of the list is all dots, which is what listedInColumn looks for.
std::string cell(std::size_t column, const std::vector<Ranked>& ranked, std::size_t row) {
    std::size_t width = column == 0 ? 23 : 26;
    if (row >= ranked.size()) return times(width, '.');
    char text[64];
    // The padded name makes the text longer than the cell, so the cut below always yields the full
    // width. Column 0 spends 5 characters on the count and keeps 18 of the name; the others spend
    // 7 and keep 19. A count wider than its field takes its extra digits from the name: 12345 in
    // column 0 leaves 17.
    std::snprintf(text, sizeof text, column == 0 ? "%4u %s" : "%5uK %s", unsigned(ranked[row].count),
                  padded(ranked[row].name).c_str());
    return std::string(text).substr(0, width);
}

struct Gaps {
    std::size_t left, right;
};

// The gaps and the title together fill the 77 columns between the borders, with an odd space going
// to the left: 10 characters give 34 and 33, 11 give 33 and 33. A title may have at most 77
// characters, since with 78 the right gap wraps below zero.
Gaps titleGaps(const std::string& title) {
    std::size_t offset = (80 - title.size()) / 2;
    return {offset - 1, 78 - offset - title.size()};
}

const std::string kHeaderLabel = "Brennik v3.0";
const std::string kHead[3] = {"C A L L E R S", "D O W N L O A D E R S", "U P L O A D E R S"};
// Each heading with its gaps must fill its cell: 5+13+5 is 23, while 2+21+3 and 4+17+5 are 26.
const std::size_t kBefore[3] = {5, 2, 4}, kAfter[3] = {5, 3, 5};

std::string rule(char left, char fill, char junction, char right) {
    return left + times(23, fill) + junction + times(26, fill) + junction + times(26, fill) + right;
}

}  // namespace

// Every line down to the bottom rule is 79 characters plus CR LF. listedInColumn computes offsets
// from that, so a change of width here must be made there too.
std::string expectedPlain(const ExpectedInput& in) {
    Gaps gaps = titleGaps(in.title);
    std::string out;
    out += "\xD5\xCD" + kHeaderLabel + times(64, '\xCD') + "\xB8\r\n";
    out += "\xB3" + times(gaps.left, ' ') + in.title + times(gaps.right, ' ') + "\xB3\r\n";
    out += rule('\xC6', '\xCD', '\xD1', '\xB5') + "\r\n";
    out += "\xB3";
    for (std::size_t c = 0; c < 3; ++c) out += times(kBefore[c], ' ') + kHead[c] + times(kAfter[c], ' ') + "\xB3";
    out += "\r\n";
    out += rule('\xC3', '\xC4', '\xC5', '\xB4') + "\r\n";
    for (unsigned row = 0; row < in.listLength; ++row) {
        out += "\xB3";
        for (std::size_t c = 0; c < 3; ++c) out += cell(c, in.columns[c], row) + "\xB3";
        out += "\r\n";
    }
    out += rule('\xD4', '\xCD', '\xCF', '\xBE') + "\r\n";
    out += std::string("  Created by Brennik v3.0  ") + kCredit + "\r\n";
    return out;
}

// The same text as expectedPlain with colour codes put in between, so stripAnsi gives the plain
// form back as long as the codes are ANSI sequences that end in a letter. The frame code returns
// before each border because the text before it changed the colour.
std::string expectedAnsi(const ExpectedInput& in) {
    const std::string &frame = in.ansiCode[0], &title1 = in.ansiCode[1], &title2 = in.ansiCode[2],
                      &users = in.ansiCode[3];
    Gaps gaps = titleGaps(in.title);
    std::string out;
    out += "\x1B[2J" + frame + "\xD5\xCD" + kHeaderLabel + times(64, '\xCD') + "\xB8\r\n";
    out += frame + "\xB3" + times(gaps.left, ' ') + title1 + in.title + times(gaps.right, ' ') + frame + "\xB3\r\n";
    out += frame + rule('\xC6', '\xCD', '\xD1', '\xB5') + "\r\n";
    out += frame + "\xB3";
    for (std::size_t c = 0; c < 3; ++c)
        out += times(kBefore[c], ' ') + title2 + kHead[c] + times(kAfter[c], ' ') + frame + "\xB3";
    out += "\r\n";
    out += frame + rule('\xC3', '\xC4', '\xC5', '\xB4') + "\r\n";
    for (unsigned row = 0; row < in.listLength; ++row) {
        out += frame + "\xB3";
        for (std::size_t c = 0; c < 3; ++c) out += users + cell(c, in.columns[c], row) + frame + "\xB3";
        out += "\r\n";
    }
    out += frame + rule('\xD4', '\xCD', '\xCF', '\xBE') + "\r\n";
    out += "  " + frame + "Created by Brennik v3.0  " + kCredit + "\r\n";
    out += "\x1B[0m";
    return out;
}

std::string expectedAvatar(const ExpectedInput& in) {
    const std::string &frame = in.avatarCode[0], &title1 = in.avatarCode[1], &title2 = in.avatarCode[2],
                      &users = in.avatarCode[3];
    // A run is three bytes: 0x19, the character and the count as a raw byte, which decodeAvatar
    // expands again.
    auto repeat = [](char c, int n) { return std::string{'\x19', c, static_cast<char>(n)}; };
    auto avatarRule = [&](char left, char fill, char junction, char right) {
        return frame + left + repeat(fill, 23) + junction + repeat(fill, 26) + junction + repeat(fill, 26) + right +
               "\r\n";
    };
    Gaps gaps = titleGaps(in.title);
    std::string out;
    out += "\x0C" + frame + "\xD5\xCD" + kHeaderLabel + repeat('\xCD', 64) + "\xB8\r\n";
    // The gaps around the title are written out as spaces, unlike those around the column headings
    // below, which are runs.
    out += frame + "\xB3" + times(gaps.left, ' ') + title1 + in.title + times(gaps.right, ' ') + frame + "\xB3\r\n";
    out += avatarRule('\xC6', '\xCD', '\xD1', '\xB5');
    out += frame + "\xB3";
    for (std::size_t c = 0; c < 3; ++c)
        out += repeat(' ', int(kBefore[c])) + title2 + kHead[c] + repeat(' ', int(kAfter[c])) + frame + "\xB3";
    out += "\r\n";
    out += avatarRule('\xC3', '\xC4', '\xC5', '\xB4');
    for (unsigned row = 0; row < in.listLength; ++row) {
        out += frame + "\xB3";
        for (std::size_t c = 0; c < 3; ++c) {
            // Only an empty cell is packed into a run; a filled one keeps its padding spaces as
            // they are.
            std::string text = row < in.columns[c].size() ? cell(c, in.columns[c], row)
                                                          : repeat('.', c == 0 ? 23 : 26);
            out += users + text + frame + "\xB3";
        }
        out += "\r\n";
    }
    out += avatarRule('\xD4', '\xCD', '\xCF', '\xBE');
    out += "  " + frame + "Created by Brennik v3.0  " + kCredit + "\r\n";
    return out;
}

std::size_t listedInColumn(const std::string& asc, std::size_t column, unsigned rows) {
    // Offsets of each cell's first character, after the left border and the cells before it: 1,
    // 1+23+1 and 25+26+1.
    static constexpr std::size_t kStart[3] = {1, 25, 52};
    std::size_t listed = 0;
    for (unsigned row = 0; row < rows; ++row) {
        // Five lines of 81 bytes precede the first row, so row 0 of column 1 starts at 405+25, or
        // 430. A listed cell starts with a space or a digit, never a dot; rows past the end of the
        // text are not counted.
        std::size_t at = (5 + row) * 81 + kStart[column];
        if (at < asc.size() && asc[at] != '.') ++listed;
    }
    return listed;
}

// Each record is 40 bytes: the count in four bytes, lowest first (300 gives 2C 01 00 00), the name
// padded with spaces to 35, and a NUL.
std::string indexBytes(const std::vector<Ranked>& column) {
    std::string out;
    for (const Ranked& r : column) {
        for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((r.count >> shift) & 0xFF);
        out += padded(r.name);
        out += '\0';
    }
    return out;
}

std::string stripAnsi(const std::string& ans) {
    std::string out;
    for (std::size_t i = 0; i < ans.size(); ++i) {
        if (ans[i] == '\x1B' && i + 1 < ans.size() && ans[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < ans.size() && !((ans[j] >= 'A' && ans[j] <= 'Z') || (ans[j] >= 'a' && ans[j] <= 'z'))) ++j;
            // The loop's own increment then steps over the closing letter. A sequence that never
            // closes drops the rest of the text.
            i = j;
            continue;
        }
        out += ans[i];
    }
    return out;
}

std::string decodeAvatar(const std::string& bbs) {
    std::string out;
    for (std::size_t i = 0; i < bbs.size(); ++i) {
        // The two bytes after 0x16 are skipped unread, so a value of 0x19 among them is not taken
        // for a run. A sequence cut off by the end of the text is copied as it stands.
        if (bbs[i] == '\x16' && i + 2 < bbs.size()) {
            i += 2;
        } else if (bbs[i] == '\x19' && i + 2 < bbs.size()) {
            // The count goes through unsigned char so that 128 and above do not turn negative and
            // then into an enormous length.
            out.append(static_cast<unsigned char>(bbs[i + 2]), bbs[i + 1]);
            i += 2;
        } else {
            out += bbs[i];
        }
    }
    return out;
}

}  // namespace brennik::test
