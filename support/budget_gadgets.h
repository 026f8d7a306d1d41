// SPDX-License-Identifier: MIT
// A family of Hamiltonian path inputs that spend the whole cut budget: tiles
// of one 5-node gadget, found by a seeded search, in which the searches keep
// closing cycles that the cuts open again. Shared by the tests and the
// benchmark.
#ifndef GRAPHOPT_SUPPORT_BUDGET_GADGETS_H
#define GRAPHOPT_SUPPORT_BUDGET_GADGETS_H

#include <cstdint>

#include "graphopt.h"
#include "problem.h"

namespace graphopt_test {

// `copies` copies of the gadget (nodes 5t .. 5t + 4), each joined to
// LAST_NODE = 5 * copies and by the link 5t + 1 -> 5t + 5 to the next copy.
// The solver makes 32 * n cuts and returns a complete set of links that
// forms several cycles.
inline Instance CutBudgetGadgets(int32_t copies) {
  constexpr int32_t kSize = 5;
  constexpr Edge kInside[] = {{0, 1, 13}, {0, 3, 18}, {0, 4, 6},  {1, 3, 14},
                              {1, 4, 9},  {2, 3, 17}, {2, 4, 19}, {3, 1, 4},
                              {3, 2, 10}, {4, 2, 11}};
  // (node, unused, cost) into LAST_NODE and (unused, node, cost) out of it
  constexpr Edge kIntoLastNode[] = {
      {0, 0, 9}, {1, 0, 16}, {2, 0, 8}, {3, 0, 6}, {4, 0, 0}};
  constexpr Edge kOutOfLastNode[] = {{0, 0, 13}, {0, 3, 14}};
  constexpr int32_t kToNextCopyCost = 8;
  Instance instance;
  instance.n = kSize * copies + 1;
  const int32_t lastNode = instance.n - 1;
  for (int32_t t = 0; t < copies; ++t) {
    const int32_t base = kSize * t;
    for (const Edge& e : kInside) {
      instance.edges.push_back({base + e.leftNode, base + e.rightNode, e.cost});
    }
    for (const Edge& e : kIntoLastNode) {
      instance.edges.push_back({base + e.leftNode, lastNode, e.cost});
    }
    for (const Edge& e : kOutOfLastNode) {
      instance.edges.push_back({lastNode, base + e.rightNode, e.cost});
    }
    if (t + 1 < copies) {
      instance.edges.push_back({base + 1, base + kSize, kToNextCopyCost});
    }
  }
  return instance;
}

}  // namespace graphopt_test

#endif  // GRAPHOPT_SUPPORT_BUDGET_GADGETS_H
