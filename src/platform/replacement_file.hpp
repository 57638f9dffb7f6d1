#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/buffered_writer.hpp"
#include "platform/file.hpp"

namespace brennik {

// A file that replaces another only once it is complete. It is written under a
// temporary name beside its target and renamed over the target by commit; a
// replacement that is dropped uncommitted removes its temporary file, and the
// file it would have replaced stays as it was.
struct ReplacementFile {
    std::string targetPath;
    std::string temporaryPath;
    File file;
    BufferedWriter writer;

    ReplacementFile() = default;
    ReplacementFile(ReplacementFile&&) = delete;
    ~ReplacementFile();
};

// Starts the replacement of path. A path that is a symbolic link is followed, so
// the link stays and its target gets the new content. The new file takes the
// permissions of the file it replaces, or 0666 less the umask for a new name.
// False when the temporary file cannot be created.
bool openReplacement(ReplacementFile& replacement, std::string_view path);

// Writes out the buffer and renames the file over its target. False when any
// write, the close or the rename failed; the temporary file is then removed.
bool commitReplacement(ReplacementFile& replacement);

}  // namespace brennik
