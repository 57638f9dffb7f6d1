// SPDX-License-Identifier: MIT
// The run's own stages, confined as brennik confines itself, with a probe of
// what a run taken over could still do at each layer: read a file outside,
// make one elsewhere, start a program, open sockets, trace a process, open
// USER.DAT for writing. Each attempt is one line "what: outcome" on standard
// output; the run then publishes its bulletins as brennik would.
//
//   brennik_confinement_probe OUTSIDE_FILE OUTSIDE_DIRECTORY

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/control_file.hpp"
#include "core/failure.hpp"
#include "platform/confinement.hpp"
#include "platform/path_resolver.hpp"
#include "run/run_stages.hpp"

using namespace brennik;

namespace {

void report(const char* what, bool done) {
    std::printf("%s: %s\n", what, done ? "done" : strerrorname_np(errno));
    std::fflush(stdout);
}

void tryOpen(const char* what, const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    report(what, fd >= 0);
    if (fd >= 0) ::close(fd);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) return 2;
    const std::string outsideFile = argv[1], outsideDirectory = argv[2];
    installSystemCallFilter();
    Console console;
    openConsole(console);
    try {
        RunSettings settings;
        File board = openStartDirectory();
        UserFile users;
        openUserFile(users, board);
        ColourScheme colours = defaultColourScheme();
        readControlFile(settings, colours, board);
        BulletinPlaces places = findBulletinPlaces(settings.baseName, board);
        DirectoryLock lock = lockBoard(console, board);
        confineRun(board, places);

        tryOpen("read a file outside", outsideFile, O_RDONLY);
        tryOpen("make a file elsewhere", outsideDirectory + "/made", O_WRONLY | O_CREAT | O_EXCL);
        tryOpen("open USER.DAT for writing, first layer", "USER.DAT", O_WRONLY);
        report("open an internet socket", ::socket(AF_INET, SOCK_STREAM, 0) >= 0);
        report("open a local socket", ::socket(AF_UNIX, SOCK_STREAM, 0) >= 0);
        // A request that needs no attachment: refused by the filter, or else
        // told that the parent is not traced (ESRCH); it never stops anyone.
        errno = 0;
        ::ptrace(PTRACE_PEEKDATA, ::getppid(), nullptr, nullptr);
        report("trace a process", errno == 0);
        char* const noArguments[] = {const_cast<char*>("/bin/true"), nullptr};
        report("start a program", ::execv("/bin/true", noArguments) == 0);

        IndexFiles indexFiles = rankBoard(users, settings, console, board);
        closeUserFile(users);
        bool published = publishBulletins(settings, colours, indexFiles, places, console);
        removeIndexFiles(indexFiles);
        tryOpen("open USER.DAT for writing, second layer", "USER.DAT", O_WRONLY);
        std::printf("published: %s\n", published ? "all three" : "not all");
        return 0;
    } catch (const Failure& failure) {
        std::printf("failure: %s", failure.message.c_str());
        return 1;
    }
}
