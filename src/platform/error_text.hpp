// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace brennik {

// Why a file could not be used, as the platform reports it: the system's
// error numbers (all positive), and the program's own reasons beside them.
inline constexpr int kNotARegularFile = -1;
inline constexpr int kLinkOfAnotherAccount = -2;
inline constexpr int kStalledReader = -3;  // a FIFO or device that takes nothing
inline constexpr int kSlowReader = -4;     // one that takes its bytes past the time it is given in all
inline constexpr int kUntrustedControlFile = -5;  // a place outside the board, named by such a file
inline constexpr int kPlaceNotConfined = -6;      // Landlock would not take a rule for the place
// An output of the run that would land on another file of the run.
inline constexpr int kIsTheUserFile = -7;
inline constexpr int kIsTheControlFile = -8;
inline constexpr int kIsTheHistory = -9;
inline constexpr int kIsAnIndexFile = -10;
inline constexpr int kIsAnotherOutput = -11;
inline constexpr int kIsATemplate = -13;
inline constexpr int kChangeableByOthers = -12;   // a file the run must trust, which another account may change

// The cause of an error number in words: the system's own text as the C
// locale has it ("No space left on device"), whatever locale the run is in,
// or the program's own reason. Empty for 0, where nothing was reported.
std::string errorText(int error);

// The cause of the call that failed last in this thread (errno).
std::string lastErrorText();

}  // namespace brennik
