// SPDX-License-Identifier: MIT
// Every access to USER.DAT. The BBS owns the file and may be writing it while
// we read, so no lock is taken and every read sees the file as it is at that
// moment: a record that is not whole yet ends a pass like the end of the file.
// The candidates' names are read back in file order, a block of records at a
// time, each read ending with the last name its block needs: one read a name
// would be most of a run's system calls and most of its time. A pass's read
// of the whole file takes along the names a read-back under way wants, so
// that the file is read once for both.

#include "ranking/user_file.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/error_text.hpp"
#include "platform/path_resolver.hpp"
#include "core/failure.hpp"

namespace brennik {

namespace {

constexpr const char* kUserFileName = "USER.DAT";
constexpr std::size_t kBlockRecords = 64;

// Thrown with the cause of the call that just failed.
[[noreturn]] void readError() { throw fileFailure(FileLead::ReadError, kUserFileName, lastErrorText()); }

}  // namespace

void openUserFile(UserFile& users, const File& board) {
    auto place = resolvePlace(board, kUserFileName, LastPart::Read);
    // A read-only tool has no business changing the BBS's file, its times included.
    auto file = place ? openRegularAt(place->directory, place->name, AccessTime::LeftAlone) : std::nullopt;
    if (!file) throw fileFailure(FileLead::OpenFailure, kUserFileName, lastErrorText());
    users.file = std::move(*file);
    users.block.resize(kBlockRecords * UserRecordLayout::kSize);
}

std::uint32_t userRecordCount(UserFile& users) {
    auto size = fileSize(users.file);
    if (!size) readError();
    std::uint64_t records = *size / UserRecordLayout::kSize;
    users.recordLimit = static_cast<std::uint32_t>(std::min<std::uint64_t>(records, UINT32_MAX));
    return users.recordLimit;
}

void rewindUserFile(UserFile& users) {
    users.recordNumber = 0;
    users.blockLength = 0;
    users.blockPosition = 0;
}

namespace {

// A pass's read took the block buffer: a read-back under way takes the
// block when the names it is to give next begin there, those of the records
// the block holds, whole or not; else its own block is gone, and its names
// are read again.
void holdNames(NameReadBack& names, std::uint32_t first, std::size_t length) {
    names.blockEnd = names.next;
    if (names.next != first || first >= names.wholeRecords) return;
    std::uint64_t touched = (length + UserRecordLayout::kSize - 1) / UserRecordLayout::kSize;
    names.blockFirst = first;
    names.blockEnd = static_cast<std::uint32_t>(std::min<std::uint64_t>(first + touched, names.wholeRecords));
    names.blockLength = length;
}

}  // namespace

std::optional<UserRecord> nextUserRecord(UserFile& users) {
    if (users.recordNumber >= users.recordLimit) return std::nullopt;
    if (users.blockPosition + UserRecordLayout::kSize > users.blockLength) {
        std::uint64_t remaining = users.recordLimit - users.recordNumber;
        std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kBlockRecords)) *
                             UserRecordLayout::kSize;
        std::uint64_t offset = static_cast<std::uint64_t>(users.recordNumber) * UserRecordLayout::kSize;
        auto got = readAt(users.file, offset, std::span(users.block).first(wanted));
        if (!got) readError();
        users.blockLength = *got;
        users.blockPosition = 0;
        holdNames(users.names, users.recordNumber, users.blockLength);
        if (users.blockLength < UserRecordLayout::kSize) return std::nullopt;
    }
    UserRecord record{std::span<const std::uint8_t>(users.block).subspan(users.blockPosition).first<UserRecordLayout::kSize>()};
    users.blockPosition += UserRecordLayout::kSize;
    ++users.recordNumber;
    return record;
}

std::int32_t lastRecordPosition(const UserFile& users) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(users.recordNumber) - 1) *
                                     static_cast<std::int64_t>(UserRecordLayout::kSize));
}

void startNameReadBack(UserFile& users, std::vector<std::uint16_t> marks) {
    auto size = fileSize(users.file);
    if (!size) readError();
    std::uint64_t whole = std::min<std::uint64_t>(*size / UserRecordLayout::kSize, marks.size());
    users.names = NameReadBack{std::move(marks), static_cast<std::uint32_t>(whole)};
    // The names take over the block buffer: a later record is read afresh.
    users.blockLength = 0;
    users.blockPosition = 0;
}

std::optional<ReadBackName> nextNameInBlock(UserFile& users) {
    NameReadBack& names = users.names;
    while (names.next < names.blockEnd) {
        std::uint32_t record = names.next++;
        if (names.marks[record] == 0) continue;
        std::size_t at = static_cast<std::size_t>(record - names.blockFirst) * UserRecordLayout::kSize;
        // Cut short since the size was taken: the name is not all there.
        if (at + UserRecordLayout::kName + IndexRecord::kNameWidth > names.blockLength) continue;
        auto name = std::span<const std::uint8_t>(users.block).subspan(at + UserRecordLayout::kName,
                                                                       IndexRecord::kNameWidth);
        const void* nul = std::memchr(name.data(), 0, name.size());
        std::size_t length = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - name.data())
                                 : name.size();
        return ReadBackName{record, names.marks[record], name.first(length)};
    }
    return std::nullopt;
}

std::optional<ReadBackName> nextUserName(UserFile& users) {
    NameReadBack& names = users.names;
    for (;;) {
        if (auto name = nextNameInBlock(users)) return name;
        std::uint32_t first = names.next;
        while (first < names.wholeRecords && names.marks[first] == 0) ++first;
        if (first >= names.wholeRecords) {
            names.next = names.blockEnd = names.wholeRecords;
            return std::nullopt;
        }
        std::uint32_t last = first;
        std::uint32_t end = static_cast<std::uint32_t>(std::min<std::uint64_t>(
            std::uint64_t{first} + kBlockRecords, names.wholeRecords));
        for (std::uint32_t record = first + 1; record < end; ++record)
            if (names.marks[record] != 0) last = record;
        std::size_t wantedBytes = static_cast<std::size_t>(last - first) * UserRecordLayout::kSize +
                                  UserRecordLayout::kName + IndexRecord::kNameWidth;
        auto got = readAt(users.file, std::uint64_t{first} * UserRecordLayout::kSize,
                          std::span(users.block).first(wantedBytes));
        if (!got) readError();
        // A pass's block in the buffer is gone: its next record is read afresh.
        users.blockLength = 0;
        users.blockPosition = 0;
        names.blockFirst = first;
        names.next = first;
        names.blockEnd = last + 1;
        names.blockLength = *got;
    }
}

void closeUserFile(UserFile& users) { closeFile(users.file); }

}  // namespace brennik
