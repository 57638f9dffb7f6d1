// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/period.hpp"
#include "platform/file.hpp"

namespace brennik {

// The longest bulletin title and base name the control file can set.
inline constexpr std::size_t kTitleLimit = 70;
inline constexpr std::size_t kBaseNameLimit = 79;

// A bulletin of the SysOp's own art: the template (ART), whose fields the run
// fills, and the file it is published as (OUTPUT), both as the control file
// names them, separators as "/". A control file names this many at most.
struct TemplateSetting {
    std::string art;
    std::string output;
    bool operator==(const TemplateSetting&) const = default;
};
inline constexpr std::size_t kMostTemplates = 8;

// What one run does, filled by the built-in defaults, then the command line,
// then the control file.
struct RunSettings {
    std::uint16_t listLength = 20;
    bool includeSysop = false;
    std::string controlFileName = "BRENNIK.CTL";
    std::uint8_t minimumPrivilege = 0x50;
    std::string baseName = "BULLET01";
    std::string title;
    // The control file could be changed by no one but the running user and
    // root; only then may it put bulletins outside the board directory.
    bool trustedControlFile = false;
    FileIdentity controlFile;  // the control file read, which no output may replace
    Period period;         // ALL: the lifetime totals
    std::string jsonName;  // where the rankings go as JSON too; empty: nowhere
    std::string pageName;  // where the bulletin goes as a web page too; empty: nowhere
    std::vector<TemplateSetting> templates;  // in the order the control file gives them
};

}  // namespace brennik
