// SPDX-License-Identifier: MIT
// The words for a failure's cause. A SysOp reads them in a log or the journal
// whatever locale the event runs in, so the C library's locale-free text is
// taken, and the program's own reasons are spelled here, in one place.

#include "platform/error_text.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace brennik {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 13> kOwnReasons = {{
    {kNotARegularFile, "not a regular file"},
    {kLinkOfAnotherAccount, "a symbolic link of another account"},
    {kStalledReader, "its reader takes nothing"},
    {kSlowReader, "its reader takes too long"},
    {kUntrustedControlFile, "the control file may be changed by another account"},
    {kPlaceNotConfined, "the run cannot be confined to this place"},
    {kIsTheUserFile, "it is the run's user file"},
    {kIsTheControlFile, "it is the run's control file"},
    {kIsTheHistory, "it is the board's history"},
    {kIsAnIndexFile, "it is one of the run's index files"},
    {kIsAnotherOutput, "it is another file the run writes"},
    {kIsATemplate, "it is one of the run's templates"},
    {kChangeableByOthers, "another account may change it"},
}};

}  // namespace

std::string errorText(int error) {
    if (error == 0) return "";
    auto own = std::find_if(kOwnReasons.begin(), kOwnReasons.end(), [&](const auto& r) { return r.first == error; });
    if (own != kOwnReasons.end()) return std::string(own->second);
    const char* text = ::strerrordesc_np(error);
    return text != nullptr ? text : "error " + std::to_string(error);
}

std::string lastErrorText() { return errorText(errno); }

}  // namespace brennik
