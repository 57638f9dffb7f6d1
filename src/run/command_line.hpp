// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/console.hpp"
#include "core/run_settings.hpp"

namespace brennik {

// What the command line asks for: a run, or the usage screen.
enum class RunRequest { Run, ShowUsage };

// What a program of today is asked alone: "--help" or "--version".
enum class InformationRequest { Help, Version };

// The request when it is the only argument; nothing otherwise (then any
// argument starting with "--" is an invalid argument like any other).
std::optional<InformationRequest> informationRequest(std::span<const std::string_view> arguments);

// Whether the arguments ask for a run or for a check of what the run would
// read, which writes nothing.
enum class RunMode { Run, Check };

// Takes "--check" out of the arguments where it stands as an argument of its
// own (not as the value of "-U" or "-F"): the others are then read as the
// run's, so that "-F" names the control file to check, five at most. A
// second "--check" stays, an invalid argument like any other.
RunMode takeRunMode(std::vector<std::string_view>& arguments);

// Applies the arguments (the program name not among them) to the settings, in
// order. Gives ShowUsage at "-?"; throws a Failure for any argument error.
RunRequest readCommandLine(std::span<const std::string_view> arguments, RunSettings& settings,
                            Console& console);

}  // namespace brennik
