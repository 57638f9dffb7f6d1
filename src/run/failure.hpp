#pragma once

#include <string>
#include <string_view>

namespace brennik {

// A fault that ends the run: thrown where it is found, caught only by main,
// which prints the message on standard output and exits with status 1.
struct Failure {
    std::string message;
};

// "lead name.\n": the one form of every message about a file.
inline std::string fileMessage(std::string_view lead, std::string_view name) {
    std::string message(lead);
    message += ' ';
    message += name;
    message += ".\n";
    return message;
}

}  // namespace brennik
