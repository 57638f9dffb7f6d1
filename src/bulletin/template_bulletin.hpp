// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/bulletin_file.hpp"
#include "bulletin/template_art.hpp"
#include "core/calendar.hpp"
#include "core/failure.hpp"
#include "core/period.hpp"
#include "core/run_settings.hpp"
#include "platform/file.hpp"
#include "platform/path_resolver.hpp"
#include "ranking/index_file.hpp"

namespace brennik {

// A bulletin drawn from the SysOp's own art: the template's bytes as they
// stand, each field replaced by exactly its columns.

// A ranked user as a field shows it: the count and the name as the index
// file holds them.
struct TemplateEntry {
    std::uint32_t count = 0;
    std::string name;
};

// What the fields are filled from.
struct TemplateValues {
    std::array<std::vector<TemplateEntry>, 3> ranked;  // by Category, best first
    std::string_view title;                            // code page 437
    Day today = 0;                                     // the run's local date
    Period period;
    std::optional<Day> from;  // for a period: the day counted from
};

// The filled template. A name (N) or the title is cut to its field and padded
// with blanks on the right; a count (V) is padded on the left, downloads and
// uploads with "K" behind, as the bulletins show them, and a count wider than
// its field is shown as "*"s; DATE and FROM are "YYYY-MM-DD", FROM blanks
// without a period; PERIOD is "ALL", "MONTH", "WEEK" or "DAYS n", as the JSON
// file words it. A rank without a user is blanks. Control bytes in a name
// or the title are "?", so that no caller puts codes into the SysOp's art.
std::string renderTemplate(std::span<const std::uint8_t> art, ArtKind kind, const TemplateValues& values);

// The ranked users the fields can show: of each category as many as the run
// lists, 99 at most, read from the index files as the bulletins read them.
// Throws "Read Error on %s." when an index file cannot be read.
std::array<std::vector<TemplateEntry>, 3> templateRankings(const IndexFiles& indexFiles, unsigned listLength);

// A template can hold this many bytes at most.
inline constexpr std::size_t kLargestTemplate = 64 * 1024;

// Reads a template of the run, found as its row says: as the control file
// is (without regard to case, through no link but the running user's or
// root's), a regular file, opened without waiting, of 64 KiB at most, read
// whole into the row before the run is confined. A control file that
// another account could change may name a template inside the board
// directory only. Otherwise the row keeps the failure to tell at its
// bulletin's turn: "Open failure on %s." (the template missing, not a
// regular file, behind another account's link, or outside the board), "Read
// Error on %s." (unreadable, or too large).
void readTemplate(RunFile& art, const File& board, bool trustedControlFile);

// A template bulletin's turn: the filled template written into its open file
// and put in place of the old one. False, with the failure to tell, when it
// could not be made: the template's own, "Open error on %s." or "Write Error
// on %s.".
bool writeTemplateBulletin(const RunFile& art, const TemplateValues& values, RunFile& out);

}  // namespace brennik
