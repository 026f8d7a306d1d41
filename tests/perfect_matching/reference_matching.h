// A plain 32-bit implementation of the matching algorithm, step by step,
// without any of the solver's shortcuts: every search resets every array,
// finds its starting node and its minimum slack by a pass over all nodes, and
// lowers every slack outside the tree by hand. Tests compare the solver with
// it on inputs whose values stay far inside the 32-bit range.
#ifndef GRAPHOPT_TESTS_REFERENCE_MATCHING_H
#define GRAPHOPT_TESTS_REFERENCE_MATCHING_H

#include <cstdint>
#include <utility>
#include <vector>

#include "graphopt.h"

namespace graphopt_test {

struct ReferenceMatching {
  std::vector<int32_t> result;  // empty when no perfect matching exists
  // Final state, filled whenever the cost graph could be built.
  bool built = false;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> lists;  // (right
                                                                // node, cost)
  std::vector<int32_t> leftPotential;
  std::vector<int32_t> rightPotential;
  std::vector<int32_t> tightEdgeCount;
  int32_t searchCount = 0;
  int32_t potentialChangeCount = 0;
  // Set when some sum left the 32-bit range or an invariant of the
  // algorithm did not hold; nothing else is filled then.
  bool outOfRange = false;
};

ReferenceMatching SolveReferenceMatching(int32_t n,
                                         const std::vector<Edge>& edges);

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_REFERENCE_MATCHING_H
