// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

#include <span>
#include <string>
#include <vector>

#include "platform/buffered_writer.hpp"
#include "platform/file.hpp"
#include "platform/path_resolver.hpp"

namespace brennik {

// A file that replaces another only once it is complete and on disk. It is
// written as an unnamed file in its target's directory (or, where the file
// system has no unnamed files, under a short temporary name), given a name
// only to be renamed over the target, and the directory is synced after
// (once for all the files a run replaces there).
// A replacement dropped uncommitted leaves nothing behind and the old file as
// it was. A device, FIFO or socket in the target's place is not replaced but
// written into directly.
struct ReplacementFile {
    File directory;             // the target's directory
    File listing;               // the same, open for listing and syncing
    std::string targetName;     // the entry that gets the new content
    std::string temporaryName;  // while the new content has a temporary name
    bool unnamed = false;       // written as an unnamed file
    bool inPlace = false;       // a device, FIFO or socket written into directly
    bool replacing = false;     // a regular file stands under the name
    bool keeping = false;       // and the new one gets its permissions
    bool ownerOnly = false;     // a new file is made for its owner alone (0600), whatever the umask
    struct stat old {};         // that file, when replacing
    std::vector<char> oldAcl;   // its access ACL, when it has one
    int error = 0;              // why the replacement failed (errno)
    File file;
    BufferedWriter writer;

    ReplacementFile() = default;
    ReplacementFile(ReplacementFile&&) = delete;
    ~ReplacementFile();
};

// Starts the replacement of the entry at a place (a symbolic link there is
// the resolver's to follow; one that is left is replaced itself). False, with
// nothing created, when the entry is a directory, a regular file the running
// user may not write or that no one may write (mode without write bits), a
// device or FIFO that cannot be opened without waiting, or when no file can be
// created; error then holds the cause. Temporary bulletins that a killed run
// left in the directory (the program's own names, the running user's,
// untouched for ten minutes) are removed first.
bool openReplacement(ReplacementFile& replacement, const Place& place);

// Writes out the buffer, gives the new file what the old one had where it
// differs (mode, group, owner where the running user may set it, access ACL)
// when the old one's owner is root, the running user or the directory's
// owner (anyone else's is replaced by a file as a new one is made: the
// running user's, with what the umask or the directory's default ACL gives),
// syncs the data and renames the file over its target. False when any of
// that failed, with the cause in error; then nothing temporary is left and
// the old file stays. The directory is synced by syncDirectories.
bool commitReplacement(ReplacementFile& replacement);

// Gives a replacement up before it is committed: its new file is closed and
// left without a name, and the old file stays as it was.
void abandonReplacement(ReplacementFile& replacement);

// Syncs the directories of committed replacements, each directory once however
// many of them it holds, so that their renames last. Best effort: the new files
// are in place by then.
void syncDirectories(std::span<const ReplacementFile* const> committed);

}  // namespace brennik
