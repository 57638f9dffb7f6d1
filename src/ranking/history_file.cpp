// SPDX-License-Identifier: MIT
// The history file's format, and the one place that reads or writes it.
// Little-endian, at explicit offsets:
//
//   header, 24 bytes
//     0  16  "BRENNIK HISTORY" and Ctrl-Z (so that TYPE stops there)
//    16   2  version, 1; what follows is this version's layout
//    18   2  sections, 1 to 31: one for each day kept
//    20   4  CRC-32 of bytes 0 to 19
//   a section for each day, in order of the days
//     0   4  day, counted from 1970-01-01 (day 0) on the local calendar,
//            to the end of 9999 at most
//     4   4  users n: the first section holds every user (65,535 at most),
//            a later one what changed since the section before it
//     8  48n users, ordered by name, each name once
//     .   4  CRC-32 of the section's bytes before it
//   a user, 48 bytes
//     0  36  name, ASCII letters in upper case, 35 bytes at most, NUL-padded
//    36   2  0: the totals that follow; 1: gone since the day before (a
//            later section only, totals 0)
//    38   2  times called
//    40   4  K downloaded, signed as USER.DAT holds it
//    44   4  K uploaded, signed
//
// Other accounts may write the board directory, so every field is checked
// before anything is taken from the file, and a section whose checksum does
// not match is damaged wherever the change lies.

#include "ranking/history_file.hpp"

#include <algorithm>
#include <array>

#include "core/period.hpp"
#include "ranking/candidate_table.hpp"

namespace brennik {

namespace {

constexpr std::string_view kMagic = "BRENNIK HISTORY\x1A";
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kVersionAt = 16;
constexpr std::size_t kSectionsAt = 18;
constexpr std::size_t kHeaderCrcAt = 20;
constexpr std::size_t kHeaderSize = 24;
static_assert(kMagic.size() == kVersionAt);

constexpr std::size_t kDayAt = 0;
constexpr std::size_t kUsersAt = 4;
constexpr std::size_t kSectionHead = 8;
constexpr std::size_t kCrcSize = 4;

constexpr std::size_t kUserSize = 48;
constexpr std::size_t kNameAt = 0;
constexpr std::size_t kNameField = 36;
constexpr std::size_t kStateAt = 36;
constexpr std::size_t kCallsAt = 38;
constexpr std::size_t kDownloadedAt = 40;
constexpr std::size_t kUploadedAt = 44;
constexpr std::uint16_t kPresent = 0;
constexpr std::uint16_t kGone = 1;
static_assert(std::tuple_size_v<NameKey> == kNameField);

// A day's changes: every user of the day before gone, every user of the day new.
constexpr std::uint32_t kMostChanges = 2 * kMaxCandidates;

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes) c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// A checksum that does not match is damage; a build for the fuzzers skips
// the comparison so that they reach the checks behind it.
bool checksumHolds(std::span<const std::uint8_t> bytes, std::uint32_t stored) {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    (void)bytes;
    (void)stored;
    return true;
#else
    return crc32(bytes) == stored;
#endif
}

void putU16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void putU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

HistoryFault damagedAt(std::uint64_t at) { return HistoryFault{HistoryFault::Kind::Damaged, at, 0}; }

UserTotals totalsOf(std::span<const std::uint8_t> user) {
    UserTotals totals;
    std::copy_n(user.begin() + kNameAt, kNameField, totals.name.begin());
    totals.calls = u16At(user, kCallsAt);
    totals.kDownloaded = static_cast<std::int32_t>(u32At(user, kDownloadedAt));
    totals.kUploaded = static_cast<std::int32_t>(u32At(user, kUploadedAt));
    return totals;
}

std::span<const std::uint8_t> userAt(const HistorySection& section, std::size_t i) {
    return section.entries.subspan(i * kUserSize, kUserSize);
}

std::size_t usersOf(const HistorySection& section) { return section.entries.size() / kUserSize; }

// The fault of one user's 48 bytes at a file offset, the name before it in
// the section given (nothing for the first).
std::optional<HistoryFault> userFault(std::span<const std::uint8_t> user, std::uint64_t at, bool first,
                                      const std::uint8_t* before) {
    auto name = user.first(kNameField);
    std::size_t length = static_cast<std::size_t>(std::find(name.begin(), name.end(), std::uint8_t{0}) - name.begin());
    if (length == kNameField) return damagedAt(at + kNameField - 1);
    for (std::size_t i = 0; i < kNameField; ++i) {
        bool padding = i >= length;
        if ((padding && name[i] != 0) || (!padding && name[i] >= 'a' && name[i] <= 'z')) return damagedAt(at + i);
    }
    if (before != nullptr && !std::lexicographical_compare(before, before + kNameField, name.begin(), name.end()))
        return damagedAt(at);
    std::uint16_t state = u16At(user, kStateAt);
    if (state != kPresent && (first || state != kGone)) return damagedAt(at + kStateAt);
    if (state == kGone) {
        if (u16At(user, kCallsAt) != 0) return damagedAt(at + kCallsAt);
        if (u32At(user, kDownloadedAt) != 0) return damagedAt(at + kDownloadedAt);
        if (u32At(user, kUploadedAt) != 0) return damagedAt(at + kUploadedAt);
    }
    return std::nullopt;
}

// A section at a file offset: its extent, checksum, day and users.
std::optional<HistoryFault> readSection(std::span<const std::uint8_t> file, std::size_t at, bool first,
                                        std::optional<Day> dayBefore, HistorySection& section) {
    if (file.size() - at < kSectionHead) return damagedAt(file.size());
    std::uint32_t users = u32At(file, at + kUsersAt);
    if (users > (first ? kMaxCandidates : kMostChanges)) return damagedAt(at + kUsersAt);
    std::size_t size = kSectionHead + std::size_t{users} * kUserSize + kCrcSize;
    if (file.size() - at < size) return damagedAt(file.size());
    auto whole = file.subspan(at, size);
    if (!checksumHolds(whole.first(size - kCrcSize), u32At(whole, size - kCrcSize))) return damagedAt(at);
    Day day = static_cast<Day>(u32At(whole, kDayAt));
    if (day < kFirstDay || day > kLastDay || (dayBefore && day <= *dayBefore)) return damagedAt(at + kDayAt);
    section = HistorySection{day, whole, whole.subspan(kSectionHead, std::size_t{users} * kUserSize),
                             at + kSectionHead};
    for (std::size_t i = 0; i < users; ++i) {
        const std::uint8_t* before = i == 0 ? nullptr : section.entries.data() + (i - 1) * kUserSize + kNameAt;
        if (auto fault = userFault(userAt(section, i), section.entriesAt + i * kUserSize, first, before)) return fault;
    }
    return std::nullopt;
}

// The offset of the first change that does not fit the day before (a user
// gone who was not there) or leaves more users than a board holds.
std::optional<std::uint64_t> changeFault(Snapshot& snapshot, const HistorySection& section) {
    Snapshot next;
    next.reserve(snapshot.size() + usersOf(section));
    auto kept = snapshot.begin();
    for (std::size_t i = 0; i < usersOf(section); ++i) {
        auto user = userAt(section, i);
        UserTotals change = totalsOf(user);
        while (kept != snapshot.end() && kept->name < change.name) next.push_back(*kept++);
        bool known = kept != snapshot.end() && kept->name == change.name;
        if (known) ++kept;
        if (u16At(user, kStateAt) == kGone) {
            if (!known) return section.entriesAt + i * kUserSize;
        } else {
            next.push_back(change);
        }
    }
    next.insert(next.end(), kept, snapshot.end());
    if (next.size() > kMaxCandidates) return section.entriesAt - kSectionHead + kUsersAt;
    snapshot = std::move(next);
    return std::nullopt;
}

void addUser(std::vector<std::uint8_t>& bytes, const UserTotals& user, std::uint16_t state) {
    std::size_t at = bytes.size();
    bytes.resize(at + kUserSize, 0);
    std::uint8_t* out = bytes.data() + at;
    std::copy(user.name.begin(), user.name.end(), out + kNameAt);
    putU16(out + kStateAt, state);
    if (state == kGone) return;
    putU16(out + kCallsAt, user.calls);
    putU32(out + kDownloadedAt, static_cast<std::uint32_t>(user.kDownloaded));
    putU32(out + kUploadedAt, static_cast<std::uint32_t>(user.kUploaded));
}

// The section's head before its users, and its checksum after them.
std::size_t openSection(HistoryWriter& writer, Day day) {
    std::size_t at = writer.bytes.size();
    writer.bytes.resize(at + kSectionHead, 0);
    putU32(writer.bytes.data() + at + kDayAt, static_cast<std::uint32_t>(day));
    return at;
}

void closeSection(HistoryWriter& writer, std::size_t at) {
    std::size_t users = (writer.bytes.size() - at - kSectionHead) / kUserSize;
    putU32(writer.bytes.data() + at + kUsersAt, static_cast<std::uint32_t>(users));
    std::uint32_t crc = crc32(std::span(writer.bytes).subspan(at));
    writer.bytes.resize(writer.bytes.size() + kCrcSize);
    putU32(writer.bytes.data() + writer.bytes.size() - kCrcSize, crc);
    ++writer.sections;
}

}  // namespace

std::string faultText(const HistoryFault& fault) {
    switch (fault.kind) {
        case HistoryFault::Kind::Foreign: return "not a history of this program";
        case HistoryFault::Kind::Newer: return "a newer version (" + std::to_string(fault.version) + ")";
        case HistoryFault::Kind::Damaged: break;
    }
    return "damaged at byte " + std::to_string(fault.at);
}

std::uint64_t largestHistory() {
    return kHeaderSize + kSectionHead + std::uint64_t{kMaxCandidates} * kUserSize + kCrcSize +
           (kMostPeriodDays - 1) * (kSectionHead + std::uint64_t{kMostChanges} * kUserSize + kCrcSize);
}

HistoryContent decodeHistory(std::span<const std::uint8_t> file) {
    HistoryContent content;
    auto fail = [&](HistoryFault fault) {
        content.sections.clear();
        content.fault = fault;
        return content;
    };
    // The magic and the version stand where every version has them.
    std::size_t magic = std::min(file.size(), kMagic.size());
    if (!std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(magic), kMagic.begin()))
        return fail(HistoryFault{HistoryFault::Kind::Foreign, 0, 0});
    if (file.size() < kSectionsAt) return fail(damagedAt(file.size()));
    std::uint16_t version = u16At(file, kVersionAt);
    if (version > kVersion) return fail(HistoryFault{HistoryFault::Kind::Newer, 0, version});
    if (version == 0) return fail(damagedAt(kVersionAt));
    if (file.size() < kHeaderSize) return fail(damagedAt(file.size()));
    if (!checksumHolds(file.first(kHeaderCrcAt), u32At(file, kHeaderCrcAt))) return fail(damagedAt(0));
    std::uint16_t sections = u16At(file, kSectionsAt);
    if (sections == 0 || sections > kMostPeriodDays) return fail(damagedAt(kSectionsAt));

    std::size_t at = kHeaderSize;
    for (unsigned k = 0; k < sections; ++k) {
        HistorySection section;
        std::optional<Day> before;
        if (k > 0) before = content.sections.back().day;
        if (auto fault = readSection(file, at, k == 0, before, section)) return fail(*fault);
        content.sections.push_back(section);
        at += section.whole.size();
    }
    if (at != file.size()) return fail(damagedAt(at));

    Snapshot rolled = fullSnapshotOf(content.sections.front());
    for (std::size_t k = 1; k < content.sections.size(); ++k)
        if (auto change = changeFault(rolled, content.sections[k])) return fail(damagedAt(*change));
    return content;
}

Snapshot fullSnapshotOf(const HistorySection& section) {
    Snapshot users;
    users.reserve(usersOf(section));
    for (std::size_t i = 0; i < usersOf(section); ++i) users.push_back(totalsOf(userAt(section, i)));
    return users;
}

void applyChanges(Snapshot& snapshot, const HistorySection& section) { changeFault(snapshot, section); }

HistoryWriter startHistory() {
    HistoryWriter writer;
    writer.bytes.resize(kHeaderSize, 0);
    return writer;
}

void addFullSection(HistoryWriter& writer, Day day, const Snapshot& users) {
    std::size_t at = openSection(writer, day);
    writer.bytes.reserve(writer.bytes.size() + users.size() * kUserSize + kCrcSize);
    for (const UserTotals& user : users) addUser(writer.bytes, user, kPresent);
    closeSection(writer, at);
}

void addChangedSection(HistoryWriter& writer, Day day, const Snapshot& before, const Snapshot& now) {
    std::size_t at = openSection(writer, day);
    auto old = before.begin();
    for (const UserTotals& user : now) {
        for (; old != before.end() && old->name < user.name; ++old) addUser(writer.bytes, *old, kGone);
        bool same = old != before.end() && old->name == user.name && *old == user;
        if (old != before.end() && old->name == user.name) ++old;
        if (!same) addUser(writer.bytes, user, kPresent);
    }
    for (; old != before.end(); ++old) addUser(writer.bytes, *old, kGone);
    closeSection(writer, at);
}

void addSectionAsIs(HistoryWriter& writer, const HistorySection& section) {
    writer.bytes.insert(writer.bytes.end(), section.whole.begin(), section.whole.end());
    ++writer.sections;
}

std::vector<std::uint8_t> finishHistory(HistoryWriter& writer) {
    std::copy(kMagic.begin(), kMagic.end(), writer.bytes.begin());
    putU16(writer.bytes.data() + kVersionAt, kVersion);
    putU16(writer.bytes.data() + kSectionsAt, static_cast<std::uint16_t>(writer.sections));
    putU32(writer.bytes.data() + kHeaderCrcAt, crc32(std::span(writer.bytes).first(kHeaderCrcAt)));
    return std::move(writer.bytes);
}

}  // namespace brennik
