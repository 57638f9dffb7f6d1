// SPDX-License-Identifier: MIT
// The history file's format, and the one place that reads or writes it.
// Little-endian, at explicit offsets:
//
//   header, 24 + 12n bytes
//     0  16  "BRENNIK HISTORY" and Ctrl-Z (so that TYPE stops there)
//    16   2  version, 2; what follows is this version's layout
//    18   2  sections n, 1 to 62: one for each day kept, the last day first
//    20 12n  for each section in turn: its day (4), counted from 1970-01-01
//            (day 0) on the local calendar, to the end of 9999 at most, each
//            before the one before it; its size in bytes (4); its kind (1,
//            below); 0 (3)
//     .   4  CRC-32 of the header's bytes before it
//   the sections, one after another in the header's order, to the end of
//   the file
//     0   4  day, as the header has it
//     4   1  kind, as the header has it: 0 the day's records whole, 1 the
//            records as they differed from the day after it (the section
//            before), 2 a day of a first-version history, its users by name
//            alone. The first section is whole or named; a changes section
//            follows a whole or a changes one. The first day of each month
//            stands whole, so that a month's counts start from a day read
//            alone.
//     5   3  0
//     8   4  records r: the user file's records that day, 0 to 65,535
//            (named: its users)
//    12   4  totals entries t, at most r (named: its users, r)
//    16   4  name entries m, at most r (named: 0)
//    20   .  t totals entries, by record, ascending: record (2, counted from
//            0, below r), fields (1: bit 0 times called, bit 1 K downloaded,
//            bit 2 K uploaded, at least one, no other), and each field given,
//            in that order: times called (2), K downloaded (4, signed as
//            USER.DAT holds it), K uploaded (4, signed)
//     .   .  m name entries, by record, ascending: record (2), length (1, at
//            most 35), the name's bytes (no NUL, no ASCII letter in lower
//            case)
//            named: t users, ordered by name, each name once: length (1),
//            the name's bytes, times called (2), K downloaded (4), K
//            uploaded (4)
//     .   4  CRC-32 of the section's bytes before it; the entries end there
//   A whole day's records have no name and no totals but where an entry
//   says otherwise; a changes day's are the next day's first r records (empty
//   past its end), each field and name an entry gives changed to it. A day
//   so holds only what differs, in few bytes: most users who called change
//   their calls alone.
//
// The first version (1), read so that a board's history survives the
// upgrade, has a 24-byte header (the sections, 1 to 31, at 18 and its CRC-32
// at 20) and its days oldest first: the first in full, every later one as
// the users changed, new or gone since the day before, each user (48 bytes)
// a name (36), a state (2: 0 present, 1 gone), and the three totals.
//
// Other accounts may write the board directory, so every field is checked
// before anything is taken from the file, and a section whose checksum does
// not match is damaged wherever the change lies. The file is read and
// written a piece at a time: a run holds at most the snapshots it counts
// with, whatever the size of the history.

#include "core/little_endian.hpp"
#include "ranking/history_format.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/error_text.hpp"
#include "ranking/candidate_table.hpp"

namespace brennik {

namespace {

constexpr std::string_view kMagic = "BRENNIK HISTORY\x1A";
constexpr std::size_t kVersionAt = 16;
constexpr std::size_t kSectionsAt = 18;
constexpr std::size_t kTableAt = 20;
constexpr std::size_t kPlaceSize = 12;
constexpr std::size_t kCrcSize = 4;
static_assert(kMagic.size() == kVersionAt);

constexpr std::size_t kHeadSize = 20;
constexpr std::size_t kKindAt = 4;
constexpr std::size_t kReservedAt = 5;
constexpr std::size_t kRecordsAt = 8;
constexpr std::size_t kTotalsAt = 12;
constexpr std::size_t kNamesAt = 16;

constexpr std::size_t kNameField = 36;
static_assert(std::tuple_size_v<NameKey> == kNameField);
constexpr std::size_t kLongestName = kNameField - 1;
constexpr std::uint8_t kCallsField = 1;
constexpr std::uint8_t kDownloadedField = 2;
constexpr std::uint8_t kUploadedField = 4;
constexpr std::uint8_t kEveryField = kCallsField | kDownloadedField | kUploadedField;
constexpr std::size_t kEntryHead = 3;                           // record, and fields or length
constexpr std::size_t kLongestTotalsEntry = kEntryHead + 10;
constexpr std::size_t kLongestNameEntry = kEntryHead + kLongestName;
constexpr std::size_t kLongestNamedUser = 1 + kLongestName + 10;
constexpr std::uint32_t kMostRecords = kMaxCandidates;

// The first version.
constexpr std::size_t kFirstHeader = 24;
constexpr std::size_t kFirstCrcAt = 20;
constexpr unsigned kFirstMostSections = 31;
constexpr std::size_t kFirstSectionHead = 8;
constexpr std::size_t kFirstUser = 48;
constexpr std::size_t kFirstStateAt = 36;
constexpr std::uint16_t kPresent = 0;
constexpr std::uint16_t kGone = 1;
// A day's changes: every user of the day before gone, every user of the day new.
constexpr std::uint32_t kFirstMostChanges = 2 * kMostRecords;

// Pieces of a section are read this many bytes at a time; days kept are
// copied in larger ones, for fewer calls.
constexpr std::size_t kChunk = 65536;
constexpr std::size_t kCopyPiece = 4 * kChunk;

std::int32_t s32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::int32_t>(u32At(bytes, at));
}

std::uint32_t crcOf(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(::crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

// A checksum that does not match is damage; a build for the fuzzers skips
// the comparison so that they reach the checks behind it.
bool checksumHolds(std::uint32_t computed, std::uint32_t stored) {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    (void)computed;
    (void)stored;
    return true;
#else
    return computed == stored;
#endif
}

HistoryFault damagedAt(std::uint64_t at) { return HistoryFault{HistoryFault::Kind::Damaged, at, 0, 0}; }
HistoryFault unreadable(int error) { return HistoryFault{HistoryFault::Kind::Unreadable, 0, 0, error}; }

// A section's day, kind and counts, as its head holds them.
struct SectionHead {
    Day day = 0;
    SectionKind kind = SectionKind::Whole;
    std::uint32_t records = 0;
    std::uint32_t totals = 0;
    std::uint32_t names = 0;
};

// The bytes of one section before its checksum, read a piece at a time and
// taken into the checksum as they are read.
struct SectionReader {
    const File& file;
    std::uint64_t next;  // the file's next byte to read
    std::uint64_t end;   // where the bytes the checksum covers end
    // A piece, and room for the longest entry past it, so that one is
    // always decoded from whole bytes of the buffer.
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kChunk + 16);
    std::size_t at = 0;
    std::size_t filled = 0;
    std::uint32_t crc = 0;
    std::optional<HistoryFault> fault = std::nullopt;
};

std::uint64_t offsetOf(const SectionReader& reader) { return reader.next - (reader.filled - reader.at); }

// Reads in what the buffer can take of the section's bytes after those not
// yet taken; false, with the fault kept, where the file cannot be read or
// ends before the section does.
bool readIn(SectionReader& reader) {
    std::copy(reader.buffer.begin() + static_cast<std::ptrdiff_t>(reader.at),
              reader.buffer.begin() + static_cast<std::ptrdiff_t>(reader.filled), reader.buffer.begin());
    reader.filled -= reader.at;
    reader.at = 0;
    auto room = std::span(reader.buffer).first(kChunk).subspan(reader.filled);
    room = room.first(static_cast<std::size_t>(std::min<std::uint64_t>(room.size(), reader.end - reader.next)));
    auto got = readAt(reader.file, reader.next, room);
    if (!got) {
        reader.fault = unreadable(errno);
        return false;
    }
    reader.crc = crcOf(reader.crc, room.first(*got));
    reader.filled += *got;
    reader.next += *got;
    if (*got < room.size()) {
        reader.fault = damagedAt(reader.next);
        return false;
    }
    return true;
}

// The bytes not yet taken, at least `wanted` where the section has as many
// left (read in where the buffer holds fewer); nothing where the file cannot
// be read.
std::optional<std::span<const std::uint8_t>> ahead(SectionReader& reader, std::size_t wanted) {
    if (reader.filled - reader.at < wanted && reader.next < reader.end && !readIn(reader)) return std::nullopt;
    return std::span<const std::uint8_t>(reader.buffer).subspan(reader.at, reader.filled - reader.at);
}

// The next n bytes (at most a piece), valid until the next take; nothing,
// with the fault kept, where the file cannot be read or ends before them.
std::optional<std::span<const std::uint8_t>> take(SectionReader& reader, std::size_t n) {
    if (reader.filled - reader.at < n) {
        if (!readIn(reader)) return std::nullopt;
        // The section ends before them.
        if (reader.filled < n) {
            reader.fault = damagedAt(reader.next);
            return std::nullopt;
        }
    }
    auto piece = std::span<const std::uint8_t>(reader.buffer).subspan(reader.at, n);
    reader.at += n;
    return piece;
}

// The checksum after the bytes read, which must match them; a mismatch is
// damage at the section's first byte.
std::optional<HistoryFault> sealHolds(SectionReader& reader, std::uint64_t sectionAt) {
    std::array<std::uint8_t, kCrcSize> stored{};
    auto got = readAt(reader.file, reader.end, stored);
    if (!got) return unreadable(errno);
    if (*got < stored.size()) return damagedAt(reader.end + *got);
    if (!checksumHolds(reader.crc, u32At(stored, 0))) return damagedAt(sectionAt);
    return std::nullopt;
}

// A name field at a file offset: a NUL within it, NULs after it, no ASCII
// letter in lower case.
std::optional<HistoryFault> nameFault(std::span<const std::uint8_t> name, std::uint64_t at) {
    auto nul = std::find(name.begin(), name.end(), std::uint8_t{0});
    if (nul == name.end()) return damagedAt(at + kNameField - 1);
    auto length = static_cast<std::size_t>(nul - name.begin());
    for (std::size_t i = 0; i < kNameField; ++i) {
        bool padding = i >= length;
        if ((padding && name[i] != 0) || (!padding && name[i] >= 'a' && name[i] <= 'z')) return damagedAt(at + i);
    }
    return std::nullopt;
}

NameKey nameIn(std::span<const std::uint8_t> field) {
    NameKey name{};
    std::copy_n(field.begin(), kNameField, name.begin());
    return name;
}

// A name of a length at a file offset, its bytes after it: no NUL, no ASCII
// letter in lower case.
std::optional<HistoryFault> lengthFault(std::uint8_t length, std::uint64_t at) {
    if (length > kLongestName) return damagedAt(at);
    return std::nullopt;
}

std::optional<HistoryFault> nameBytesFault(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == 0 || (bytes[i] >= 'a' && bytes[i] <= 'z')) return damagedAt(at + i);
    return std::nullopt;
}

NameKey keyOfBytes(std::span<const std::uint8_t> bytes) {
    NameKey name{};
    std::copy(bytes.begin(), bytes.end(), name.begin());
    return name;
}

std::size_t lengthOf(const NameKey& name) {
    return static_cast<std::size_t>(std::find(name.begin(), name.end(), std::uint8_t{0}) - name.begin());
}

std::size_t totalsEntrySize(std::uint8_t fields) {
    return kEntryHead + ((fields & kCallsField) ? 2 : 0) + ((fields & kDownloadedField) ? 4 : 0) +
           ((fields & kUploadedField) ? 4 : 0);
}

// The head of a section, checked against its place and the section before.
std::optional<HistoryFault> headFault(std::span<const std::uint8_t> head, const SectionPlace& place,
                                      SectionHead& out) {
    const std::uint64_t at = place.at;
    if (s32At(head, 0) != place.day) return damagedAt(at);
    if (head[kKindAt] != static_cast<std::uint8_t>(place.kind)) return damagedAt(at + kKindAt);
    out.kind = place.kind;
    for (std::size_t i = kReservedAt; i < kRecordsAt; ++i)
        if (head[i] != 0) return damagedAt(at + i);
    out.day = place.day;
    out.records = u32At(head, kRecordsAt);
    out.totals = u32At(head, kTotalsAt);
    out.names = u32At(head, kNamesAt);
    if (out.records > kMostRecords) return damagedAt(at + kRecordsAt);
    bool named = out.kind == SectionKind::Named;
    if (named ? out.totals != out.records : out.totals > out.records) return damagedAt(at + kTotalsAt);
    if (named ? out.names != 0 : out.names > out.records) return damagedAt(at + kNamesAt);
    return std::nullopt;
}

// The entries of a whole or changes section, applied to its records.
std::optional<HistoryFault> readEntries(SectionReader& reader, const SectionHead& head,
                                        std::vector<UserTotals>& records) {
    std::int64_t before = -1;
    for (std::uint32_t left = head.totals; left > 0;) {
        auto bytes = ahead(reader, kLongestTotalsEntry);
        if (!bytes) return reader.fault;
        // The entries that stand whole in the buffer, one after another; the
        // last few of a piece are read in again with what follows them.
        const std::uint8_t* const start = bytes->data();
        const std::uint8_t* entry = start;
        const std::uint8_t* const end = start + bytes->size();
        const bool last = reader.next == reader.end;
        do {
            if (end - entry < static_cast<std::ptrdiff_t>(kEntryHead))
                return damagedAt(offsetOf(reader) + static_cast<std::uint64_t>(entry - start));
            auto record = static_cast<std::uint16_t>(entry[0] | (entry[1] << 8));
            std::uint8_t fields = entry[2];
            const std::uint64_t at = offsetOf(reader) + static_cast<std::uint64_t>(entry - start);
            if (record <= before || record >= head.records) return damagedAt(at);
            if (fields == 0 || (fields & ~kEveryField) != 0) return damagedAt(at + 2);
            // Where each field would stand, taken whole from the buffer and
            // kept where the entry has it: no branch on which fields a user
            // changed.
            const std::size_t downloadedAt = kEntryHead + 2u * (fields & kCallsField);
            const std::size_t uploadedAt = downloadedAt + 2u * (fields & kDownloadedField);
            const std::size_t size = uploadedAt + (fields & kUploadedField);
            if (end - entry < static_cast<std::ptrdiff_t>(size)) return damagedAt(at);
            before = record;
            UserTotals& user = records[record];
            const auto whole = std::span<const std::uint8_t>(entry, kLongestTotalsEntry);
            const std::uint16_t calls = u16At(whole, kEntryHead);
            const std::int32_t downloaded = s32At(whole, downloadedAt);
            const std::int32_t uploaded = s32At(whole, uploadedAt);
            user.calls = (fields & kCallsField) ? calls : user.calls;
            user.kDownloaded = (fields & kDownloadedField) ? downloaded : user.kDownloaded;
            user.kUploaded = (fields & kUploadedField) ? uploaded : user.kUploaded;
            entry += size;
            --left;
        } while (left > 0 && (last || end - entry >= static_cast<std::ptrdiff_t>(kLongestTotalsEntry)));
        reader.at += static_cast<std::size_t>(entry - start);
    }
    before = -1;
    for (std::uint32_t i = 0; i < head.names; ++i) {
        auto bytes = ahead(reader, kLongestNameEntry);
        if (!bytes) return reader.fault;
        const std::uint64_t at = offsetOf(reader);
        if (bytes->size() < kEntryHead) return damagedAt(at);
        auto record = static_cast<std::uint16_t>((*bytes)[0] | ((*bytes)[1] << 8));
        std::uint8_t length = (*bytes)[2];
        if (record <= before || record >= head.records) return damagedAt(at);
        if (auto fault = lengthFault(length, at + 2)) return fault;
        if (bytes->size() < kEntryHead + length) return damagedAt(at);
        auto name = bytes->subspan(kEntryHead, length);
        if (auto fault = nameBytesFault(name, at + kEntryHead)) return fault;
        before = record;
        reader.at += kEntryHead + length;
        records[record].name = keyOfBytes(name);
    }
    return std::nullopt;
}

// The users of a named section.
std::optional<HistoryFault> readNamedUsers(SectionReader& reader, const SectionHead& head,
                                           std::vector<UserTotals>& users) {
    NameKey before{};
    for (std::uint32_t i = 0; i < head.totals; ++i) {
        auto bytes = ahead(reader, kLongestNamedUser);
        if (!bytes) return reader.fault;
        const std::uint64_t at = offsetOf(reader);
        if (bytes->empty()) return damagedAt(at);
        std::uint8_t length = (*bytes)[0];
        if (auto fault = lengthFault(length, at)) return fault;
        const std::size_t totals = 1 + std::size_t{length};
        if (bytes->size() < totals + 10) return damagedAt(at);
        auto nameBytes = bytes->subspan(1, length);
        if (auto fault = nameBytesFault(nameBytes, at + 1)) return fault;
        NameKey name = keyOfBytes(nameBytes);
        if (i > 0 && !(before < name)) return damagedAt(at);
        before = name;
        users.push_back(UserTotals{name, u16At(*bytes, totals), s32At(*bytes, totals + 2), s32At(*bytes, totals + 6)});
        reader.at += totals + 10;
    }
    return std::nullopt;
}

// ---- The first version --------------------------------------------------------------

// One user of a first-version section at a file offset: its name, its state,
// a gone user's totals all 0, and the name after the one before.
std::optional<HistoryFault> firstUserFault(std::span<const std::uint8_t> user, std::uint64_t at, bool firstDay,
                                           const NameKey* before) {
    if (auto fault = nameFault(user.first(kNameField), at)) return fault;
    if (before && !(*before < nameIn(user))) return damagedAt(at);
    std::uint16_t state = u16At(user, kFirstStateAt);
    if (state != kPresent && (firstDay || state != kGone)) return damagedAt(at + kFirstStateAt);
    if (state == kGone) {
        if (u16At(user, 38) != 0) return damagedAt(at + 38);
        if (u32At(user, 40) != 0) return damagedAt(at + 40);
        if (u32At(user, 44) != 0) return damagedAt(at + 44);
    }
    return std::nullopt;
}

UserTotals firstUserTotals(std::span<const std::uint8_t> user) {
    return UserTotals{nameIn(user), u16At(user, 38), s32At(user, 40), s32At(user, 44)};
}

// A first-version section at a file offset, rolled into the day's users:
// the users in full on the first day, the day before's changed later on.
std::optional<HistoryFault> readFirstSection(const File& file, std::uint64_t size, std::uint64_t at, bool firstDay,
                                             std::optional<Day> dayBefore, Day& day, std::uint64_t& sectionEnd,
                                             Snapshot& users) {
    if (size - at < kFirstSectionHead) return damagedAt(size);
    std::array<std::uint8_t, kFirstSectionHead> head{};
    auto got = readAt(file, at, head);
    if (!got) return unreadable(errno);
    if (*got < head.size()) return damagedAt(at + *got);
    std::uint32_t count = u32At(head, 4);
    if (count > (firstDay ? kMostRecords : kFirstMostChanges)) return damagedAt(at + 4);
    std::uint64_t bytes = kFirstSectionHead + std::uint64_t{count} * kFirstUser;
    if (size - at < bytes + kCrcSize) return damagedAt(size);
    day = s32At(head, 0);
    if (day < kFirstDay || day > kLastDay || (dayBefore && day <= *dayBefore)) return damagedAt(at);

    SectionReader reader{file, at, at + bytes};
    if (!take(reader, kFirstSectionHead)) return reader.fault;
    // Never more users than a board holds: the day is damaged before that.
    Snapshot next{false, {}};
    next.users.reserve(std::min<std::size_t>(kMostRecords, (firstDay ? 0 : users.users.size()) + count));
    auto add = [&](const UserTotals& user) {
        if (next.users.size() == kMostRecords) return false;
        next.users.push_back(user);
        return true;
    };
    auto kept = users.users.begin();
    NameKey before{};
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t userAt = offsetOf(reader);
        auto user = take(reader, kFirstUser);
        if (!user) return reader.fault;
        if (auto fault = firstUserFault(*user, userAt, firstDay, i == 0 ? nullptr : &before)) return fault;
        UserTotals change = firstUserTotals(*user);
        before = change.name;
        for (; !firstDay && kept != users.users.end() && kept->name < change.name; ++kept)
            if (!add(*kept)) return damagedAt(at + 4);
        bool known = !firstDay && kept != users.users.end() && kept->name == change.name;
        if (known) ++kept;
        if (u16At(*user, kFirstStateAt) == kGone) {
            if (!known) return damagedAt(userAt);
        } else if (!add(change)) {
            return damagedAt(at + 4);
        }
    }
    for (; !firstDay && kept != users.users.end(); ++kept)
        if (!add(*kept)) return damagedAt(at + 4);
    if (auto fault = sealHolds(reader, at)) return fault;
    users = std::move(next);
    sectionEnd = at + bytes + kCrcSize;
    return std::nullopt;
}

// ---- Writing -------------------------------------------------------------------------

// A section's bytes as they are made, their checksum taken as they go, and
// handed to the output a piece at a time (or kept, without one).
struct SectionWriter {
    BufferedWriter* out = nullptr;
    std::vector<std::uint8_t> bytes;
    std::uint32_t crc = 0;
};

void pass(SectionWriter& writer) {
    writer.crc = crcOf(writer.crc, writer.bytes);
    if (!writer.out) return;
    append(*writer.out, writer.bytes);
    writer.bytes.clear();
}

void passIfFull(SectionWriter& writer) {
    if (writer.out && writer.bytes.size() >= kChunk) pass(writer);
}

void startSection(SectionWriter& writer, const SectionHead& head) {
    writer.bytes.reserve(writer.out ? kChunk + kLongestNamedUser : kHeadSize);
    appendU32(writer.bytes, static_cast<std::uint32_t>(head.day));
    writer.bytes.push_back(static_cast<std::uint8_t>(head.kind));
    writer.bytes.insert(writer.bytes.end(), kRecordsAt - kReservedAt, 0);
    appendU32(writer.bytes, head.records);
    appendU32(writer.bytes, head.totals);
    appendU32(writer.bytes, head.names);
}

void addTotals(SectionWriter& writer, const UserTotals& user, std::uint8_t fields) {
    if (fields & kCallsField) appendU16(writer.bytes, user.calls);
    if (fields & kDownloadedField) appendU32(writer.bytes, static_cast<std::uint32_t>(user.kDownloaded));
    if (fields & kUploadedField) appendU32(writer.bytes, static_cast<std::uint32_t>(user.kUploaded));
}

void addName(SectionWriter& writer, const NameKey& name) {
    std::size_t length = lengthOf(name);
    writer.bytes.push_back(static_cast<std::uint8_t>(length));
    writer.bytes.insert(writer.bytes.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
}

void finishSection(SectionWriter& writer) {
    std::uint32_t crc = crcOf(writer.crc, writer.bytes);
    appendU32(writer.bytes, crc);
    if (writer.out) {
        append(*writer.out, writer.bytes);
        writer.bytes.clear();
    }
}

// The fields of a record's totals that differ from another's.
std::uint8_t fieldsOf(const UserTotals& user, const UserTotals& other) {
    return static_cast<std::uint8_t>((user.calls != other.calls ? kCallsField : 0) |
                                     (user.kDownloaded != other.kDownloaded ? kDownloadedField : 0) |
                                     (user.kUploaded != other.kUploaded ? kUploadedField : 0));
}

// Each entry of a day's records as they differ from the day after's (or,
// for a whole day, from no records at all), in the order of the section:
// `totals(record, user, fields)`, then `name(record, name)`.
template <typename Totals, typename Name>
void eachEntry(const Snapshot& day, const Snapshot* after, Totals totals, Name name) {
    const UserTotals empty;
    auto next = [&](std::size_t at) -> const UserTotals& {
        return after && at < after->users.size() ? after->users[at] : empty;
    };
    for (std::size_t at = 0; at < day.users.size(); ++at)
        if (std::uint8_t fields = fieldsOf(day.users[at], next(at))) totals(at, day.users[at], fields);
    for (std::size_t at = 0; at < day.users.size(); ++at)
        if (day.users[at].name != next(at).name) name(at, day.users[at].name);
}

// The head of a day so written, and its size.
SectionHead headOf(Day day, const Snapshot& records, const Snapshot* after, std::uint64_t& size) {
    SectionHead head{day, after ? SectionKind::Changes : SectionKind::Whole,
                     static_cast<std::uint32_t>(records.users.size()), 0, 0};
    size = kHeadSize + kCrcSize;
    eachEntry(
        records, after,
        [&](std::size_t, const UserTotals&, std::uint8_t fields) {
            ++head.totals;
            size += totalsEntrySize(fields);
        },
        [&](std::size_t, const NameKey& name) {
            ++head.names;
            size += kEntryHead + lengthOf(name);
        });
    return head;
}

void writeDay(SectionWriter& writer, Day day, const Snapshot& records, const Snapshot* after) {
    std::uint64_t size = 0;
    startSection(writer, headOf(day, records, after, size));
    eachEntry(
        records, after,
        [&](std::size_t record, const UserTotals& user, std::uint8_t fields) {
            appendU16(writer.bytes, static_cast<std::uint16_t>(record));
            writer.bytes.push_back(fields);
            addTotals(writer, user, fields);
            passIfFull(writer);
        },
        [&](std::size_t record, const NameKey& name) {
            appendU16(writer.bytes, static_cast<std::uint16_t>(record));
            addName(writer, name);
            passIfFull(writer);
        });
    finishSection(writer);
}

}  // namespace

std::string faultText(const HistoryFault& fault) {
    switch (fault.kind) {
        case HistoryFault::Kind::Foreign: return "not a history of this program";
        case HistoryFault::Kind::Newer: return "a newer version (" + std::to_string(fault.version) + ")";
        case HistoryFault::Kind::Unreadable: return errorText(fault.error);
        case HistoryFault::Kind::OtherBoard: return "not this board's history";
        case HistoryFault::Kind::Damaged:
        default: break;
    }
    return "damaged at byte " + std::to_string(fault.at);
}

std::uint64_t largestHistory(unsigned version) {
    if (version == 1)
        return kFirstHeader + kFirstSectionHead + std::uint64_t{kMostRecords} * kFirstUser + kCrcSize +
               (kFirstMostSections - 1) *
                   (kFirstSectionHead + std::uint64_t{kFirstMostChanges} * kFirstUser + kCrcSize);
    // Every day whole, each record with every total and the longest name.
    return kTableAt + kPlaceSize * kMostHistoryDays + kCrcSize +
           std::uint64_t{kMostHistoryDays} *
               (kHeadSize + std::uint64_t{kMostRecords} * (kLongestTotalsEntry + kLongestNameEntry) + kCrcSize);
}

std::optional<HistoryFault> readHistoryLayout(const File& file, HistoryLayout& layout) {
    auto size = fileSize(file);
    if (!size) return unreadable(errno);
    layout = HistoryLayout{};
    layout.size = *size;
    std::vector<std::uint8_t> header(
        static_cast<std::size_t>(std::min<std::uint64_t>(*size, kTableAt + kPlaceSize * kMostHistoryDays + kCrcSize)));
    auto got = readAt(file, 0, header);
    if (!got) return unreadable(errno);
    header.resize(*got);
    // The magic and the version stand where every version has them.
    std::size_t magic = std::min(header.size(), kMagic.size());
    if (!std::equal(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(magic), kMagic.begin()))
        return HistoryFault{HistoryFault::Kind::Foreign, 0, 0, 0};
    if (header.size() < kSectionsAt) return damagedAt(header.size());
    layout.version = u16At(header, kVersionAt);
    if (layout.version > kHistoryVersion) return HistoryFault{HistoryFault::Kind::Newer, 0, layout.version, 0};
    if (layout.version == 0) return damagedAt(kVersionAt);
    if (*size > largestHistory(layout.version)) return damagedAt(largestHistory(layout.version));

    if (layout.version == 1) {
        if (header.size() < kFirstHeader) return damagedAt(header.size());
        if (!checksumHolds(crcOf(0, std::span(header).first(kFirstCrcAt)), u32At(header, kFirstCrcAt)))
            return damagedAt(0);
        std::uint16_t sections = u16At(header, kSectionsAt);
        if (sections == 0 || sections > kFirstMostSections) return damagedAt(kSectionsAt);
        // Its sections are placed as they are read.
        layout.sections.resize(sections);
        return std::nullopt;
    }
    if (header.size() < kTableAt) return damagedAt(header.size());
    std::uint16_t sections = u16At(header, kSectionsAt);
    if (sections == 0 || sections > kMostHistoryDays) return damagedAt(kSectionsAt);
    const std::size_t crcAt = kTableAt + kPlaceSize * sections;
    if (header.size() < crcAt + kCrcSize) return damagedAt(header.size());
    if (!checksumHolds(crcOf(0, std::span(header).first(crcAt)), u32At(header, crcAt))) return damagedAt(0);
    std::uint64_t at = crcAt + kCrcSize;
    for (std::size_t k = 0; k < sections; ++k) {
        const std::size_t placeAt = kTableAt + kPlaceSize * k;
        SectionPlace place{s32At(header, placeAt), SectionKind::Whole, at, u32At(header, placeAt + 4)};
        if (place.day < kFirstDay || place.day > kLastDay || (k > 0 && place.day >= layout.sections.back().day))
            return damagedAt(placeAt);
        if (place.size < kHeadSize + kCrcSize) return damagedAt(placeAt + 4);
        std::uint8_t kind = header[placeAt + 8];
        if (kind > static_cast<std::uint8_t>(SectionKind::Named)) return damagedAt(placeAt + 8);
        place.kind = static_cast<SectionKind>(kind);
        // Only a day by record can be changed into the day before it.
        if (place.kind == SectionKind::Changes && (k == 0 || layout.sections.back().kind == SectionKind::Named))
            return damagedAt(placeAt + 8);
        for (std::size_t i = placeAt + 9; i < placeAt + kPlaceSize; ++i)
            if (header[i] != 0) return damagedAt(i);
        if (*size - at < place.size) return damagedAt(*size);
        layout.sections.push_back(place);
        at += place.size;
    }
    if (at != *size) return damagedAt(at);
    return std::nullopt;
}

std::optional<HistoryFault> readSection(const File& file, const HistoryLayout& layout, std::size_t k,
                                        Snapshot& rolled) {
    const SectionPlace& place = layout.sections[k];
    SectionReader reader{file, place.at, place.at + place.size - kCrcSize};
    auto headBytes = take(reader, kHeadSize);
    if (!headBytes) return reader.fault;
    SectionHead head;
    if (auto fault = headFault(*headBytes, place, head)) return fault;
    if (head.kind == SectionKind::Named) {
        // The day after's records are not needed for it: only one snapshot is held.
        rolled = Snapshot{false, {}};
        rolled.users.reserve(head.totals);
        if (auto fault = readNamedUsers(reader, head, rolled.users)) return fault;
    } else {
        if (head.kind == SectionKind::Whole) rolled.users.assign(head.records, UserTotals{});
        rolled.users.resize(head.records);
        rolled.byRecord = true;
        if (auto fault = readEntries(reader, head, rolled.users)) return fault;
    }
    if (offsetOf(reader) != reader.end) return damagedAt(offsetOf(reader));
    return sealHolds(reader, place.at);
}

std::optional<HistoryFault> readFirstFormat(const File& file, const HistoryLayout& layout,
                                            const std::function<bool(Day, Snapshot&)>& visit) {
    Snapshot users{false, {}};
    std::uint64_t at = kFirstHeader;
    std::optional<Day> before;
    for (std::size_t k = 0; k < layout.sections.size(); ++k) {
        Day day = 0;
        if (auto fault = readFirstSection(file, layout.size, at, k == 0, before, day, at, users)) return fault;
        before = day;
        if (!visit(day, users)) return std::nullopt;
    }
    if (at != layout.size) return damagedAt(at);
    return std::nullopt;
}

std::optional<HistoryFault> checkEveryDay(const File& file) {
    HistoryLayout layout;
    if (auto fault = readHistoryLayout(file, layout)) return fault;
    if (layout.version == 1) return readFirstFormat(file, layout, [](Day, Snapshot&) { return true; });
    Snapshot rolled;
    for (std::size_t k = 0; k < layout.sections.size(); ++k)
        if (auto fault = readSection(file, layout, k, rolled)) return fault;
    return std::nullopt;
}

std::optional<HistoryFault> rollBackTo(const File& file, const HistoryLayout& layout, std::size_t k,
                                       std::optional<std::size_t>& at, Snapshot& rolled) {
    std::size_t from = at ? *at + 1 : 0;
    for (std::size_t j = k + 1; j-- > from;) {
        if (layout.sections[j].kind != SectionKind::Changes) {
            from = j;
            break;
        }
    }
    for (std::size_t day = from; day <= k; ++day)
        if (auto fault = readSection(file, layout, day, rolled)) return fault;
    at = k;
    return std::nullopt;
}

std::uint32_t wholeSize(const Snapshot& snapshot) {
    std::uint64_t size = 0;
    headOf(0, snapshot, nullptr, size);
    return static_cast<std::uint32_t>(size);
}

std::uint32_t namedSize(const Snapshot& snapshot) {
    std::uint64_t size = kHeadSize + kCrcSize;
    for (const UserTotals& user : snapshot.users) size += 1 + lengthOf(user.name) + 10;
    return static_cast<std::uint32_t>(size);
}

std::vector<std::uint8_t> historyHeader(std::span<const SectionPlace> sections) {
    std::vector<std::uint8_t> bytes(kMagic.begin(), kMagic.end());
    appendU16(bytes, static_cast<std::uint16_t>(kHistoryVersion));
    appendU16(bytes, static_cast<std::uint16_t>(sections.size()));
    for (const SectionPlace& section : sections) {
        appendU32(bytes, static_cast<std::uint32_t>(section.day));
        appendU32(bytes, section.size);
        bytes.push_back(static_cast<std::uint8_t>(section.kind));
        bytes.insert(bytes.end(), kPlaceSize - 9, 0);
    }
    appendU32(bytes, crcOf(0, bytes));
    return bytes;
}

void writeWhole(BufferedWriter& out, Day day, const Snapshot& snapshot) {
    SectionWriter writer{&out, {}, 0};
    writeDay(writer, day, snapshot, nullptr);
}

void writeNamed(BufferedWriter& out, Day day, const Snapshot& snapshot) {
    SectionWriter writer{&out, {}, 0};
    auto users = static_cast<std::uint32_t>(snapshot.users.size());
    startSection(writer, SectionHead{day, SectionKind::Named, users, users, 0});
    for (const UserTotals& user : snapshot.users) {
        addName(writer, user.name);
        addTotals(writer, user, kEveryField);
        passIfFull(writer);
    }
    finishSection(writer);
}

std::vector<std::uint8_t> wholeSection(Day day, const Snapshot& snapshot) {
    SectionWriter writer;
    writeDay(writer, day, snapshot, nullptr);
    return std::move(writer.bytes);
}

std::vector<std::uint8_t> changesSection(Day day, const Snapshot& older, const Snapshot& newer) {
    SectionWriter writer;
    writeDay(writer, day, older, &newer);
    return std::move(writer.bytes);
}

std::optional<HistoryFault> copySection(const File& file, const SectionPlace& place, BufferedWriter& out) {
    std::vector<std::uint8_t> piece(kCopyPiece);
    for (std::uint64_t done = 0; done < place.size;) {
        auto room =
            std::span(piece).first(static_cast<std::size_t>(std::min<std::uint64_t>(kCopyPiece, place.size - done)));
        auto got = readAt(file, place.at + done, room);
        if (!got) return unreadable(errno);
        if (*got < room.size()) return damagedAt(place.at + done + *got);
        append(out, room);
        done += room.size();
    }
    return std::nullopt;
}

}  // namespace brennik
