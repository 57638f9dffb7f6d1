// SPDX-License-Identifier: MIT
// The memory tests' operator new: every block counted, and the nth
// allocation from a moment on refused, as a full memory refuses it.

#include "memory/failing_allocation.hpp"

#include <cstdlib>
#include <new>

namespace {

long held = 0;
long made = 0;
long untilFailure = -1;  // allocations left before the one that fails; -1: none fails

}  // namespace

void* operator new(std::size_t size) {
    if (untilFailure == 0) {
        untilFailure = -1;
        throw std::bad_alloc();
    }
    if (untilFailure > 0) --untilFailure;
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    ++held;
    ++made;
    return block;
}

void* operator new[](std::size_t size) { return operator new(size); }

void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    --held;
    std::free(block);
}

void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }

namespace brennik::test {

AllocationSweep failEachAllocation(const std::function<void()>& job) {
    AllocationSweep sweep;
    // A first run with memory enough makes what the code keeps for good
    // (tables made at their first use), which no later run gives back; a
    // second counts the allocations of a run.
    job();
    const long madeBefore = made;
    job();
    const long allocations = made - madeBefore;
    for (long nth = 0;; ++nth) {
        long before = held;
        bool failed = false;
        untilFailure = nth;
        try {
            job();
        } catch (const std::bad_alloc&) {
            failed = true;
        } catch (...) {
            untilFailure = -1;
            sweep.faults.push_back("allocation " + std::to_string(nth) + ": another exception than std::bad_alloc");
            continue;
        }
        untilFailure = -1;
        if (held != before)
            sweep.faults.push_back("allocation " + std::to_string(nth) + ": " + std::to_string(held - before) +
                                   " blocks held after the failure");
        if (!failed) {
            // A failure passed over would leave the run whole but short.
            if (nth < allocations)
                sweep.faults.push_back("allocation " + std::to_string(nth) + " of " + std::to_string(allocations) +
                                       " failed, and the job went on as if it had not");
            return sweep;
        }
        ++sweep.failedRuns;
    }
}

}  // namespace brennik::test
