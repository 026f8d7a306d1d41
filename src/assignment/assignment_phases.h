// SPDX-License-Identifier: MIT
// The phases of the shortest augmenting path method of Jonker and
// Volgenant, written once for every cost reader (cost_rows.h) and work type
// (assignment_arithmetic.h):
//   ReduceColumns       (square problems) each column's least cost becomes
//                       its potential, and the column goes to that row when
//                       the row has none yet;
//   TransferReduction   (square problems) a row that got exactly one column
//                       moves its own reduction onto that column, lowering
//                       the column's potential to the row's second least
//                       reduced cost;
//   AugmentRowReduction two rounds over the free rows: each takes the column
//                       of its least reduced cost, lowering that column's
//                       potential to its second least, and displaces the
//                       column's row, which is reduced next;
//   AssignShorterSide   the driver: those phases, then one shortest path
//                       search (dense_search.h, sparse_search.h) from every
//                       row still free.
// A rectangular problem starts from potentials 0 with every row free: the
// column phases would give columns that end up free a potential below 0,
// and a free column must keep the largest potential for the searches to
// find the optimum of the shorter side.
#ifndef GRAPHOPT_ASSIGNMENT_PHASES_H
#define GRAPHOPT_ASSIGNMENT_PHASES_H

#include <cstdint>

#include "assignment/assignment_arithmetic.h"
#include "assignment/assignment_state.h"
#include "check.h"
#include "vocabulary.h"

namespace graphopt {

template <typename Work>
void Assign(AssignmentState<Work>& state, int32_t row, int32_t column) {
  state.columnOfRow[row] = column;
  state.rowOfColumn[column] = row;
}

// Returns false when a column has no usable entry: a square problem then
// has no assignment.
template <typename Rows, typename Work>
bool ReduceColumns(const Rows& costs, AssignmentState<Work>& state) {
  auto& potential = state.columnPotential;
  auto& cheapestRow = state.predecessor;
  const int32_t columns = costs.Columns();
  for (int32_t j = 0; j < columns; ++j) potential[j] = Unreached<Work>();
  // row by row, so a dense matrix is read in its own order; the first row
  // of the least cost wins
  for (int32_t i = 0; i < costs.Rows(); ++i) {
    costs.ForEachEntry(i, [&](int32_t j, Work cost) {
      if (cost < potential[j]) {
        potential[j] = cost;
        cheapestRow[j] = i;
      }
    });
  }
  state.cheapestColumnCount.assign(static_cast<std::size_t>(costs.Rows()), 0);
  // the first columns first, so that among equal costs row i tends to
  // keep column i (a constant matrix is assigned along its diagonal)
  for (int32_t j = 0; j < columns; ++j) {
    const int32_t i = cheapestRow[j];
    if (i == UNMATCHED) return false;
    if (state.cheapestColumnCount[i]++ == 0) Assign(state, i, j);
  }
  return true;
}

template <typename Rows, typename Work>
void TransferReduction(const Rows& costs, AssignmentState<Work>& state) {
  auto& potential = state.columnPotential;
  state.freeRows.clear();
  for (int32_t i = 0; i < costs.Rows(); ++i) {
    const int32_t count = state.cheapestColumnCount[i];
    if (count == 0) {
      state.freeRows.push_back(i);
      continue;
    }
    if (count > 1) continue;
    // the row's least reduced cost elsewhere; its own column's is 0
    const int32_t own = state.columnOfRow[i];
    Work second = Unreached<Work>();
    costs.ForEachEntry(i, [&](int32_t j, Work cost) {
      if (j != own && cost - potential[j] < second)
        second = cost - potential[j];
    });
    if (second < Unreached<Work>()) potential[own] -= second;
  }
}

// Returns false when a row has no usable entry, so that no assignment
// exists. Takes at most `steps` row steps (counted down); the rows it leaves
// free are collected by the driver.
template <typename Rows, typename Work>
bool AugmentRowReduction(const Rows& costs, AssignmentState<Work>& state,
                         int64_t& steps) {
  auto& potential = state.columnPotential;
  auto& freeRows = state.freeRows;
  int32_t freeCount = static_cast<int32_t>(freeRows.size());
  for (int round = 0; round < 2; ++round) {
    int32_t k = 0;
    const int32_t previousCount = freeCount;
    freeCount = 0;
    while (k < previousCount) {
      if (steps == 0) return true;
      --steps;
      const int32_t i = freeRows[k++];
      // the least and the second least reduced cost of row i
      Work least = Unreached<Work>();
      Work second = Unreached<Work>();
      int32_t leastColumn = UNMATCHED;
      int32_t secondColumn = UNMATCHED;
      // the first free column of the least reduced cost, if any
      int32_t freeLeastColumn = UNMATCHED;
      costs.ForEachEntry(i, [&](int32_t j, Work cost) {
        const Work reduced = cost - potential[j];
        if (reduced < second) {
          if (reduced >= least) {
            second = reduced;
            secondColumn = j;
          } else {
            second = least;
            secondColumn = leastColumn;
            least = reduced;
            leastColumn = j;
            freeLeastColumn = UNMATCHED;
          }
        }
        if (reduced == least && freeLeastColumn == UNMATCHED &&
            state.rowOfColumn[j] == UNMATCHED) {
          freeLeastColumn = j;
        }
      });
      if (leastColumn == UNMATCHED) return false;
      const bool hasSecond = secondColumn != UNMATCHED;
      int32_t column = leastColumn;
      int32_t displaced = state.rowOfColumn[column];
      const bool lowered = hasSecond && least < second;
      if (lowered) {
        // row i's least reduced cost becomes `second`, at its own column
        potential[column] -= second - least;
      } else if (displaced != UNMATCHED) {
        // a tie: take a free column of the least reduced cost, which ends
        // the chain of displacements, else the other column of that cost;
        // a row whose only column is taken waits for its search
        if (freeLeastColumn != UNMATCHED) {
          column = freeLeastColumn;
        } else if (hasSecond) {
          column = secondColumn;
        } else {
          continue;
        }
        displaced = state.rowOfColumn[column];
      }
      if (displaced != UNMATCHED) {
        state.columnOfRow[displaced] = UNMATCHED;
        // after a strict lowering the displaced row is reduced at once
        if (lowered) {
          freeRows[--k] = displaced;
        } else {
          freeRows[freeCount++] = displaced;
        }
      }
      Assign(state, i, column);
    }
  }
  return true;
}

// The rows still free, in increasing order.
template <typename Work>
void CollectFreeRows(AssignmentState<Work>& state) {
  state.freeRows.clear();
  const int32_t rows = static_cast<int32_t>(state.columnOfRow.size());
  for (int32_t i = 0; i < rows; ++i) {
    if (state.columnOfRow[i] == UNMATCHED) state.freeRows.push_back(i);
  }
}

// Flips the assignment along the shortest path that the search ended at
// `sink`, a free column, so that `freeRow` and `sink` are assigned.
template <typename Work>
void AugmentAlongPath(AssignmentState<Work>& state, int32_t freeRow,
                      int32_t sink) {
  int32_t column = sink;
  while (true) {
    const int32_t row = state.predecessor[column];
    const int32_t next = state.columnOfRow[row];
    Assign(state, row, column);
    if (row == freeRow) return;
    column = next;
  }
}

// Assigns every row of `costs` (the shorter side). Returns false when no
// assignment exists. `Search` is the shortest path search: an object with
// Start(state), called once before the searches, and
// bool Augment(costs, state, freeRow).
template <typename Rows, typename Work, typename Search>
bool AssignShorterSide(const Rows& costs, AssignmentState<Work>& state,
                       Search& search) {
  GRAPHOPT_CHECK(costs.Rows() <= costs.Columns());
  if (costs.Rows() == costs.Columns()) {
    if (!ReduceColumns(costs, state)) return false;
    TransferReduction(costs, state);
  } else {
    CollectFreeRows(state);
  }
  int64_t steps = RowReductionSteps(costs.Rows());
  if (!AugmentRowReduction(costs, state, steps)) return false;
  CollectFreeRows(state);
  search.Start(state);
  for (const int32_t row : state.freeRows) {
    if (!search.Augment(costs, state, row)) return false;
  }
  return true;
}

}  // namespace graphopt

#endif  // GRAPHOPT_ASSIGNMENT_PHASES_H
