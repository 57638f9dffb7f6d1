// SPDX-License-Identifier: MIT
#pragma once

#include "platform/replacement_file.hpp"

namespace brennik {

// Whether a replacement keeps the old file's permissions: its owner is root,
// the running user or the directory's owner. Anyone else may have planted the
// name in a directory others may write (a sticky one), to own the bulletin
// that follows.
bool keepsPermissionsOf(const ReplacementFile& replacement);

// Reads the old file's access ACL into the replacement when it begins, through
// its entry in /proc: the run may write the bulletin's directory without being
// allowed to open its files for reading. False when it cannot be read; empty
// when it has none or the file system has no ACLs.
bool readOldAcl(ReplacementFile& replacement);

// Gives the new file the old one's owner (where the running user may set it:
// root any, anyone else a group of their own), access ACL and mode, each only
// where it differs. False, with errno, when a step that is needed fails.
bool keepPermissions(const ReplacementFile& replacement);

}  // namespace brennik
