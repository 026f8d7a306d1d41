// SPDX-License-Identifier: MIT
// A replacement of the global operator new and delete for tests that make an
// allocation fail on purpose. Linking failing_allocator.cpp into a test
// program replaces them for the whole program, the library included; the
// log below says what happened while `counting` was on.
#ifndef GRAPHOPT_TESTS_FAILING_ALLOCATOR_H
#define GRAPHOPT_TESTS_FAILING_ALLOCATOR_H

#include <cstddef>

namespace graphopt_test {

// Counting is on only while a call under test runs, so that GoogleTest's own
// allocations do not disturb it.
struct AllocationLog {
  bool counting = false;
  long long count = 0;         // allocations since counting began
  long long failAt = 0;        // the allocation to fail, 1-based; 0: none
  bool failedNothrow = false;  // the failed one was a nothrow request
  std::size_t largest = 0;     // largest size requested while counting
  long long live = 0;          // blocks allocated and not yet released
};

extern AllocationLog allocations;

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_FAILING_ALLOCATOR_H
