// SPDX-License-Identifier: MIT
#pragma once

// The one bounded output of every rendering. What a file may claim (a repeat
// code draws 255 characters from 3 bytes) is drawn as it goes, so the output
// is bounded instead: a rendering that would pass the bounds stops there.

#include <cstdint>
#include <string>
#include <string_view>

namespace brennik::view {

// The most a rendering may write: far above any bulletin (64,000 rows of ANSI
// are under 10 MB and 64,008 lines).
inline constexpr std::uint64_t kMostBytes = 64u << 20;
inline constexpr std::uint64_t kMostLines = 100'000;

// Where a rendering goes: written to the descriptor in blocks as it grows, or
// kept whole in text without one.
struct ViewOutput {
    int fd = -1;
    std::string text;
    std::uint64_t bytes = 0, lines = 0;
    bool overflowed = false;  // the bounds were reached: the rendering stopped
    bool failed = false;      // a write to the descriptor failed
    std::string whyFailed;    // the system's reason, then
};

// Adds text; false once the bounds are passed or a write has failed.
bool put(ViewOutput& out, std::string_view text);

// Writes what is left in the buffer; false when any write failed. A
// descriptor that does not block (a FIFO) is waited on as the run waits on
// one.
bool flushView(ViewOutput& out);

}  // namespace brennik::view
