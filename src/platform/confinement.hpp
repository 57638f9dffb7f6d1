// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/file.hpp"
#include "platform/path_resolver.hpp"

namespace brennik {

// The run confines itself, so that even a run taken over through a fault in
// one of its parsers could start no program, open no connection, signal no
// other process, read no secret, write nothing outside its board and its
// bulletins and change nothing of the host. Where the kernel or the service
// manager offers none of it, the run goes on as it would have, and says
// nothing; where the kernel offers Landlock and it cannot be applied, the run
// does not go on at all.

// First, before any outside input is read: no new privileges, and a filter
// that refuses (EPERM) starting programs, sockets, tracing and other
// processes' memory and files, signals to any process but the run itself,
// setting a file's mode, owner, extended attributes or times by its path (the
// run sets them only on its own descriptors), typing into a terminal, mounts
// and namespaces, modules, kexec, reboot, the kernel log, I/O ports, the
// clocks and the host's names, swap, accounting, quotas, bpf, perf events,
// userfaultfd, keyrings and io_uring. Every other system call stays allowed,
// so that a new C library cannot break the run.
void installSystemCallFilter();

// What confining the file system gave.
struct FileConfinement {
    // The kernel offers Landlock and the run could not be confined: it must
    // not go on. error holds why.
    bool failed = false;
    int error = 0;
    // By destination: no rule could be made for it, so nothing may be
    // written there.
    std::vector<bool> refused;
};

// Once the places are known, before the first index file: from here on the
// file system is the board directory (its files read, its index files made,
// written and removed, its entries listed) and, for each destination, its
// directory (files made, written, linked, renamed and removed, entries
// listed) or, for a device or FIFO, the file itself, written only. Signals to
// processes outside the run and abstract sockets are refused too. Every right
// the running kernel's Landlock knows is handled, up to the newest ABI this
// program knows.
FileConfinement confineFileAccess(const File& board, std::span<const Place* const> destinations);

// Once every file the run writes is open (the index files, the bulletins'
// new files): no file can be opened for reading or writing any more (a
// directory still can, for its sync); the descriptors open stay as they are,
// and links, renames and removals stay allowed. False when the kernel offers Landlock and the layer could not be
// applied, with the cause in errno.
bool forbidNewOpens();

// Then: of the capabilities the run holds (a run of root holds them all),
// only those that its last steps need stay: CAP_CHOWN and CAP_FOWNER, to give
// a replaced bulletin its old owner, group, ACL and mode, and
// CAP_DAC_OVERRIDE, to link and rename bulletins in directories of other
// accounts and remove the index files from a board that is not root's. The
// rest leave the effective, permitted and bounding sets, and nothing stays
// inheritable or ambient. False
// when that failed for a reason other than the host's refusal, with the
// cause in errno.
bool dropCapabilities();

// One line on what this build and this kernel give: "confined: Landlock ABI
// 6 of 7, seccomp" (the ABI the run uses, of the kernel's), or "unconfined:
// ..." with the reason, or a mix of the two.
std::string confinementReport();

}  // namespace brennik
