// The export as a host calls it: the library loaded from its file and the
// function looked up by name, besides the linked declaration.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphopt.h"
#include "loaded_library.h"

namespace {

using graphopt_test::LoadedLibrary;
using Export = decltype(IdentifyPotentialSuccessorsFromTopologicalConstraints);

// n = 4, 0 -> 2, 1 -> 2, 2 -> 3: marks (0, 1), (0, 2), (1, 0), (1, 2), (2, 3)
void ExpectJoinMarked(Export* identify) {
  const int32_t n = 4;
  std::vector<int32_t> constraints(16, 0);
  constraints[0 * n + 2] = 1;
  constraints[1 * n + 2] = -1;
  constraints[2 * n + 3] = 5;
  std::vector<int32_t> successors(16, 0);
  identify(n, constraints.data(), successors.data());
  const std::vector<int32_t> expected = {0, 1, 1, 0,  //
                                         1, 0, 1, 0,  //
                                         0, 0, 0, 1,  //
                                         0, 0, 0, 0};
  EXPECT_EQ(successors, expected);
}

TEST(SuccessorsExport, LoadedByName) {
  const LoadedLibrary library(GRAPHOPT_LIBRARY_PATH);
  ASSERT_TRUE(library.loaded())
      << GRAPHOPT_LIBRARY_PATH << ": " << library.error();
  auto* identify = library.Resolve<Export>(
      "IdentifyPotentialSuccessorsFromTopologicalConstraints");
  ASSERT_NE(identify, nullptr);
  ExpectJoinMarked(identify);

  // no nodes, or a negative count: nothing is read or written
  identify(0, nullptr, nullptr);
  int32_t untouched[4] = {7, 7, 7, 7};
  const int32_t constraints[4] = {0, 0, 0, 0};
  identify(-3, constraints, untouched);
  for (int32_t value : untouched) EXPECT_EQ(value, 7);
}

TEST(SuccessorsExport, Linked) {
  ExpectJoinMarked(&IdentifyPotentialSuccessorsFromTopologicalConstraints);
}

// the all-ones matrix forms no chain at all: nothing is written
TEST(SuccessorsExport, EveryColumnConstrainedWritesNothing) {
  const int32_t n = 6;
  const std::vector<int32_t> constraints(n * n, 1);
  std::vector<int32_t> successors(n * n, 0);
  IdentifyPotentialSuccessorsFromTopologicalConstraints(n, constraints.data(),
                                                        successors.data());
  EXPECT_EQ(successors, std::vector<int32_t>(n * n, 0));
}

}  // namespace
