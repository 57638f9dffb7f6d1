// SPDX-License-Identifier: MIT
#pragma once

// A small board for the end-to-end tests: a user file made by the record
// builder, a control file, and the texts a run writes around them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "userdat/user_record_builder.hpp"

namespace brennik::test {

inline const std::string kBanner =
    "\r\n           Brennik 3.0 - Opus CBCS Top Users Bulletin Generator\n\r\n\r"
    "           Top callers, downloaders and uploaders of your board\n\r\n\r";

inline const std::string kUsage =
    "\r\nUsage:  Brennik [-?] [-S] [{-U n}] [{-F CtlFile}]\n\r\n\r"
    "        Where:\n\r\n\r"
    "        -S         - Include the SysOp in the list.\r\n"
    "                     Default is no SysOp.\n\r\n\r"
    "        -U n       - Include n users in the list.  A\r\n"
    "                     value from 10 - 64000 may be used.\r\n"
    "                     Default is 20 users.\r\n\r\n"
    "        -F CtlFile - Use an alternate control file.\r\n"
    "                     Default file is BRENNIK.CTL.\n\r";

inline std::string progress(const char* label, unsigned count, bool last = false) {
    char summary[32];
    std::snprintf(summary, sizeof summary, "%5u Users Processed.", count);
    std::string l = label;
    return l + "(Reading)\r" + l + "(Sorting)\r" + l + "(Writing Index)\r" + l + summary + (last ? "\r\n\r\n" : "\r\n");
}

// A user of normal privilege with these calls and kilobytes uploaded and downloaded.
inline tools::UserSpec someone(std::string name, std::uint16_t calls, std::int32_t up, std::int32_t down) {
    return tools::UserSpec{std::move(name), calls, 0x50, 0, 0, up, down};
}

// Seven users: the SysOp, five who rank, one barred by a flag.
inline std::vector<tools::UserSpec> smallBoard() {
    return {
        {"THE SYSOP", 500, 0xD0, 0, 0, 900, 900},
        {"ALICE", 40, 0x50, 0, 0, 10, 300},
        {"BOB", 75, 0x60, 0, 0, 0, 120},
        {"CAROL", 12, 0x50, 0, 0, 55, 0},
        {"DAVE", 75, 0x40, 0, 0, 99, 99},  // below NORMAL
        {"ERIN", 3, 0x50, 0x1000, 0, 5, 5},
        {"FRANK", 9, 0x70, 0, 0, 1, 70000},
    };
}

struct Board {
    TempDir dir;
    explicit Board(const std::vector<tools::UserSpec>& users = smallBoard(), std::string control = "") {
        writeFile(dir.file("USER.DAT"), tools::buildUserFile(users));
        writeFile(dir.file("BRENNIK.CTL"), control);
        // As a SysOp's control file is, whatever the umask of the tests: one
        // that others may write steers no bulletin out of the board.
        ::chmod(dir.file("BRENNIK.CTL").c_str(), 0644);
    }
    std::string file(std::string_view name) const { return dir.file(name); }
    ProgramResult run(const std::vector<std::string>& arguments = {}) const { return runBrennik(arguments, dir.path); }
    std::vector<std::string> files() const { return listDirectory(dir.path); }
};

inline const std::vector<std::string> kRenderings = {"BULLET01.ASC", "BULLET01.ANS", "BULLET01.BBS"};

// The three bulletins of an ordinary run of a board.
struct Bulletins {
    std::map<std::string, std::string> files;
    static Bulletins of(const Board& board) {
        Bulletins b;
        for (const std::string& name : kRenderings) b.files[name] = readFile(board.file(name));
        return b;
    }
    static Bulletins ofARun(const std::vector<tools::UserSpec>& users, const std::vector<std::string>& arguments = {}) {
        Board reference(users);
        ProgramResult result = reference.run(arguments);
        EXPECT_EQ(result.status, 0) << result.standardOutput;
        return of(reference);
    }
    const std::string& operator[](const std::string& name) const { return files.at(name); }
};

}  // namespace brennik::test
