// SPDX-License-Identifier: MIT
// The shortest path search of the sparse solver: Dijkstra over the columns
// that the search reaches, with a binary heap of (distance, column) entries
// that go stale when a column's distance drops (a stale entry is skipped
// when it comes up). Only the reached columns are touched and reset, so a
// search costs in proportion to the entries of the rows it scans.
#ifndef GRAPHOPT_ASSIGNMENT_SPARSE_SEARCH_H
#define GRAPHOPT_ASSIGNMENT_SPARSE_SEARCH_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "assignment/assignment_arithmetic.h"
#include "assignment/assignment_phases.h"
#include "assignment/assignment_state.h"
#include "vocabulary.h"

namespace graphopt {

template <typename Work>
class SparseSearch {
 public:
  explicit SparseSearch(int32_t columns)
      : mark_(static_cast<std::size_t>(columns), kUnreached) {}

  // As DenseSearch::Augment.
  template <typename Rows>
  bool Augment(const Rows& costs, AssignmentState<Work>& state,
               int32_t freeRow) {
    auto& distance = state.distance;
    auto& potential = state.columnPotential;
    const auto& rowOfColumn = state.rowOfColumn;
    reached_.clear();
    scanned_.clear();
    heap_.clear();
    Relax(costs, state, freeRow, Work{0});
    int32_t sink = UNMATCHED;
    Work least{};
    while (!heap_.empty()) {
      std::pop_heap(heap_.begin(), heap_.end(), Later);
      const auto [d, column] = heap_.back();
      heap_.pop_back();
      if (mark_[column] != kReached || d != distance[column]) continue;
      least = d;
      if (rowOfColumn[column] == UNMATCHED) {
        sink = column;
        break;
      }
      mark_[column] = kScanned;
      scanned_.push_back(column);
      const int32_t row = rowOfColumn[column];
      // the row's distance offset: its own pair has reduced cost 0
      const Work offset = costs.CostAt(row, column) - potential[column] - d;
      Relax(costs, state, row, offset);
    }
    for (const int32_t j : reached_) mark_[j] = kUnreached;
    if (sink == UNMATCHED) return false;
    for (const int32_t j : scanned_) potential[j] += distance[j] - least;
    AugmentAlongPath(state, freeRow, sink);
    return true;
  }

 private:
  enum : uint8_t { kUnreached = 0, kReached = 1, kScanned = 2 };

  static bool Later(const std::pair<Work, int32_t>& a,
                    const std::pair<Work, int32_t>& b) {
    return a.first > b.first || (a.first == b.first && a.second > b.second);
  }

  // Reaches the columns of `row` that are not scanned yet, at distance
  // cost - potential - offset.
  template <typename Rows>
  void Relax(const Rows& costs, AssignmentState<Work>& state, int32_t row,
             Work offset) {
    auto& distance = state.distance;
    const auto& potential = state.columnPotential;
    costs.ForEachEntry(row, [&](int32_t j, Work cost) {
      const uint8_t mark = mark_[j];
      if (mark == kScanned) return;
      const Work d = cost - potential[j] - offset;
      if (mark == kUnreached) {
        mark_[j] = kReached;
        reached_.push_back(j);
      } else if (!(d < distance[j])) {
        return;
      }
      distance[j] = d;
      state.predecessor[j] = row;
      heap_.emplace_back(d, j);
      std::push_heap(heap_.begin(), heap_.end(), Later);
    });
  }

  // Indexed by column: kUnreached, kReached or kScanned in this search;
  // kUnreached again between searches.
  std::vector<uint8_t> mark_;
  std::vector<int32_t> reached_;  // the columns reached in this search
  std::vector<int32_t> scanned_;  // the columns scanned, in order
  std::vector<std::pair<Work, int32_t>> heap_;  // min-heap under Later
};

}  // namespace graphopt

#endif  // GRAPHOPT_ASSIGNMENT_SPARSE_SEARCH_H
