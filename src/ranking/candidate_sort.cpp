// SPDX-License-Identifier: MIT
// The candidate sort: a radix sort in place on the 32-bit count, a byte at a
// time from the highest that any count has, then each run of equal counts by
// record position.
// Counts are bounded, so this is linear where a comparison sort is n log n,
// and it needs no buffer beyond small count tables on the stack.

#include "ranking/candidate_sort.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace brennik {

namespace {

constexpr std::size_t kSmall = 24;

bool before(const RankEntry& a, const RankEntry& b) {
    std::uint32_t keyA = a.key, keyB = b.key;
    std::int32_t positionA = a.position, positionB = b.position;
    return keyA != keyB ? keyA > keyB : positionA < positionB;
}

void insertionSort(RankEntry* first, std::size_t count) {
    for (std::size_t i = 1; i < count; ++i) {
        RankEntry moving = first[i];
        std::size_t j = i;
        for (; j > 0 && before(moving, first[j - 1]); --j) first[j] = first[j - 1];
        first[j] = moving;
    }
}

// Bucket of an entry for one byte of its count: the largest counts first.
std::size_t bucketOf(const RankEntry& entry, int shift) {
    return 255u - ((entry.key >> shift) & 0xFFu);
}

void radixSort(RankEntry* first, std::size_t count, int shift) {
    if (count <= kSmall) {
        insertionSort(first, count);
        return;
    }
    std::array<std::size_t, 256> sizes{};
    for (std::size_t i = 0; i < count; ++i) ++sizes[bucketOf(first[i], shift)];
    std::array<std::size_t, 256> next{}, end{};
    for (std::size_t b = 0, at = 0; b < 256; ++b) {
        next[b] = at;
        at += sizes[b];
        end[b] = at;
    }
    // Each entry is swapped straight into its bucket.
    for (std::size_t b = 0; b < 256; ++b) {
        while (next[b] < end[b]) {
            RankEntry moving = first[next[b]];
            std::size_t home = bucketOf(moving, shift);
            while (home != b) {
                std::swap(moving, first[next[home]++]);
                home = bucketOf(moving, shift);
            }
            first[next[b]++] = moving;
        }
    }
    for (std::size_t b = 0, at = 0; b < 256; at += sizes[b], ++b) {
        if (sizes[b] < 2) continue;
        if (shift > 0) {
            radixSort(first + at, sizes[b], shift - 8);
        } else {
            // Equal counts: back into file order.
            std::sort(first + at, first + at + sizes[b], before);
        }
    }
}

}  // namespace

void sortCandidates(std::span<RankEntry> candidates) {
    if (candidates.size() < 2) return;
    // Bytes above the largest count's highest are 0 in every count: sorting
    // by them would only read the table again.
    std::uint32_t highest = 0;
    for (const RankEntry& entry : candidates) highest |= entry.key;
    int shift = 24;
    while (shift > 0 && (highest >> shift) == 0) shift -= 8;
    radixSort(candidates.data(), candidates.size(), shift);
}

}  // namespace brennik
