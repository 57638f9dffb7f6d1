// SPDX-License-Identifier: MIT
// make bench's marker of the moment a program's own code begins: preloaded
// into brennik for the phase profile, its constructor runs once the loader
// has mapped and relocated every library, just before main, and writes one
// byte on standard error, where the bench reads brennik's console as it
// comes. What lies before it is exec and loading.

#include <unistd.h>

namespace {

__attribute__((constructor)) void markMain() {
    const char mark = '\x01';
    (void)!::write(2, &mark, 1);
}

}  // namespace
