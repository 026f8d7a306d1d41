// Memory running out at any allocation of a call: the export returns with the
// caller's buffer as it was. This program replaces the global operator new so
// that the k-th allocation of a call fails, for every k the call has.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "failing_allocator.h"
#include "graphopt.h"

using graphopt_test::allocations;

namespace {

constexpr int32_t SENTINEL = -7;

// Runs the export with the allocation after `before` successful ones failing
// (or none, for a negative `before`); returns the allocations it attempted.
long RunWithFailure(long before, const std::vector<int32_t>& constraints,
                    int32_t n, std::vector<int32_t>& successors) {
  allocations.failAt = before < 0 ? 0 : before + 1;
  allocations.count = 0;
  allocations.counting = true;
  IdentifyPotentialSuccessorsFromTopologicalConstraints(n, constraints.data(),
                                                        successors.data());
  allocations.counting = false;
  return static_cast<long>(allocations.count);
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
