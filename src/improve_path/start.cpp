// SPDX-License-Identifier: MIT
#include "improve_path/start.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

#include "graphopt.h"
#include "assignment/assignment_arithmetic.h"
#include "assignment/assignment_phases.h"
#include "assignment/assignment_state.h"
#include "assignment/dense_search.h"
#include "hungarian/hungarian_state.h"

namespace graphopt {

namespace {

// A complete graph's costs as the rows of the dense assignment search: row
// x's entry y is the cost of x -> y (the matrix's cell plus `offset`, of
// the int32 or the narrow form), and x -> x reads as `selfCost`, so dear
// that no least-cost assignment uses it.
template <typename Cell>
class CompleteRows {
 public:
  class Row {
   public:
    Row(const Cell* costs, int64_t offset, int32_t self, int64_t selfCost)
        : costs_(costs), offset_(offset), self_(self), selfCost_(selfCost) {}
    int64_t operator[](int32_t column) const {
      return column == self_ ? selfCost_ : offset_ + int64_t{costs_[column]};
    }

   private:
    const Cell* costs_;
    int64_t offset_;
    int32_t self_;
    int64_t selfCost_;
  };

  CompleteRows(const Cell* matrix, int64_t offset, int32_t n, int64_t selfCost)
      : matrix_(matrix), offset_(offset), n_(n), selfCost_(selfCost) {}
  int32_t Rows() const { return n_; }
  int32_t Columns() const { return n_; }
  Row RowOf(int32_t row) const {
    return Row(matrix_ + static_cast<std::size_t>(row) *
                             static_cast<std::size_t>(n_),
               offset_, row, selfCost_);
  }
  template <typename Visit>
  void ForEachEntry(int32_t row, Visit&& visit) const {
    const Row entries = RowOf(row);
    for (int32_t column = 0; column < n_; ++column) {
      visit(column, entries[column]);
    }
  }
  int64_t CostAt(int32_t row, int32_t column) const {
    return RowOf(row)[column];
  }

 private:
  const Cell* matrix_;
  int64_t offset_;
  int32_t n_;
  int64_t selfCost_;
};

// The assignment of a complete graph by the dense shortest augmenting path
// search over its matrix `matrix` (its cells plus `offset` being the
// costs), read in place. Every assignment that uses a self link costs more
// than every one without: a self link costs n * (largest - least) + |least|
// + 1, above what the other n - 1 links can save. Returns false, leaving
// `assignment` empty, when that cost is too large for the search's 64-bit
// arithmetic.
template <typename Cell>
bool AssignComplete(int32_t n, const std::vector<Cell>& matrix, int64_t offset,
                    SuccessorAssignment& assignment) {
  int64_t least = 0;
  int64_t largest = 0;
  for (int32_t x = 0; x < n; ++x) {
    const Cell* row =
        matrix.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(n);
    for (int32_t y = 0; y < n; ++y) {
      if (y == x) continue;
      const int64_t cost = offset + int64_t{row[y]};
      least = std::min(least, cost);
      largest = std::max(largest, cost);
    }
  }
  // both within 2^31 and n < 2^31: at most 2^63 - 2^32 + 2^31 + 1
  const uint64_t selfCost = static_cast<uint64_t>(n) *
                                static_cast<uint64_t>(largest - least) +
                            static_cast<uint64_t>(-least) + 1;
  if (!NarrowWorkFits(selfCost, n)) return false;
  const CompleteRows<Cell> rows(matrix.data(), offset, n,
                                static_cast<int64_t>(selfCost));
  AssignmentState<int64_t> state(n, n);
  DenseSearch search;
  if (!AssignShorterSide(rows, state, search)) return false;
  for (int32_t x = 0; x < n; ++x) {
    if (state.columnOfRow[x] == x) return false;
  }
  // a row's potential is its link's cost less its column's potential
  assignment.leftPotential.resize(static_cast<std::size_t>(n));
  for (int32_t x = 0; x < n; ++x) {
    const int32_t y = state.columnOfRow[x];
    assignment.leftPotential[x] = rows.CostAt(x, y) - state.columnPotential[y];
  }
  assignment.rightPotential = std::move(state.columnPotential);
  assignment.successor = std::move(state.columnOfRow);
  return true;
}

bool AssignComplete(const ArcCosts& arcs, SuccessorAssignment& assignment) {
  return arcs.completeNarrow.empty()
             ? AssignComplete(arcs.n, arcs.complete, 0, assignment)
             : AssignComplete(arcs.n, arcs.completeNarrow, arcs.completeLeast,
                              assignment);
}

}  // namespace

SuccessorAssignment LeastCostAssignment(const ArcCosts& arcs,
                                        std::span<const Edge> sameEdges) {
  const int32_t n = arcs.n;
  SuccessorAssignment assignment;
  if (arcs.IsComplete()) {
    if (AssignComplete(arcs, assignment)) return assignment;
    assignment = SuccessorAssignment{};
  }
  std::vector<Edge> links;
  if (sameEdges.empty()) {
    std::size_t count = 0;
    for (int32_t x = 0; x < n; ++x) {
      count += static_cast<std::size_t>(arcs.EdgeCount(x));
    }
    links.reserve(count);
    for (int32_t x = 0; x < n; ++x) {
      arcs.ForEachEdge(x, [&](int32_t y, int32_t cost) {
        links.push_back(Edge{x, y, cost});
      });
    }
    sameEdges = links;
  }
  PerfectMatchingState state;
  if (!SolvePerfectMatching(n, sameEdges, state)) return assignment;
  assignment.successor = std::move(state.leftMatchedTo);
  assignment.leftPotential = std::move(state.leftPotential);
  assignment.rightPotential = std::move(state.rightPotential);
  return assignment;
}

namespace {

// MergeCycles, with the merges along `nearSuccessors` and `nearPredecessors`
// tried first when they are given (MergeCyclesAlongCandidates).
int64_t Merge(const ArcCosts& arcs, std::vector<int32_t>& successor,
              const std::vector<Cost>& leftPotential,
              const std::vector<Cost>& rightPotential,
              const CandidateLists* nearSuccessors,
              const CandidateLists* nearPredecessors) {
  const int32_t n = static_cast<int32_t>(successor.size());
  std::vector<int32_t> predecessor(static_cast<std::size_t>(n));
  for (int32_t x = 0; x < n; ++x) predecessor[successor[x]] = x;
  std::vector<int32_t> cycleOf(static_cast<std::size_t>(n), UNMATCHED);
  std::vector<int32_t> cycleSize;
  std::vector<int32_t> cycleNode;  // per cycle: one of its nodes
  for (int32_t x = 0; x < n; ++x) {
    if (cycleOf[x] != UNMATCHED) continue;
    const int32_t id = static_cast<int32_t>(cycleSize.size());
    int32_t size = 0;
    for (int32_t y = x; cycleOf[y] == UNMATCHED; y = successor[y]) {
      cycleOf[y] = id;
      ++size;
    }
    cycleSize.push_back(size);
    cycleNode.push_back(x);
  }
  int64_t cycles = static_cast<int64_t>(cycleSize.size());
  if (cycles == 1) return 0;
  // per node: the cost of its link (an edge's cost or MISSING_LINK), and the
  // least cost of an edge into it, which bounds the one link of a merge
  // that is not read from a list
  std::vector<Cost> linkOut(static_cast<std::size_t>(n));
  for (int32_t x = 0; x < n; ++x) linkOut[x] = arcs.LinkCost(x, successor[x]);
  // per node: the cost of the link into it, so that the scan of a row
  // reads it in the row's order
  std::vector<Cost> linkIn(static_cast<std::size_t>(n));
  for (int32_t x = 0; x < n; ++x) linkIn[successor[x]] = linkOut[x];
  const bool potentials = !leftPotential.empty();
  // found over every edge before the first scan of rows (along the
  // candidates there may be none)
  std::vector<Cost> leastIn;
  const auto findLeastIn = [&] {
    if (!leastIn.empty()) return;
    leastIn.assign(static_cast<std::size_t>(n), MISSING_LINK);
    for (int32_t x = 0; x < n; ++x) {
      arcs.ForEachEdge(x, [&](int32_t y, int32_t cost) {
        leastIn[y] = std::min<Cost>(leastIn[y], cost);
      });
    }
  };

  using SizedCycle = std::pair<int32_t, int32_t>;  // (size, cycle)
  std::priority_queue<SizedCycle, std::vector<SizedCycle>,
                      std::greater<SizedCycle>>
      smallest;
  for (int32_t id = 0; id < static_cast<int32_t>(cycleSize.size()); ++id) {
    smallest.push({cycleSize[id], id});
  }
  const auto popStale = [&] {
    while (smallest.top().first != cycleSize[smallest.top().second]) {
      smallest.pop();
    }
  };
  struct OpenMerge {
    int32_t b;
    Cost unchanged;
  };
  std::vector<OpenMerge> open;
  open.reserve(static_cast<std::size_t>(n));
  int64_t merges = 0;
  while (cycles > 1) {
    popStale();
    const int32_t id = smallest.top().second;
    smallest.pop();
    cycleSize[id] = 0;  // no longer a cycle of its own: its entries are stale

    int32_t bestA = UNMATCHED;
    int32_t bestB = UNMATCHED;
    Cost bestChange = 0;
    // the best merge along the candidates: a -> bNext, bNext a candidate
    // successor of a, or b -> aNext, b a candidate predecessor of aNext
    if (nearSuccessors != nullptr) {
      const auto weigh = [&](int32_t a, int32_t b, Cost change) {
        if (bestA == UNMATCHED || change < bestChange) {
          bestA = a;
          bestB = b;
          bestChange = change;
        }
      };
      int32_t a = cycleNode[id];
      do {
        const int32_t aNext = successor[a];
        const Entry* out = nearSuccessors->begin(a);
        for (int32_t k = 0; k < nearSuccessors->count[a]; ++k) {
          const int32_t bNext = out[k].rightNode;
          if (cycleOf[bNext] == id) continue;
          const int32_t b = predecessor[bNext];
          weigh(a, b,
                out[k].cost - linkOut[a] - linkIn[bNext] +
                    arcs.LinkCost(b, aNext));
        }
        const Entry* in = nearPredecessors->begin(aNext);
        for (int32_t k = 0; k < nearPredecessors->count[aNext]; ++k) {
          const int32_t b = in[k].rightNode;
          if (cycleOf[b] == id) continue;
          weigh(a, b,
                in[k].cost - linkOut[a] - linkOut[b] +
                    arcs.LinkCost(a, successor[b]));
        }
        a = aNext;
      } while (a != cycleNode[id]);
    }
    // else the best merge over the edges that leave the cycle
    int32_t a = bestA == UNMATCHED ? cycleNode[id] : UNMATCHED;
    if (a != UNMATCHED) findLeastIn();
    while (a != UNMATCHED) {
      const int32_t aNext = successor[a];
      const Cost removedA = linkOut[a];
      const Cost enterANext = leastIn[aNext];
      // the merges at a that the bounds leave, their links b -> aNext asked
      // for together; the bounds only tighten as the best merge improves,
      // so weighing these in order below with the bounds of the moment
      // picks what weighing every edge in order would
      open.clear();
      arcs.ForEachEdge(a, [&](int32_t bNext, int32_t cost) {
        if (cycleOf[bNext] == id) return;
        // each term is an int32 cost or MISSING_LINK; the link b -> aNext
        // costs at least the least edge into aNext, so a merge bounded
        // below by that cannot beat the best one is not looked up
        const Cost unchanged = cost - removedA - linkIn[bNext];
        if (bestA != UNMATCHED && unchanged + enterANext >= bestChange) {
          return;
        }
        const int32_t b = predecessor[bNext];
        arcs.Prefetch(b, aNext);
        open.push_back(OpenMerge{b, unchanged});
      });
      for (const OpenMerge& merge : open) {
        const int32_t b = merge.b;
        const Cost unchanged = merge.unchanged;
        if (bestA != UNMATCHED && unchanged + enterANext >= bestChange) {
          continue;
        }
        // an edge b -> aNext costs at least the sum of their potentials
        // (each within 2^60), a missing link MISSING_LINK
        if (bestA != UNMATCHED && potentials &&
            unchanged + std::min(leftPotential[b] + rightPotential[aNext],
                                 MISSING_LINK) >=
                bestChange) {
          continue;
        }
        const Cost change = unchanged + arcs.LinkCost(b, aNext);
        if (bestA == UNMATCHED || change < bestChange) {
          bestA = a;
          bestB = b;
          bestChange = change;
        }
      }
      a = aNext == cycleNode[id] ? UNMATCHED : aNext;
    }
    if (bestA == UNMATCHED) {
      // no edge leaves the cycle: join it to the next smallest one anyway
      popStale();
      bestA = cycleNode[id];
      bestB = predecessor[cycleNode[smallest.top().second]];
    }

    const int32_t into = cycleOf[bestB];
    for (int32_t x = cycleNode[id]; cycleOf[x] == id; x = successor[x]) {
      cycleOf[x] = into;
      ++cycleSize[into];
    }
    const int32_t aNext = successor[bestA];
    const int32_t bNext = successor[bestB];
    successor[bestA] = bNext;
    predecessor[bNext] = bestA;
    successor[bestB] = aNext;
    predecessor[aNext] = bestB;
    linkOut[bestA] = arcs.LinkCost(bestA, bNext);
    linkOut[bestB] = arcs.LinkCost(bestB, aNext);
    linkIn[bNext] = linkOut[bestA];
    linkIn[aNext] = linkOut[bestB];
    smallest.push({cycleSize[into], into});
    --cycles;
    ++merges;
  }
  return merges;
}

}  // namespace

int64_t MergeCycles(const ArcCosts& arcs, std::vector<int32_t>& successor,
                    const std::vector<Cost>& leftPotential,
                    const std::vector<Cost>& rightPotential) {
  return Merge(arcs, successor, leftPotential, rightPotential, nullptr,
               nullptr);
}

int64_t MergeCyclesAlongCandidates(const ArcCosts& arcs,
                                   std::vector<int32_t>& successor,
                                   const CandidateLists& nearSuccessors,
                                   const CandidateLists& nearPredecessors,
                                   const std::vector<Cost>& leftPotential,
                                   const std::vector<Cost>& rightPotential) {
  return Merge(arcs, successor, leftPotential, rightPotential,
               &nearSuccessors, &nearPredecessors);
}

std::vector<int32_t> FewestEntriesOrder(const ArcCosts& arcs,
                                        const Precedences& precedences,
                                        const SuccessorAssignment& assignment) {
  const int32_t n = arcs.n;
  const auto reduced = [&](int32_t x, int32_t y, int32_t cost) {
    return Cost{cost} - assignment.leftPotential[x] -
           assignment.rightPotential[y];
  };
  // per node: the edges into it from nodes not yet left behind
  std::vector<int32_t> entries(static_cast<std::size_t>(n), 0);
  for (int32_t x = 0; x < n; ++x) {
    arcs.ForEachEdge(x, [&](int32_t y, int32_t) { ++entries[y]; });
  }
  std::vector<int64_t> waiting(static_cast<std::size_t>(n), 0);
  std::vector<char> placed(static_cast<std::size_t>(n), 0);
  // the ready nodes by (entries left, node), stale entries skipped
  using Ready = std::pair<int32_t, int32_t>;
  std::priority_queue<Ready, std::vector<Ready>, std::greater<Ready>> ready;
  for (int32_t x = 0; x < n - 1; ++x) {
    waiting[x] = precedences.empty() ? 0
                                     : precedences.earlierStart[x + 1] -
                                           precedences.earlierStart[x];
    if (waiting[x] == 0) ready.push({entries[x], x});
  }
  const auto isReady = [&](int32_t y) {
    return y != n - 1 && !placed[y] && waiting[y] == 0;
  };
  std::vector<int32_t> result;
  result.reserve(static_cast<std::size_t>(n));
  int32_t current = n - 1;
  for (int32_t step = 0; step < n - 1; ++step) {
    int32_t chosen = UNMATCHED;
    Cost chosenReduced = 0;
    arcs.ForEachEdge(current, [&](int32_t y, int32_t cost) {
      if (!isReady(y)) return;
      const Cost r = reduced(current, y, cost);
      if (chosen == UNMATCHED || entries[y] < entries[chosen] ||
          (entries[y] == entries[chosen] &&
           (r < chosenReduced || (r == chosenReduced && y < chosen)))) {
        chosen = y;
        chosenReduced = r;
      }
    });
    if (chosen == UNMATCHED) {
      while (!isReady(ready.top().second) ||
             ready.top().first != entries[ready.top().second]) {
        ready.pop();
      }
      chosen = ready.top().second;
    }
    placed[chosen] = 1;
    result.push_back(chosen);
    // the current node is left behind: it enters nothing any more
    if (current != n - 1) {
      arcs.ForEachEdge(current, [&](int32_t y, int32_t) {
        --entries[y];
        if (isReady(y)) ready.push({entries[y], y});
      });
    }
    if (!precedences.empty()) {
      for (int64_t e = precedences.laterStart[chosen];
           e < precedences.laterStart[chosen + 1]; ++e) {
        const int32_t y = precedences.later[e];
        if (--waiting[y] == 0 && y != n - 1) ready.push({entries[y], y});
      }
    }
    current = chosen;
  }
  result.push_back(n - 1);
  return result;
}

}  // namespace graphopt
