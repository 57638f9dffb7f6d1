#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/file.hpp"
#include "ranking/candidate_table.hpp"
#include "ranking/records.hpp"
#include "ranking/user_file.hpp"
#include "run/console.hpp"
#include "run/run_settings.hpp"

namespace brennik {

// A category's index file: its ranked users, best first, open for the bulletin writers.
struct IndexFile {
    Category category = Category::Callers;
    std::string path;  // as found on disk
    File file;
    std::uint32_t entries = 0;
};

using IndexFiles = std::array<IndexFile, 3>;

// Ranks one category: reads USER.DAT, sorts the candidates by count, best first
// (equal counts keep their file order), and writes the index file with each
// candidate's name read again from USER.DAT.
IndexFile runRankingPass(Category category, CandidateTable& table, UserFile& users,
                         const RunSettings& settings, Console& console);

// Closes the three index files, then deletes them; failures are not reported.
void removeIndexFiles(IndexFiles& indexFiles);

}  // namespace brennik
