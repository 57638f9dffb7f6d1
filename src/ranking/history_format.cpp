// SPDX-License-Identifier: MIT
// The history file's format, and the one place that reads or writes it.
// Little-endian, at explicit offsets:
//
//   header, 24 + 8n bytes
//     0  16  "BRENNIK HISTORY" and Ctrl-Z (so that TYPE stops there)
//    16   2  version, 2; what follows is this version's layout
//    18   2  sections n, 1 to 62: one for each day kept, the last day first
//    20  8n  for each section in turn: its day (4), counted from 1970-01-01
//            (day 0) on the local calendar, to the end of 9999 at most, each
//            before the one before it; and its size in bytes (4)
//     .   4  CRC-32 of the header's bytes before it
//   the sections, one after another in the header's order, to the end of
//   the file
//     0   4  day, as the header has it
//     4   1  kind: 0 the day's records whole, 1 the records as they differed
//            from the day after it (the section before), 2 a day of a
//            first-version history, its users by name alone. The first
//            section is whole or named; a changes section follows a whole
//            or a changes one.
//     5   3  0
//     8   4  records r: the user file's records that day, 0 to 65,535
//            (named: its users)
//    12   4  totals entries t, at most r (named: its users, r)
//    16   4  name entries m, at most r (named: 0)
//    20 12t  totals entries, by record, ascending: record (2, counted from
//            0, below r), times called (2), K downloaded (4, signed as
//            USER.DAT holds it), K uploaded (4, signed)
//     . 38m  name entries, by record, ascending: record (2), name (36,
//            ASCII letters in upper case, 35 bytes at most, NUL-padded)
//            named: t users, ordered by name, each name once: name (36),
//            times called (2), K downloaded (4), K uploaded (4)
//     .   4  CRC-32 of the section's bytes before it
//   A whole day's records are empty (no name, no totals) but where an entry
//   says otherwise; a changes day's are the next day's first r records
//   (empty past its end), changed where an entry says so.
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
constexpr std::size_t kPlaceSize = 8;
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
constexpr std::size_t kTotalsEntry = 12;               // record, calls, K down, K up
constexpr std::size_t kNameEntry = 2 + kNameField;     // record, name
constexpr std::size_t kNamedUser = kNameField + 10;    // name, calls, K down, K up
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

// Pieces of a section are read this many bytes at a time.
constexpr std::size_t kChunk = 65536;

std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::int32_t s32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::int32_t>(u32At(bytes, at));
}

void putU16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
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

// The bytes of one section before its checksum, read a piece at a time and
// taken into the checksum as they are read.
struct SectionReader {
    const File& file;
    std::uint64_t next;  // the file's next byte to read
    std::uint64_t end;   // where the bytes the checksum covers end
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kChunk);
    std::size_t at = 0;
    std::size_t filled = 0;
    std::uint32_t crc = 0;
    std::optional<HistoryFault> fault = std::nullopt;
};

std::uint64_t offsetOf(const SectionReader& reader) { return reader.next - (reader.filled - reader.at); }

// The next n bytes (at most a piece), valid until the next take; nothing,
// with the fault kept, where the file cannot be read or ends before them.
std::optional<std::span<const std::uint8_t>> take(SectionReader& reader, std::size_t n) {
    if (reader.filled - reader.at < n) {
        std::copy(reader.buffer.begin() + static_cast<std::ptrdiff_t>(reader.at),
                  reader.buffer.begin() + static_cast<std::ptrdiff_t>(reader.filled), reader.buffer.begin());
        reader.filled -= reader.at;
        reader.at = 0;
        auto room = std::span(reader.buffer).subspan(reader.filled);
        room = room.first(static_cast<std::size_t>(std::min<std::uint64_t>(room.size(), reader.end - reader.next)));
        auto got = readAt(reader.file, reader.next, room);
        if (!got) {
            reader.fault = unreadable(errno);
            return std::nullopt;
        }
        reader.crc = crcOf(reader.crc, room.first(*got));
        reader.filled += *got;
        reader.next += *got;
        // Shortened since its size was taken.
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

// The head of a section, checked against its place and the section before.
std::optional<HistoryFault> headFault(std::span<const std::uint8_t> head, const SectionPlace& place,
                                      std::optional<SectionKind> kindAfter, SectionHead& out) {
    const std::uint64_t at = place.at;
    if (s32At(head, 0) != place.day) return damagedAt(at);
    std::uint8_t kind = head[kKindAt];
    if (kind > static_cast<std::uint8_t>(SectionKind::Named)) return damagedAt(at + kKindAt);
    out.kind = static_cast<SectionKind>(kind);
    // Only a day by record can be changed into the day before it.
    if (out.kind == SectionKind::Changes && (!kindAfter || *kindAfter == SectionKind::Named))
        return damagedAt(at + kKindAt);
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
    if (sectionSize(out) != place.size) return damagedAt(at + kTotalsAt);
    return std::nullopt;
}

// The entries of a whole or changes section, applied to the records where
// there are records to apply them to.
std::optional<HistoryFault> readEntries(SectionReader& reader, const SectionHead& head,
                                        std::vector<UserTotals>* records) {
    std::int64_t before = -1;
    for (std::uint32_t i = 0; i < head.totals; ++i) {
        std::uint64_t at = offsetOf(reader);
        auto entry = take(reader, kTotalsEntry);
        if (!entry) return reader.fault;
        std::uint16_t record = u16At(*entry, 0);
        if (record <= before || record >= head.records) return damagedAt(at);
        before = record;
        if (!records) continue;
        UserTotals& user = (*records)[record];
        user.calls = u16At(*entry, 2);
        user.kDownloaded = s32At(*entry, 4);
        user.kUploaded = s32At(*entry, 8);
    }
    before = -1;
    for (std::uint32_t i = 0; i < head.names; ++i) {
        std::uint64_t at = offsetOf(reader);
        auto entry = take(reader, kNameEntry);
        if (!entry) return reader.fault;
        std::uint16_t record = u16At(*entry, 0);
        if (record <= before || record >= head.records) return damagedAt(at);
        before = record;
        if (auto fault = nameFault(entry->subspan(2, kNameField), at + 2)) return fault;
        if (records) (*records)[record].name = nameIn(entry->subspan(2, kNameField));
    }
    return std::nullopt;
}

// The users of a named section, kept where they are wanted.
std::optional<HistoryFault> readNamedUsers(SectionReader& reader, const SectionHead& head,
                                           std::vector<UserTotals>* users) {
    NameKey before{};
    for (std::uint32_t i = 0; i < head.totals; ++i) {
        std::uint64_t at = offsetOf(reader);
        auto entry = take(reader, kNamedUser);
        if (!entry) return reader.fault;
        if (auto fault = nameFault(entry->first(kNameField), at)) return fault;
        NameKey name = nameIn(*entry);
        if (i > 0 && !(before < name)) return damagedAt(at);
        before = name;
        if (users)
            users->push_back(UserTotals{name, u16At(*entry, kNameField), s32At(*entry, kNameField + 2),
                                        s32At(*entry, kNameField + 6)});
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
    writer.bytes.reserve(writer.out ? kChunk + kNamedUser : sectionSize(head));
    putU32(writer.bytes, static_cast<std::uint32_t>(head.day));
    writer.bytes.push_back(static_cast<std::uint8_t>(head.kind));
    writer.bytes.insert(writer.bytes.end(), kRecordsAt - kReservedAt, 0);
    putU32(writer.bytes, head.records);
    putU32(writer.bytes, head.totals);
    putU32(writer.bytes, head.names);
}

void addTotals(SectionWriter& writer, const UserTotals& user) {
    putU16(writer.bytes, user.calls);
    putU32(writer.bytes, static_cast<std::uint32_t>(user.kDownloaded));
    putU32(writer.bytes, static_cast<std::uint32_t>(user.kUploaded));
}

void addTotalsEntry(SectionWriter& writer, std::size_t record, const UserTotals& user) {
    putU16(writer.bytes, static_cast<std::uint16_t>(record));
    addTotals(writer, user);
    passIfFull(writer);
}

void addNameEntry(SectionWriter& writer, std::size_t record, const NameKey& name) {
    putU16(writer.bytes, static_cast<std::uint16_t>(record));
    writer.bytes.insert(writer.bytes.end(), name.begin(), name.end());
    passIfFull(writer);
}

void finishSection(SectionWriter& writer) {
    std::uint32_t crc = crcOf(writer.crc, writer.bytes);
    putU32(writer.bytes, crc);
    if (writer.out) {
        append(*writer.out, writer.bytes);
        writer.bytes.clear();
    }
}

bool hasTotals(const UserTotals& user) { return user.calls != 0 || user.kDownloaded != 0 || user.kUploaded != 0; }
bool hasName(const UserTotals& user) { return user.name[0] != 0; }
bool sameTotals(const UserTotals& a, const UserTotals& b) {
    return a.calls == b.calls && a.kDownloaded == b.kDownloaded && a.kUploaded == b.kUploaded;
}

}  // namespace

std::string faultText(const HistoryFault& fault) {
    switch (fault.kind) {
        case HistoryFault::Kind::Foreign: return "not a history of this program";
        case HistoryFault::Kind::Newer: return "a newer version (" + std::to_string(fault.version) + ")";
        case HistoryFault::Kind::Unreadable: return errorText(fault.error);
        case HistoryFault::Kind::OtherBoard: return "not this board's history";
        case HistoryFault::Kind::Damaged: break;
    }
    return "damaged at byte " + std::to_string(fault.at);
}

std::uint64_t largestHistory(unsigned version) {
    if (version == 1)
        return kFirstHeader + kFirstSectionHead + std::uint64_t{kMostRecords} * kFirstUser + kCrcSize +
               (kFirstMostSections - 1) *
                   (kFirstSectionHead + std::uint64_t{kFirstMostChanges} * kFirstUser + kCrcSize);
    // Every day whole, each record with a name and totals.
    SectionHead largest{0, SectionKind::Whole, kMostRecords, kMostRecords, kMostRecords};
    return kTableAt + kPlaceSize * kMostHistoryDays + kCrcSize +
           std::uint64_t{kMostHistoryDays} * sectionSize(largest);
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
        SectionPlace place{s32At(header, placeAt), at, u32At(header, placeAt + 4)};
        if (place.day < kFirstDay || place.day > kLastDay || (k > 0 && place.day >= layout.sections.back().day))
            return damagedAt(placeAt);
        if (place.size < kHeadSize + kCrcSize) return damagedAt(placeAt + 4);
        if (*size - at < place.size) return damagedAt(*size);
        layout.sections.push_back(place);
        at += place.size;
    }
    if (at != *size) return damagedAt(at);
    return std::nullopt;
}

std::optional<HistoryFault> readSection(const File& file, const HistoryLayout& layout, std::size_t k,
                                        std::optional<SectionKind> kindAfter, SectionKind& kind, Snapshot* rolled) {
    const SectionPlace& place = layout.sections[k];
    SectionReader reader{file, place.at, place.at + place.size - kCrcSize};
    auto headBytes = take(reader, kHeadSize);
    if (!headBytes) return reader.fault;
    SectionHead head;
    if (auto fault = headFault(*headBytes, place, kindAfter, head)) return fault;
    kind = head.kind;
    if (head.kind == SectionKind::Named) {
        // The day after's records are not needed for it: only one snapshot is held.
        if (rolled) {
            *rolled = Snapshot{false, {}};
            rolled->users.reserve(head.totals);
        }
        if (auto fault = readNamedUsers(reader, head, rolled ? &rolled->users : nullptr)) return fault;
    } else {
        if (rolled) {
            if (head.kind == SectionKind::Whole) rolled->users.assign(head.records, UserTotals{});
            rolled->users.resize(head.records);
            rolled->byRecord = true;
        }
        if (auto fault = readEntries(reader, head, rolled ? &rolled->users : nullptr)) return fault;
    }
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

std::uint32_t sectionSize(const SectionHead& head) {
    std::uint64_t entries = head.kind == SectionKind::Named
                                ? std::uint64_t{head.totals} * kNamedUser
                                : std::uint64_t{head.totals} * kTotalsEntry + std::uint64_t{head.names} * kNameEntry;
    return static_cast<std::uint32_t>(kHeadSize + entries + kCrcSize);
}

SectionHead wholeHead(Day day, const Snapshot& snapshot) {
    SectionHead head{day, SectionKind::Whole, static_cast<std::uint32_t>(snapshot.users.size()), 0, 0};
    for (const UserTotals& user : snapshot.users) {
        head.totals += hasTotals(user) ? 1u : 0u;
        head.names += hasName(user) ? 1u : 0u;
    }
    return head;
}

SectionHead namedHead(Day day, const Snapshot& snapshot) {
    auto users = static_cast<std::uint32_t>(snapshot.users.size());
    return SectionHead{day, SectionKind::Named, users, users, 0};
}

std::vector<std::uint8_t> historyHeader(std::span<const SectionPlace> sections) {
    std::vector<std::uint8_t> bytes(kMagic.begin(), kMagic.end());
    putU16(bytes, static_cast<std::uint16_t>(kHistoryVersion));
    putU16(bytes, static_cast<std::uint16_t>(sections.size()));
    for (const SectionPlace& section : sections) {
        putU32(bytes, static_cast<std::uint32_t>(section.day));
        putU32(bytes, section.size);
    }
    putU32(bytes, crcOf(0, bytes));
    return bytes;
}

void writeWhole(BufferedWriter& out, Day day, const Snapshot& snapshot) {
    SectionWriter writer{&out, {}, 0};
    startSection(writer, wholeHead(day, snapshot));
    for (std::size_t at = 0; at < snapshot.users.size(); ++at)
        if (hasTotals(snapshot.users[at])) addTotalsEntry(writer, at, snapshot.users[at]);
    for (std::size_t at = 0; at < snapshot.users.size(); ++at)
        if (hasName(snapshot.users[at])) addNameEntry(writer, at, snapshot.users[at].name);
    finishSection(writer);
}

void writeNamed(BufferedWriter& out, Day day, const Snapshot& snapshot) {
    SectionWriter writer{&out, {}, 0};
    startSection(writer, namedHead(day, snapshot));
    for (const UserTotals& user : snapshot.users) {
        writer.bytes.insert(writer.bytes.end(), user.name.begin(), user.name.end());
        addTotals(writer, user);
        passIfFull(writer);
    }
    finishSection(writer);
}

std::vector<std::uint8_t> changesSection(Day day, const Snapshot& older, const Snapshot& newer) {
    const UserTotals empty;
    auto after = [&](std::size_t at) -> const UserTotals& {
        return at < newer.users.size() ? newer.users[at] : empty;
    };
    SectionHead head{day, SectionKind::Changes, static_cast<std::uint32_t>(older.users.size()), 0, 0};
    for (std::size_t at = 0; at < older.users.size(); ++at) {
        head.totals += sameTotals(older.users[at], after(at)) ? 0u : 1u;
        head.names += older.users[at].name == after(at).name ? 0u : 1u;
    }
    SectionWriter writer;
    startSection(writer, head);
    for (std::size_t at = 0; at < older.users.size(); ++at)
        if (!sameTotals(older.users[at], after(at))) addTotalsEntry(writer, at, older.users[at]);
    for (std::size_t at = 0; at < older.users.size(); ++at)
        if (older.users[at].name != after(at).name) addNameEntry(writer, at, older.users[at].name);
    finishSection(writer);
    return std::move(writer.bytes);
}

std::optional<HistoryFault> copySection(const File& file, const SectionPlace& place, BufferedWriter& out) {
    std::vector<std::uint8_t> piece(kChunk);
    for (std::uint64_t done = 0; done < place.size;) {
        auto room = std::span(piece).first(static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, place.size - done)));
        auto got = readAt(file, place.at + done, room);
        if (!got) return unreadable(errno);
        if (*got < room.size()) return damagedAt(place.at + done + *got);
        append(out, room);
        done += room.size();
    }
    return std::nullopt;
}

}  // namespace brennik
