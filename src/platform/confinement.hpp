// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string>

#include "platform/file.hpp"
#include "platform/path_resolver.hpp"

namespace brennik {

// The run confines itself, so that even a run taken over through a fault in
// one of its parsers could start no program, open no connection, read no
// secret and write nothing outside its board and its bulletins. Where the
// kernel offers none of it, the run goes on as it would have, and says nothing.

// First, before any outside input is read: no new privileges, and a filter
// that refuses (EPERM) starting programs, sockets, tracing and other
// processes' memory, mounts and namespaces, modules, kexec, bpf, perf events,
// userfaultfd, keyrings and io_uring. Every other system call stays allowed,
// so that a new C library cannot break the run.
void installSystemCallFilter();

// Once the places are known, before the first index file: from here on the
// file system is the board directory (its files read, its index files made,
// written and removed, its entries listed) and, for each destination, its
// directory (files made, written, linked, renamed and removed, entries
// listed) or, for a device or FIFO, the file itself, written only. Rights the
// running kernel's Landlock does not know are left out.
void confineFileAccess(const File& board, std::span<const Place* const> destinations);

// Once every file the run writes is open (the index files, the bulletins'
// new files): nothing can be opened for writing any more; the descriptors
// open stay writable, and links, renames and removals stay allowed.
void forbidNewWrites();

// One line on what this build and this kernel give: "confined: Landlock ABI
// 7, seccomp", or "unconfined: ..." with the reason, or a mix of the two.
std::string confinementReport();

}  // namespace brennik
