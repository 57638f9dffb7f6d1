#pragma once

#include <string>
#include <string_view>

#include "platform/buffered_writer.hpp"
#include "platform/file.hpp"

namespace brennik {

// A file that replaces another only once it is complete and on disk. It is
// written as an unnamed file in its target's directory (or, where the file
// system has no unnamed files, under a short temporary name), given a name
// only to be renamed over the target, and the directory is synced after.
// A replacement dropped uncommitted leaves nothing behind and the old file as
// it was. A device, FIFO or socket in the target's place is not replaced but
// written into directly.
struct ReplacementFile {
    std::string targetPath;     // the name that gets the new content
    std::string directory;      // the target's directory, "" for the current one
    std::string temporaryPath;  // while a temporary name exists
    bool unnamed = false;       // written as an unnamed file
    bool inPlace = false;       // a device, FIFO or socket written into directly
    File file;
    BufferedWriter writer;

    ReplacementFile() = default;
    ReplacementFile(ReplacementFile&&) = delete;
    ~ReplacementFile();
};

// Starts the replacement of path. A symbolic link is followed only when it
// belongs to the running user or to root; any other link is itself replaced.
// The new file takes the permissions of the regular file it replaces (and its
// owner, for a privileged run), or 0666 less the umask. False, with nothing
// created, when the target is a directory, a regular file the running user may
// not write or that no one may write (mode without write bits), a device or
// FIFO that cannot be opened without waiting, or when no file can be created.
bool openReplacement(ReplacementFile& replacement, std::string_view path);

// Writes out the buffer, syncs the data, renames the file over its target and
// syncs the directory. False when any of it failed; nothing temporary is left.
bool commitReplacement(ReplacementFile& replacement);

// The same with the unnamed file left out, as on file systems without it.
bool openNamedReplacement(ReplacementFile& replacement, std::string_view path);

}  // namespace brennik
