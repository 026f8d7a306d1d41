// SPDX-License-Identifier: MIT
// The shortest path search of the sparse solver: Dijkstra over the columns
// that the search reaches, with a four-ary heap of (distance, column)
// entries that go stale when a column's distance drops (a stale entry is
// skipped when it comes up). Only the reached columns are touched and
// reset, so a search costs in proportion to the entries of the rows it
// scans. Most of that cost is waiting for memory (a row's entries and its
// columns' records lie anywhere), so the search asks for a row's entries
// as soon as its column is reached, scans the columns reached at the least
// distance in the order they were reached, and reaches no column beyond
// the nearest free column found.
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
      : columns_(static_cast<std::size_t>(columns)) {}

  // Takes the column potentials into the column records, where the
  // searches keep them from now on (state.columnPotential is left as it
  // was: nothing reads it after the searches).
  void Start(const AssignmentState<Work>& state) {
    for (std::size_t j = 0; j < columns_.size(); ++j) {
      columns_[j].potential = state.columnPotential[j];
    }
  }

  // As DenseSearch::Augment.
  template <typename Rows>
  bool Augment(const Rows& costs, AssignmentState<Work>& state,
               int32_t freeRow) {
    const auto& rowOfColumn = state.rowOfColumn;
    reached_.clear();
    scanned_.clear();
    heap_.clear();
    ready_.clear();
    readyHead_ = 0;
    bound_ = Unreached<Work>();
    // the free row's own entries: which is least shows only in the heap
    Relax(costs, state, freeRow, Work{0}, false, Work{0});
    int32_t sink = UNMATCHED;
    Work least{};
    while (readyHead_ < ready_.size() || !heap_.empty()) {
      // the columns already known to lie at the least distance first
      int32_t column = UNMATCHED;
      Work d{};
      if (readyHead_ < ready_.size()) {
        column = ready_[readyHead_++];
        d = columns_[column].distance;
        if (columns_[column].mark != kReached) continue;
      } else {
        const HeapEntry entry = PopLeast();
        column = entry.column;
        d = entry.distance;
        if (columns_[column].mark != kReached ||
            d != columns_[column].distance) {
          continue;
        }
      }
      Column& reached = columns_[column];
      least = d;
      if (rowOfColumn[column] == UNMATCHED) {
        sink = column;
        break;
      }
      reached.mark = kScanned;
      scanned_.push_back(column);
      const int32_t row = rowOfColumn[column];
      // the row's distance offset: its own pair has reduced cost 0
      const Work offset = costs.CostAt(row, column) - reached.potential - d;
      sink = Relax(costs, state, row, offset, true, d);
      if (sink != UNMATCHED) break;
    }
    for (const int32_t j : reached_) columns_[j].mark = kUnreached;
    if (sink == UNMATCHED) return false;
    // the path runs through scanned columns to the sink: only their
    // predecessors are needed to flip it
    for (const int32_t j : scanned_) {
      columns_[j].potential += columns_[j].distance - least;
      state.predecessor[j] = columns_[j].predecessor;
    }
    state.predecessor[sink] = columns_[sink].predecessor;
    AugmentAlongPath(state, freeRow, sink);
    return true;
  }

 private:
  enum : uint8_t { kUnreached = 0, kReached = 1, kScanned = 2 };

  struct HeapEntry {
    Work distance;
    int32_t column;
  };

  // Whether `a` comes out of the heap before `b`: the smaller distance,
  // then the smaller column.
  static bool Before(const HeapEntry& a, const HeapEntry& b) {
    return a.distance < b.distance ||
           (a.distance == b.distance && a.column < b.column);
  }

  // A four-ary heap: half the depth of a binary one, and the four children
  // of an entry share a cache line or two.
  static constexpr std::size_t kArity = 4;

  void Push(Work distance, int32_t column) {
    const HeapEntry entry{distance, column};
    std::size_t at = heap_.size();
    heap_.push_back(entry);
    while (at > 0) {
      const std::size_t parent = (at - 1) / kArity;
      if (!Before(entry, heap_[parent])) break;
      heap_[at] = heap_[parent];
      at = parent;
    }
    heap_[at] = entry;
  }

  HeapEntry PopLeast() {
    const HeapEntry least = heap_.front();
    const HeapEntry last = heap_.back();
    heap_.pop_back();
    const std::size_t size = heap_.size();
    if (size == 0) return least;
    std::size_t at = 0;
    while (true) {
      const std::size_t first = at * kArity + 1;
      if (first >= size) break;
      std::size_t best = first;
      const std::size_t end = first + kArity < size ? first + kArity : size;
      for (std::size_t child = first + 1; child < end; ++child) {
        if (Before(heap_[child], heap_[best])) best = child;
      }
      if (!Before(heap_[best], last)) break;
      heap_[at] = heap_[best];
      at = best;
    }
    heap_[at] = last;
    return least;
  }

  // Reaches the columns of `row` that are not scanned yet, at distance
  // cost - potential - offset. With `endAtLeast`, a column reached at no
  // more than `least`, the distance being scanned, is at the least distance
  // already: a free one ends the search (returned; no path can end
  // cheaper), another is scanned next without passing through the heap (a
  // tight entry, common with integer costs). Returns UNMATCHED when the
  // search goes on.
  template <typename Rows>
  int32_t Relax(const Rows& costs, AssignmentState<Work>& state, int32_t row,
                Work offset, bool endAtLeast, Work least) {
    int32_t sink = UNMATCHED;
    // the records of the row's columns lie anywhere: ask for all of them
    // before the first is needed
    costs.ForEachEntry(
        row, [&](int32_t j, Work) { __builtin_prefetch(&columns_[j]); });
    costs.ForEachEntry(row, [&](int32_t j, Work cost) {
      Column& column = columns_[j];
      if (column.mark == kScanned || sink != UNMATCHED) return;
      const Work d = cost - column.potential - offset;
      // the search ends at a free column no farther than `bound_`: a column
      // beyond it would never be scanned
      if (d > bound_) return;
      if (column.mark == kUnreached) {
        column.mark = kReached;
        reached_.push_back(j);
      } else if (!(d < column.distance)) {
        return;
      }
      column.distance = d;
      column.predecessor = row;
      const bool atLeast = endAtLeast && d <= least;
      const int32_t next = state.rowOfColumn[j];
      if (next == UNMATCHED) {
        if (atLeast) {
          sink = j;
          return;
        }
        bound_ = d;
      } else {
        // the column's row is scanned when the column comes out of the
        // ready list or the heap: ask for its entries now, so they are
        // there by then
        costs.Prefetch(next);
        if (atLeast) {
          ready_.push_back(j);
          return;
        }
      }
      Push(d, j);
    });
    return sink;
  }

  // What the searches know of a column, in one record so that reaching it
  // touches one cache line: its potential, its distance and the row before
  // it on its path (both set once reached), and its mark, kUnreached,
  // kReached or kScanned in this search and kUnreached again between
  // searches.
  struct Column {
    Work potential{};
    Work distance{};
    int32_t predecessor = UNMATCHED;
    uint8_t mark = kUnreached;
  };
  std::vector<Column> columns_;   // indexed by column
  std::vector<int32_t> reached_;  // the columns reached in this search
  std::vector<int32_t> scanned_;  // the columns scanned, in order
  // reached at the least distance, scanned in the order reached from
  // readyHead_ on: the rows reached first have had the longest time to
  // arrive in the cache
  std::vector<int32_t> ready_;
  std::size_t readyHead_ = 0;
  std::vector<HeapEntry> heap_;  // the reached columns, least first
  // the least distance of a free column reached in this search
  Work bound_{};
};

}  // namespace graphopt

#endif  // GRAPHOPT_ASSIGNMENT_SPARSE_SEARCH_H
