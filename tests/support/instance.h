// SPDX-License-Identifier: MIT
// A problem as a host passes it (n and an edge list), printed as C++ that can
// be pasted into a regression test.
#ifndef GRAPHOPT_TESTS_INSTANCE_H
#define GRAPHOPT_TESTS_INSTANCE_H

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "graphopt.h"

namespace graphopt {
// How GoogleTest prints a list entry: (right node, cost).
inline void PrintTo(const Entry& entry, std::ostream* out) {
  *out << "(" << entry.rightNode << ", " << entry.cost << ")";
}
}  // namespace graphopt

namespace graphopt_test {

struct Instance {
  int32_t n = 0;
  std::vector<Edge> edges;
};

// The instance as C++ that can be pasted into a regression test.
inline std::string Pasteable(const Instance& instance) {
  std::ostringstream text;
  text << "n = " << instance.n << ", edges = {";
  for (std::size_t k = 0; k < instance.edges.size(); ++k) {
    const Edge& e = instance.edges[k];
    text << (k ? ", " : "") << "{" << e.leftNode << ", " << e.rightNode << ", "
         << e.cost << "}";
  }
  text << "}";
  return text.str();
}

// The four-node run that goes through parking, a cut and a second attempt:
// its path is 1, 0, 2, 3, so the successors are [2, 0, 3, 1]. Every layer that
// needs a small path instance with a known answer uses this one.
inline const Instance FOUR_NODE_PATH_RUN{
    4, {{0, 2, 2}, {1, 0, 3}, {1, 3, 1}, {2, 0, 3}, {2, 1, 0}, {2, 3, 2}, {3, 1, 4}}};
inline const std::vector<int32_t> FOUR_NODE_PATH_SUCCESSORS{2, 0, 3, 1};

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_INSTANCE_H
