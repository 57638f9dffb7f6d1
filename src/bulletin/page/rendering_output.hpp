// SPDX-License-Identifier: MIT
#pragma once

// The one output of every rendering: the viewer's of a bulletin file, for
// the terminal or as a web page, and the run's own page. What a file may
// claim (a repeat code draws 255 characters from 3 bytes) is drawn as it
// goes, so a rendering of a file is bounded instead: one that would pass the
// bounds stops there. The run's page of its own rankings is not bounded.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/buffered_writer.hpp"

namespace brennik::page {

// The most a rendering of a file may write: far above any bulletin (64,000
// rows of ANSI are under 10 MB and 64,008 lines).
inline constexpr std::uint64_t kMostBytes = 64u << 20;
inline constexpr std::uint64_t kMostLines = 100'000;

// Where a rendering goes: handed to a writer (a file being replaced, whose
// writer bounds the time a FIFO, device or socket may take), written to a
// descriptor in blocks as it grows, or kept whole in text without either.
struct RenderingOutput {
    BufferedWriter* writer = nullptr;
    int fd = -1;
    bool bounded = true;      // by kMostBytes and kMostLines
    std::string text;
    std::uint64_t bytes = 0, lines = 0;
    bool overflowed = false;  // the bounds were reached: the rendering stopped
    bool failed = false;      // a write failed (a writer keeps its cause)
    std::string whyFailed;    // the system's reason, for the descriptor
};

// Adds text; false once the bounds are passed or a write has failed.
bool put(RenderingOutput& out, std::string_view text);

// Writes what is left in the buffer to the descriptor; false when any write
// failed. A descriptor that does not block (a FIFO) is waited on as the run
// waits on one.
bool flushRendering(RenderingOutput& out);

}  // namespace brennik::page
