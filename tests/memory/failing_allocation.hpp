// SPDX-License-Identifier: MIT
#pragma once

// Memory that runs out at a chosen allocation: the memory tests' binary has
// an operator new of its own, which counts the blocks held and can be told to
// fail the nth allocation from now with std::bad_alloc, as a full memory
// would. What the programs make in memory must then fail whole: the
// bad_alloc passed on to the program's end, nothing held that was taken on
// the way.

#include <functional>
#include <string>
#include <vector>

namespace brennik::test {

// What a sweep found: how many runs the failures ended, and each fault.
struct AllocationSweep {
    long failedRuns = 0;
    std::vector<std::string> faults;
};

// Runs the job twice with memory enough, then once with each of its
// allocations failing in turn, from the first, until a run needs none
// beyond it. Each run that failed must have thrown std::bad_alloc out of the
// job, and hold no more blocks after it than before; every allocation that
// a run with memory enough makes must fail it. The job makes its own inputs
// anew each time, and gtest's checks are made afterwards, never while an
// allocation may fail.
AllocationSweep failEachAllocation(const std::function<void()>& job);

}  // namespace brennik::test
