// SPDX-License-Identifier: MIT
// The shortest path search of the dense solver, after Jonker and Volgenant:
// Dijkstra over the columns with reduced costs, the columns kept in one
// array partitioned into scanned, ready (at the least distance, to scan) and
// still to reach. Each scan reads one row of the matrix contiguously (with
// a stride when it is read transposed) and touches only the columns still
// to reach.
#ifndef GRAPHOPT_ASSIGNMENT_DENSE_SEARCH_H
#define GRAPHOPT_ASSIGNMENT_DENSE_SEARCH_H

#include <cstdint>

#include "assignment/assignment_arithmetic.h"
#include "assignment/assignment_phases.h"
#include "assignment/assignment_state.h"
#include "check.h"
#include "vocabulary.h"

namespace graphopt {

struct DenseSearch {
  // The potentials stay in the state: nothing to take over.
  template <typename Work>
  void Start(const AssignmentState<Work>&) {}

  // Finds a shortest augmenting path from `freeRow`, updates the potentials
  // of the columns scanned before the last least distance and flips the
  // path. Returns false when no free column can be reached: then no
  // assignment of every row exists.
  template <typename Rows, typename Work>
  bool Augment(const Rows& costs, AssignmentState<Work>& state,
               int32_t freeRow) {
    const int32_t columns = costs.Columns();
    auto& distance = state.distance;
    auto& potential = state.columnPotential;
    auto& predecessor = state.predecessor;
    auto& order = state.columnOrder;
    const auto& rowOfColumn = state.rowOfColumn;
    {
      const auto entries = costs.RowOf(freeRow);
      for (int32_t j = 0; j < columns; ++j) {
        distance[j] = entries[j] - potential[j];
        predecessor[j] = freeRow;
        order[j] = j;
      }
    }
    int32_t scanned = 0;
    int32_t ready = 0;
    int32_t settled = 0;  // columns scanned before the last least distance
    int32_t sink = UNMATCHED;
    Work least{};
    while (sink == UNMATCHED) {
      if (ready == scanned) {
        // the columns at the next least distance become ready
        GRAPHOPT_CHECK(ready < columns);
        settled = scanned;
        least = distance[order[ready++]];
        for (int32_t k = ready; k < columns; ++k) {
          const int32_t j = order[k];
          const Work d = distance[j];
          if (d <= least) {
            if (d < least) {
              ready = scanned;
              least = d;
            }
            order[k] = order[ready];
            order[ready++] = j;
          }
        }
        if (!(least < Unreached<Work>())) return false;
        for (int32_t k = scanned; k < ready; ++k) {
          if (rowOfColumn[order[k]] == UNMATCHED) {
            sink = order[k];
            break;
          }
        }
        if (sink != UNMATCHED) break;
      }
      // scan the row of one ready column
      const int32_t column = order[scanned++];
      const int32_t row = rowOfColumn[column];
      const auto entries = costs.RowOf(row);
      const Work offset = entries[column] - potential[column] - least;
      for (int32_t k = ready; k < columns; ++k) {
        const int32_t j = order[k];
        const Work d = entries[j] - potential[j] - offset;
        if (d < distance[j]) {
          predecessor[j] = row;
          if (d == least) {
            if (rowOfColumn[j] == UNMATCHED) {
              sink = j;
              break;
            }
            order[k] = order[ready];
            order[ready++] = j;
          }
          distance[j] = d;
        }
      }
    }
    // the scanned columns move by their distance below the sink's
    for (int32_t k = 0; k < settled; ++k) {
      const int32_t j = order[k];
      potential[j] += distance[j] - least;
    }
    AugmentAlongPath(state, freeRow, sink);
    return true;
  }
};

}  // namespace graphopt

#endif  // GRAPHOPT_ASSIGNMENT_DENSE_SEARCH_H
