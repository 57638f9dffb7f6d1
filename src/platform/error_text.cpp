// SPDX-License-Identifier: MIT
// The words for a failure's cause. A SysOp reads them in a log or the journal
// whatever locale the event runs in, so the C library's locale-free text is
// taken, and the program's own reasons are spelled here, in one place.

#include "platform/error_text.hpp"

#include <cerrno>
#include <cstring>

namespace brennik {

std::string errorText(int error) {
    if (error == 0) return "";
    if (error == kNotARegularFile) return "not a regular file";
    if (error == kLinkOfAnotherAccount) return "a symbolic link of another account";
    if (error == kStalledReader) return "its reader takes nothing";
    if (error == kSlowReader) return "its reader takes too long";
    if (error == kUntrustedControlFile) return "the control file may be changed by another account";
    if (error == kPlaceNotConfined) return "the run cannot be confined to this place";
    const char* text = ::strerrordesc_np(error);
    return text != nullptr ? text : "error " + std::to_string(error);
}

std::string lastErrorText() { return errorText(errno); }

}  // namespace brennik
