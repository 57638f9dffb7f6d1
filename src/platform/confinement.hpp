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
    // By directory: no rule could be made for it, so nothing may be named
    // there.
    std::vector<bool> refused;
};

// A layer of Landlock: from here on the run opens no file and no directory,
// for reading or writing, anywhere (what it reads and writes it holds open
// already), makes no directory, link, device or FIFO, and only names, renames
// and removes regular files in the directories given and below them. TCP,
// signals to processes outside the run and abstract sockets are refused too.
// Every right the running kernel's Landlock knows is handled, up to the
// newest ABI this program knows. A later layer can only take more away. The
// first directories, as many as required, cannot be given up: a rule that
// fails for one of them fails the layer.
FileConfinement confineToDirectories(std::span<const File* const> directories, std::size_t required);

// Right after the first layer, before the first record is read: of the
// capabilities the run holds (a run of root holds them all), only those that
// its last steps need stay: CAP_CHOWN and CAP_FOWNER, to give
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
