// SPDX-License-Identifier: MIT
// A plain 32-bit implementation of the matching algorithm, step by step,
// without any of the solver's shortcuts: every search resets every array,
// finds its starting node and its minimum slack by a pass over all nodes, and
// lowers every slack outside the tree by hand. Tests compare the solver with
// it on inputs whose values stay far inside the 32-bit range.
#ifndef GRAPHOPT_TESTS_REFERENCE_MATCHING_H
#define GRAPHOPT_TESTS_REFERENCE_MATCHING_H

#include <cstdint>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "graphopt.h"

namespace graphopt_test {

struct ReferenceMatching {
  std::vector<int32_t> result;  // empty when no perfect matching exists
  // Final state, filled whenever the cost graph could be built.
  bool built = false;
  graphopt::CostGraph lists;
  std::vector<int32_t> leftPotential;
  std::vector<int32_t> rightPotential;
  std::vector<int32_t> tightEdgeCount;
  int32_t searchCount = 0;
  int32_t dualStepCount = 0;
  // Set when some value left the 32-bit range; nothing else is filled then.
  bool outOfRange = false;
};

// Throws std::logic_error when one of the algorithm's checks fails
// (transcription.h).
ReferenceMatching SolveReferenceMatching(int32_t n,
                                         const std::vector<Edge>& edges);

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_REFERENCE_MATCHING_H
