// SPDX-License-Identifier: MIT
// The bounded output of the renderings: counted as it grows, handed to its
// descriptor in large blocks, and stopped for good at the bounds.

#include "view/view_output.hpp"

#include <algorithm>
#include <span>

#include "platform/named_file.hpp"

namespace brennik::view {

namespace {

constexpr std::size_t kFlushAt = 1u << 16;

}  // namespace

bool put(ViewOutput& out, std::string_view text) {
    if (out.overflowed || out.failed) return false;
    out.lines += static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    out.bytes += text.size();
    if (out.bytes > kMostBytes || out.lines > kMostLines) {
        out.overflowed = true;
        return false;
    }
    out.text += text;
    if (out.fd >= 0 && out.text.size() >= kFlushAt) return flushView(out);
    return true;
}

bool flushView(ViewOutput& out) {
    if (out.fd < 0 || out.failed) return !out.failed;
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(out.text.data()), out.text.size());
    if (!writeAllTelling(out.fd, bytes, out.whyFailed)) {
        out.failed = true;
        return false;
    }
    out.text.clear();
    return true;
}

}  // namespace brennik::view
