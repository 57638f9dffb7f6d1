// SPDX-License-Identifier: MIT
// The output of the renderings: counted as it grows, handed on in large
// blocks, and stopped for good at the bounds.

#include "bulletin/page/rendering_output.hpp"

#include <algorithm>
#include <span>

#include "platform/named_file.hpp"

namespace brennik::page {

namespace {

constexpr std::size_t kFlushAt = 1u << 16;

}  // namespace

bool put(RenderingOutput& out, std::string_view text) {
    if (out.overflowed || out.failed) return false;
    out.lines += static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    out.bytes += text.size();
    if (out.bounded && (out.bytes > kMostBytes || out.lines > kMostLines)) {
        out.overflowed = true;
        return false;
    }
    if (out.writer != nullptr) {
        // The writer collects the pieces itself.
        out.failed = !append(*out.writer, text);
        return !out.failed;
    }
    out.text += text;
    if (out.fd >= 0 && out.text.size() >= kFlushAt) return flushRendering(out);
    return true;
}

bool flushRendering(RenderingOutput& out) {
    if (out.fd < 0 || out.failed) return !out.failed;
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(out.text.data()), out.text.size());
    if (!writeAllTelling(out.fd, bytes, out.whyFailed)) {
        out.failed = true;
        return false;
    }
    out.text.clear();
    return true;
}

}  // namespace brennik::page
