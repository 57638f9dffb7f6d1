// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file.hpp"

namespace brennik {

// Where a name leads: the directory its entry lies in, held open, and the
// entry's name there. Everything the run does to the entry (open, create,
// link, rename, remove) is done relative to that directory, so no part of the
// path can be swapped between the resolution and the use.
struct Place {
    File directory;     // an O_PATH descriptor of the entry's directory
    std::string name;   // the entry, in the case found on disk; as written when missing
    bool found = false; // an entry of that name stood there when it was resolved
};

// What the last part of a path is for, which says how a symbolic link there
// is met. A file the run reads follows a link of the running user or root and
// refuses anyone else's; a file it replaces follows the same and takes anyone
// else's link itself as the name to replace; a file it creates afresh never
// follows a link at all.
enum class LastPart { Read, Replace, CreateFresh };

// The directory the run was started in, which every relative name is taken
// from as it is (it is never resolved itself).
File openStartDirectory();

// Resolves a path one part at a time from directory descriptors, as DOS finds
// names: each part is matched without regard to case, and where several
// entries match, those owned by the running user, by root or by the
// directory's owner come first, then the exact name, then byte order. A
// symbolic link is followed only when the running user or root owns it; a
// link of anyone else as a directory part, a missing or non-directory part,
// or more than 40 links give nothing, and so does another account's link as the
// last part of a file to read; errno then holds the cause (a link of another
// account as kLinkOfAnotherAccount). A missing last part gives its place, for
// a file that is still to be made.
std::optional<Place> resolvePlace(const File& start, std::string_view path, LastPart last);

// Whether the directory a place lies in is the given directory or one below
// it, as the file system stands now: by the directories themselves, whatever
// path or link led there.
bool liesWithin(const Place& place, const File& directory);

// Whether two places are the same entry: the same name in the same
// directory, as the file system stands now.
bool samePlace(const Place& a, const Place& b);

}  // namespace brennik
