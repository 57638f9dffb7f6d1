// SPDX-License-Identifier: MIT
#pragma once

// Histories for the tests, made in memory: by the program's own day step, a
// day after another, as the record builder makes one; and, for the upgrade,
// by a small writer of the first version's layout of its own, which shares
// nothing with the program's.

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/calendar.hpp"
#include "platform/buffered_writer.hpp"
#include "platform/file.hpp"
#include "ranking/period_plan.hpp"
#include "ranking/snapshot.hpp"
#include "userdat/user_record_builder.hpp"

namespace brennik::test {

// Bytes as an open file of their own, in memory.
inline File memoryFile(std::span<const std::uint8_t> bytes) {
    File file(::memfd_create("history", MFD_CLOEXEC));
    if (!bytes.empty()) writeAll(file, bytes);
    return file;
}

inline std::vector<std::uint8_t> contentOf(const File& file) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fileSize(file).value_or(0)));
    auto got = readAt(file, 0, bytes);
    bytes.resize(got.value_or(0));
    return bytes;
}

inline Day dayOf(std::string_view date) { return parseIsoDate(date).value_or(-1); }

inline Snapshot snapshotOf(const std::vector<tools::UserSpec>& users) {
    return snapshotOfUserFile(tools::buildUserFile(users));
}

// A board on one day: the date, and its users in the order of their records.
struct BoardDay {
    std::string date;
    std::vector<tools::UserSpec> users;
};

// The history that the first run of each of those days leaves, each day's
// step taken on the history the day before left; empty where a step refuses it.
inline std::vector<std::uint8_t> historyOf(const std::vector<BoardDay>& days) {
    std::vector<std::uint8_t> history;
    for (const BoardDay& day : days) {
        File before = memoryFile(history);
        DayStep step;
        if (stepTheDay(history.empty() ? nullptr : &before, snapshotOf(day.users), Period{PeriodKind::Days, 1},
                       dayOf(day.date), step))
            return {};
        File next = memoryFile({});
        BufferedWriter out = makeBufferedWriter(next);
        if (writeNextHistory(step, &before, out) || !flush(out)) return {};
        history = contentOf(next);
    }
    return history;
}

// ---- The first version, written as its programs wrote it ------------------------

// A user of a first-version day: its name as the history keeps it (upper
// case), and its totals.
struct FirstVersionUser {
    std::string name;
    std::uint16_t calls = 0;
    std::int32_t kDownloaded = 0;
    std::int32_t kUploaded = 0;
};

struct FirstVersionDay {
    std::string date;
    std::vector<FirstVersionUser> users;
};

inline void putLittle(std::vector<std::uint8_t>& bytes, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void sealWithCrc(std::vector<std::uint8_t>& bytes, std::size_t from) {
    uLong crc = ::crc32(0, bytes.data() + from, static_cast<uInt>(bytes.size() - from));
    putLittle(bytes, crc, 4);
}

inline void putFirstVersionUser(std::vector<std::uint8_t>& bytes, const FirstVersionUser& user, bool gone) {
    std::string name = user.name;
    name.resize(36, '\0');
    bytes.insert(bytes.end(), name.begin(), name.end());
    putLittle(bytes, gone ? 1 : 0, 2);
    putLittle(bytes, gone ? 0 : user.calls, 2);
    putLittle(bytes, gone ? 0 : static_cast<std::uint32_t>(user.kDownloaded), 4);
    putLittle(bytes, gone ? 0 : static_cast<std::uint32_t>(user.kUploaded), 4);
}

// The first version's file of those days, oldest first: a 24-byte header,
// the first day in full and every later one as the users changed, new or
// gone since the day before, each section sealed with its CRC-32.
inline std::vector<std::uint8_t> firstVersionHistory(std::vector<FirstVersionDay> days) {
    auto byName = [](const FirstVersionUser& a, const FirstVersionUser& b) { return a.name < b.name; };
    std::vector<std::uint8_t> bytes = {'B', 'R', 'E', 'N', 'N', 'I', 'K', ' ', 'H', 'I', 'S', 'T', 'O', 'R', 'Y', 0x1A};
    putLittle(bytes, 1, 2);
    putLittle(bytes, days.size(), 2);
    sealWithCrc(bytes, 0);
    std::vector<FirstVersionUser> before;
    for (FirstVersionDay& day : days) {
        std::sort(day.users.begin(), day.users.end(), byName);
        // Every name after the one before: the changes, merged by name.
        std::vector<std::pair<FirstVersionUser, bool>> changes;
        auto old = before.begin();
        for (const FirstVersionUser& user : day.users) {
            for (; old != before.end() && old->name < user.name; ++old) changes.emplace_back(*old, true);
            bool same = old != before.end() && old->name == user.name && old->calls == user.calls &&
                        old->kDownloaded == user.kDownloaded && old->kUploaded == user.kUploaded;
            if (old != before.end() && old->name == user.name) ++old;
            if (!same) changes.emplace_back(user, false);
        }
        for (; old != before.end(); ++old) changes.emplace_back(*old, true);
        std::size_t at = bytes.size();
        putLittle(bytes, static_cast<std::uint32_t>(dayOf(day.date)), 4);
        putLittle(bytes, changes.size(), 4);
        for (const auto& [user, gone] : changes) putFirstVersionUser(bytes, user, gone);
        sealWithCrc(bytes, at);
        before = day.users;
    }
    return bytes;
}

}  // namespace brennik::test
