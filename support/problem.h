// SPDX-License-Identifier: MIT
// A problem as a host passes it (n and an edge list), printed as C++ that can
// be pasted into a regression test.
#ifndef GRAPHOPT_SUPPORT_PROBLEM_H
#define GRAPHOPT_SUPPORT_PROBLEM_H

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "graphopt.h"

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

}  // namespace graphopt_test

#endif  // GRAPHOPT_SUPPORT_PROBLEM_H
