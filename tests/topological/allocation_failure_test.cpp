// Memory running out at any allocation of a call: the export returns with the
// caller's buffer as it was. This program replaces the global operator new so
// that the k-th allocation of a call fails, for every k the call has.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "graphopt.h"

namespace {

// Allocations left before the one that fails; negative: none fails.
long allocationsBeforeFailure = -1;
// Allocations made while counting is on.
long allocationCount = 0;
bool counting = false;

}  // namespace

void* operator new(std::size_t size) {
  if (counting) {
    ++allocationCount;
    if (allocationsBeforeFailure == 0) throw std::bad_alloc();
    if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  }
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace {

constexpr int32_t SENTINEL = -7;

// Runs the export with the allocation after `before` successful ones failing
// (or none, for a negative `before`); returns the allocations it attempted.
long RunWithFailure(long before, const std::vector<int32_t>& constraints,
                    int32_t n, std::vector<int32_t>& successors) {
  allocationsBeforeFailure = before;
  allocationCount = 0;
  counting = true;
  IdentifyPotentialSuccessorsFromTopologicalConstraints(n, constraints.data(),
                                                        successors.data());
  counting = false;
  return allocationCount;
}

TEST(SuccessorsAllocationFailure, NothingIsWrittenWhateverAllocationFails) {
  // two branches below node 0, and a free node 5 that forms a chain of its
  // own: several chains, a table with entries, many marks
  const int32_t n = 6;
  std::vector<int32_t> constraints(n * n, 0);
  for (auto [i, j] : {std::pair{0, 1}, {0, 2}, {2, 3}, {2, 4}}) {
    constraints[i * n + j] = 1;
  }
  std::vector<int32_t> successors(n * n, SENTINEL);
  const long total = RunWithFailure(-1, constraints, n, successors);
  ASSERT_GT(total, 0);
  ASSERT_NE(successors, std::vector<int32_t>(n * n, SENTINEL))
      << "a call without failure marks pairs";

  for (long before = 0; before < total; ++before) {
    std::vector<int32_t> untouched(n * n, SENTINEL);
    RunWithFailure(before, constraints, n, untouched);
    EXPECT_EQ(untouched, std::vector<int32_t>(n * n, SENTINEL))
        << "allocation " << before + 1 << " of " << total << " failed";
  }
}

}  // namespace
