// SPDX-License-Identifier: MIT
// The floor of a run: only the I/O that ranking a board must do, as the
// design lays it out, in plain C. Three sequential reads of USER.DAT in large
// blocks, the three counts decoded, one 1,024-byte positioned read of each
// candidate's record, the 40-byte index records written through a buffer,
// and the index files removed. It takes the same candidates as brennik with
// default settings, but does no sort and renders no bulletins: it writes
// three files of the bulletins' sizes in one write each, each synced before
// its rename and its directory synced after. What brennik spends beyond this
// is its own overhead, less what it saves on the I/O.
//
// With --names it does brennik's own I/O instead: each pass's candidates
// named from the next pass's blocks, and the last pass's names read back in
// file order, one read for the candidates of each block of 64 records, from
// the first one's record to the last one's name (the 35 bytes the index
// keeps); the file's size taken once per pass, and the directory synced once
// after the three renames. Against that, brennik's time above it
// is all its own.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct Candidate {
    std::uint32_t key;
    std::int32_t position;
};

std::uint32_t field(const std::uint8_t* record, int category) {
    if (category == 0) return std::uint32_t(record[136] | (record[137] << 8));
    const std::uint8_t* p = record + (category == 1 ? 164 : 160);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

// About the sizes of the three bulletins of 20 rows.
constexpr std::size_t kBulletinSizes[3] = {2158, 3716, 2359};

bool syncHere() {
    int dir = ::open(".", O_RDONLY | O_DIRECTORY);
    bool synced = dir >= 0 && ::fsync(dir) == 0;
    ::close(dir);
    return synced;
}

bool publish(const char* name, std::size_t size, bool syncDirectory) {
    std::vector<std::uint8_t> bytes(size, ' ');
    int fd = ::open(".floor.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), size) != ssize_t(size)) return false;
    if (::fdatasync(fd) != 0) return false;
    ::close(fd);
    if (::rename(".floor.tmp", name) != 0) return false;
    return !syncDirectory || syncHere();
}

// An index record into a buffer that is written out whenever it is full.
struct IndexOutput {
    int fd = -1;
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(65536);
    std::size_t used = 0;
};

bool addRecord(IndexOutput& index, std::uint32_t key, const std::uint8_t* name) {
    if (index.used + 40 > index.out.size()) {
        if (::write(index.fd, index.out.data(), index.used) != ssize_t(index.used)) return false;
        index.used = 0;
    }
    std::uint8_t* entry = index.out.data() + index.used;
    for (int b = 0; b < 4; ++b) entry[b] = std::uint8_t(key >> (8 * b));
    std::memset(entry + 4, ' ', 35);
    entry[39] = 0;
    for (std::size_t c = 0; c < 35 && name[c] != 0; ++c) entry[4 + c] = name[c];
    index.used += 40;
    return true;
}

bool closeIndex(IndexOutput& index) {
    bool written = index.used == 0 || ::write(index.fd, index.out.data(), index.used) == ssize_t(index.used);
    ::close(index.fd);
    index = IndexOutput{};
    return written;
}

int main(int argc, char* argv[]) {
    bool names = argc > 1 && std::strcmp(argv[1], "--names") == 0;
    const std::size_t readBack = names ? 35 : 1024;
    int users = ::open("USER.DAT", O_RDONLY);
    if (users < 0) return 1;
    struct stat info {};
    if (::fstat(users, &info) != 0) return 1;
    std::size_t records = static_cast<std::size_t>(info.st_size) / 1024;
    std::vector<std::uint8_t> block(64 * 1024), record(1024);
    std::vector<Candidate> table(records);
    const char* indexNames[3] = {"CALLS.QDX", "DNLDS.QDX", "UPLDS.QDX"};
    // --names: the pass before's candidates, named from this pass's blocks.
    std::vector<Candidate> earlier;
    std::size_t earlierNext = 0;
    IndexOutput earlierIndex;

    for (int category = 0; category < 3; ++category) {
        std::size_t count = 0;
        for (std::size_t first = 0; first < records; first += block.size() / 1024) {
            ssize_t got = ::pread(users, block.data(), block.size(), off_t(first) * 1024);
            if (got <= 0) break;
            for (; earlierNext < earlier.size(); ++earlierNext) {
                std::size_t at = std::size_t(earlier[earlierNext].position) / 1024 - first;
                if (at * 1024 + 35 > std::size_t(got)) break;
                if (!addRecord(earlierIndex, earlier[earlierNext].key, block.data() + at * 1024)) return 1;
            }
            for (std::size_t i = 0; i + 1024 <= std::size_t(got); i += 1024) {
                const std::uint8_t* user = block.data() + i;
                bool sysop = first == 0 && i == 0;
                bool barred = (user[147] & 0x10) || (user[158] & 0x03);
                if (sysop || user[138] < 0x50 || (user[138] & 0xE0) == 0xE0 || barred) continue;
                std::uint32_t value = field(user, category);
                bool counts = category == 0 ? value != 0 : std::int32_t(value) > 0;
                if (counts) table[count++] = {value, std::int32_t(first * 1024 + i)};
            }
        }
        if (earlierIndex.fd >= 0 && !closeIndex(earlierIndex)) return 1;
        IndexOutput index;
        index.fd = ::open(indexNames[category], O_RDWR | O_CREAT | O_TRUNC, 0666);
        if (index.fd < 0) return 1;
        // A record the BBS cut off meanwhile is left out: the size now tells.
        if (names && ::fstat(users, &info) != 0) return 1;
        if (names && category < 2) {
            // Named with the next pass's read.
            earlier.clear();
            for (std::size_t slot = 0; slot < count; ++slot)
                if (table[slot].position + 1024 <= info.st_size) earlier.push_back(table[slot]);
            earlierNext = 0;
            earlierIndex = std::move(index);
            continue;
        }
        // --names: the block read last, from the record of blockFirst on.
        std::size_t blockFirst = 0, blockBytes = 0;
        for (std::size_t slot = 0; slot < count; ++slot) {
            if (names && table[slot].position + 1024 > info.st_size) continue;
            std::size_t at = std::size_t(table[slot].position) / 1024;
            if (names) {
                // The candidates are in file order: a block's last is the
                // last one within 64 records of its first.
                if (blockBytes == 0 || at >= blockFirst + 64) {
                    std::size_t last = slot;
                    while (last + 1 < count && std::size_t(table[last + 1].position) / 1024 < at + 64 &&
                           table[last + 1].position + 1024 <= info.st_size)
                        ++last;
                    blockFirst = at;
                    blockBytes = (std::size_t(table[last].position) / 1024 - at) * 1024 + readBack;
                    if (::pread(users, block.data(), blockBytes, off_t(at) * 1024) != ssize_t(blockBytes)) return 1;
                }
                std::memcpy(record.data(), block.data() + (at - blockFirst) * 1024, readBack);
            } else if (::pread(users, record.data(), readBack, table[slot].position) != ssize_t(readBack)) {
                return 1;
            }
            if (!addRecord(index, table[slot].key, record.data())) return 1;
        }
        if (!closeIndex(index)) return 1;
    }
    const char* bulletins[3] = {"FLOOR.ASC", "FLOOR.ANS", "FLOOR.BBS"};
    for (int i = 0; i < 3; ++i)
        if (!publish(bulletins[i], kBulletinSizes[i], !names)) return 1;
    if (names && !syncHere()) return 1;
    for (const char* name : indexNames) ::unlink(name);
    return 0;
}
