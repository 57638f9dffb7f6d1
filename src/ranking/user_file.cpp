// SPDX-License-Identifier: MIT
// Every access to USER.DAT. The BBS owns the file and may be writing it while
// we read, so no lock is taken and every read sees the file as it is at that
// moment: a record that is not whole yet ends a pass like the end of the file.
// A candidate's name is read back as the few bytes the index keeps, not the
// whole record: the read-back is most of a run's system calls.

#include "ranking/user_file.hpp"

#include <algorithm>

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

void startNameReadBack(UserFile& users) {
    auto size = fileSize(users.file);
    if (!size) readError();
    users.sizeForNames = *size;
}

std::optional<std::span<const std::uint8_t>> readUserNameAt(UserFile& users, std::int32_t position) {
    auto at = static_cast<std::uint64_t>(position);
    if (at + UserRecordLayout::kSize > users.sizeForNames) return std::nullopt;
    auto got = readAt(users.file, at + UserRecordLayout::kName, users.name);
    if (!got) readError();
    // Shortened past the name since the size was taken.
    if (*got < users.name.size()) return std::nullopt;
    auto name = std::span<const std::uint8_t>(users.name);
    return name.first(static_cast<std::size_t>(std::find(name.begin(), name.end(), std::uint8_t{0}) - name.begin()));
}

void closeUserFile(UserFile& users) { closeFile(users.file); }

}  // namespace brennik
