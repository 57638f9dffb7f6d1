// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "core/control_bytes.hpp"

namespace brennik {

// A fault that ends the run: thrown where it is found, caught only by main,
// which prints the message on standard output and exits with status 1. Where
// the fault has a known cause (the system's error, or a rule of the program),
// the console also says why, naming the file the message names.
struct Failure {
    std::string message;
    std::string name;   // the file the cause is about
    std::string cause;  // why, in words; empty where no cause is known

    Failure(std::string text) : message(std::move(text)) {}
    Failure(std::string text, std::string file, std::string why)
        : message(std::move(text)), name(std::move(file)), cause(std::move(why)) {}
};

// What a message about a file says before the file's name. The case and the
// words differ between them (failure, error, Error), as callers' batch files
// and the SysOp know them.
enum class FileLead { OpenFailure, OpenError, ReadError, WriteError, ControlFile };

inline constexpr std::array<std::string_view, 5> kFileLeads = {
    "Open failure on", "Open error on", "Read Error on", "Write Error on", "Error Opening Control File -"};

// "lead name.\n": the one form of every message about a file. A name from
// outside (a control file's PATH) reaches the SysOp's terminal filtered.
inline std::string fileMessage(FileLead lead, std::string_view name) {
    std::string message(kFileLeads[static_cast<std::size_t>(lead)]);
    message += ' ';
    message += withoutControl(name);
    message += ".\n";
    return message;
}

// A fault about a file, with its cause in words (empty: none known).
inline Failure fileFailure(FileLead lead, std::string_view name, std::string cause) {
    return Failure{fileMessage(lead, name), std::string(name), std::move(cause)};
}

}  // namespace brennik
