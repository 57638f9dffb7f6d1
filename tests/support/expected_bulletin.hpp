// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace brennik::test {

// One ranked user as an index file holds it.
struct Ranked {
    std::uint32_t count;
    std::string name;  // at most 35 characters, padded here
};

struct ExpectedInput {
    std::string title;
    unsigned listLength = 20;
    std::array<std::vector<Ranked>, 3> columns;  // Callers, Downloaders, Uploaders
    // FRAME, TITLE1, TITLE2, USERS
    std::array<std::string, 4> ansiCode = {"\x1B[0;36;40m", "\x1B[0;37;40m", "\x1B[0;37;40m", "\x1B[0;33;40m"};
    std::array<std::string, 4> avatarCode = {"\x16\x01\x03", "\x16\x01\x07", "\x16\x01\x07", "\x16\x01\x06"};
};

// The bulletins spelled out line by line from the published layout, without
// the program's own code, so that the tests compare against an independent
// rendering.
std::string expectedPlain(const ExpectedInput& input);
std::string expectedAnsi(const ExpectedInput& input);
std::string expectedAvatar(const ExpectedInput& input);

// The index file bytes for a column.
std::string indexBytes(const std::vector<Ranked>& column);

// Body rows of a plain bulletin whose cell in a column (0 Callers, 1
// Downloaders, 2 Uploaders) holds a ranked user rather than full stops.
std::size_t listedInColumn(const std::string& asc, std::size_t column, unsigned rows);

// The .ANS without its escape sequences, and the .BBS with its AVATAR codes
// dropped and its repeat codes expanded.
std::string stripAnsi(const std::string& ans);
std::string decodeAvatar(const std::string& bbs);

inline constexpr const char* kCredit = "for the Opus CBCS SysOp";

}  // namespace brennik::test
