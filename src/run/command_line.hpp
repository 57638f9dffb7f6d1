#pragma once

#include <span>
#include <string_view>

#include "core/console.hpp"
#include "core/run_settings.hpp"

namespace brennik {

// What the command line asks for: a run, or the usage screen.
enum class RunRequest { Run, ShowUsage };

// Applies the arguments (the program name not among them) to the settings, in
// order. Gives ShowUsage at "-?"; throws a Failure for any argument error.
RunRequest readCommandLine(std::span<const std::string_view> arguments, RunSettings& settings,
                            Console& console);

}  // namespace brennik
