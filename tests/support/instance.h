// SPDX-License-Identifier: MIT
// What the tests add to the shared problem.h: how GoogleTest prints a cost
// graph entry, and the small path instance with a known answer.
#ifndef GRAPHOPT_TESTS_INSTANCE_H
#define GRAPHOPT_TESTS_INSTANCE_H

#include <cstdint>
#include <ostream>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "graphopt.h"
#include "problem.h"

namespace graphopt {
// How GoogleTest prints a list entry: (right node, cost).
inline void PrintTo(const Entry& entry, std::ostream* out) {
  *out << "(" << entry.rightNode << ", " << entry.cost << ")";
}
}  // namespace graphopt

namespace graphopt_test {

// The four-node run that goes through parking, a cut and a second attempt:
// its path is 1, 0, 2, 3, so the successors are [2, 0, 3, 1]. Every layer that
// needs a small path instance with a known answer uses this one.
inline const Instance FOUR_NODE_PATH_RUN{4,
                                         {{0, 2, 2},
                                          {1, 0, 3},
                                          {1, 3, 1},
                                          {2, 0, 3},
                                          {2, 1, 0},
                                          {2, 3, 2},
                                          {3, 1, 4}}};
inline const std::vector<int32_t> FOUR_NODE_PATH_SUCCESSORS{2, 0, 3, 1};

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_INSTANCE_H
