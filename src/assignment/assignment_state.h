// SPDX-License-Identifier: MIT
// The per-call state of the assignment solver: one array per node, made on
// entry, refilled by each phase and search, released on every exit.
//
// The search assigns its rows, the shorter side of the problem, to its
// columns; with more rows than columns the search's rows are the matrix's
// columns (cost_rows.h reads the matrix transposed).
#ifndef GRAPHOPT_ASSIGNMENT_STATE_H
#define GRAPHOPT_ASSIGNMENT_STATE_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "assignment/assignment_arithmetic.h"
#include "vocabulary.h"

namespace graphopt {

template <typename Work>
struct AssignmentState {
  AssignmentState(int32_t searchRows, int32_t searchColumns)
      : columnOfRow(static_cast<std::size_t>(searchRows), UNMATCHED),
        rowOfColumn(static_cast<std::size_t>(searchColumns), UNMATCHED),
        columnPotential(static_cast<std::size_t>(searchColumns), Work{0}),
        distance(static_cast<std::size_t>(searchColumns)),
        predecessor(static_cast<std::size_t>(searchColumns), UNMATCHED),
        columnOrder(static_cast<std::size_t>(searchColumns)) {
    freeRows.reserve(static_cast<std::size_t>(searchRows));
  }

  // Indexed by row: its column, or UNMATCHED while it is free.
  std::vector<int32_t> columnOfRow;
  // Indexed by column: its row, or UNMATCHED while it is free.
  std::vector<int32_t> rowOfColumn;
  // Indexed by column: its potential v. A row's potential is implicit, the
  // least c[i][j] - v[j] over its entries; reduced costs c - u - v are never
  // negative (up to rounding, for floats) and zero on assigned pairs, and
  // every free column of a rectangular problem keeps potential 0, the
  // largest.
  std::vector<Work> columnPotential;
  // Indexed by column: its distance in the current dense search (+inf, as
  // Unreached, where only forbidden entries reach it). The sparse search
  // keeps its distances, and from its first search on the potentials, in
  // records of its own (sparse_search.h).
  std::vector<Work> distance;
  // Indexed by column: the row before it on its shortest path, UNMATCHED
  // when not reached. The column reduction keeps each column's cheapest row
  // here.
  std::vector<int32_t> predecessor;
  // The dense search's columns, partitioned: [0, scanned) scanned,
  // [scanned, ready) at the least distance and not yet scanned,
  // [ready, columns) still to reach.
  std::vector<int32_t> columnOrder;
  // Indexed by row, filled by the column reduction of a square problem
  // only: the number of columns whose cheapest entry is the row's.
  std::vector<int32_t> cheapestColumnCount;
  // The rows still free, in the order the phases take them.
  std::vector<int32_t> freeRows;
};

}  // namespace graphopt

#endif  // GRAPHOPT_ASSIGNMENT_STATE_H
