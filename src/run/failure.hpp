#pragma once

#include <string>

namespace brennik {

// A fault that ends the run: thrown where it is found, caught only by main,
// which prints the message on standard output and exits with the status.
struct Failure {
    int status = 1;
    std::string message;
};

}  // namespace brennik
