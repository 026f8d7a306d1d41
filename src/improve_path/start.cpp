// SPDX-License-Identifier: MIT
#include "improve_path/start.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

#include "graphopt.h"
#include "hungarian/hungarian_state.h"

namespace graphopt {

SuccessorAssignment LeastCostAssignment(const ArcCosts& arcs,
                                        std::span<const Edge> sameEdges) {
  const int32_t n = arcs.n;
  SuccessorAssignment assignment;
  std::vector<Edge> links;
  if (sameEdges.empty()) {
    std::size_t count = 0;
    for (const std::vector<Entry>& list : arcs.graph) count += list.size();
    links.reserve(count);
    for (int32_t x = 0; x < n; ++x) {
      for (const Entry& entry : arcs.graph[x]) {
        links.push_back(Edge{x, entry.rightNode, entry.cost});
      }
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

int64_t MergeCycles(const ArcCosts& arcs, std::vector<int32_t>& successor) {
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
  std::vector<Cost> leastIn(static_cast<std::size_t>(n), MISSING_LINK);
  for (int32_t x = 0; x < n; ++x) {
    for (const Entry& entry : arcs.graph[x]) {
      leastIn[entry.rightNode] =
          std::min<Cost>(leastIn[entry.rightNode], entry.cost);
    }
  }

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
  int64_t merges = 0;
  while (cycles > 1) {
    popStale();
    const int32_t id = smallest.top().second;
    smallest.pop();
    cycleSize[id] = 0;  // no longer a cycle of its own: its entries are stale

    // the best merge over the edges that leave the cycle
    int32_t bestA = UNMATCHED;
    int32_t bestB = UNMATCHED;
    Cost bestChange = 0;
    int32_t a = cycleNode[id];
    do {
      const int32_t aNext = successor[a];
      const Cost removedA = linkOut[a];
      const Cost enterANext = leastIn[aNext];
      for (const Entry& entry : arcs.graph[a]) {
        const int32_t bNext = entry.rightNode;
        if (cycleOf[bNext] == id) continue;
        const int32_t b = predecessor[bNext];
        // each term is an int32 cost or MISSING_LINK; the link b -> aNext
        // costs at least the least edge into aNext, so a merge bounded
        // below by that cannot beat the best one is not looked up
        const Cost unchanged = entry.cost - removedA - linkOut[b];
        if (bestA != UNMATCHED && unchanged + enterANext >= bestChange) {
          continue;
        }
        const Cost change = unchanged + arcs.LinkCost(b, aNext);
        if (bestA == UNMATCHED || change < bestChange) {
          bestA = a;
          bestB = b;
          bestChange = change;
        }
      }
      a = aNext;
    } while (a != cycleNode[id]);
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
    smallest.push({cycleSize[into], into});
    --cycles;
    ++merges;
  }
  return merges;
}

std::vector<int32_t> FewestEntriesOrder(const ArcCosts& arcs,
                                        const Precedences& precedences,
                                        const SuccessorAssignment& assignment) {
  const int32_t n = arcs.n;
  const auto reduced = [&](int32_t x, const Entry& entry) {
    return Cost{entry.cost} - assignment.leftPotential[x] -
           assignment.rightPotential[entry.rightNode];
  };
  // per node: the edges into it from nodes not yet left behind
  std::vector<int32_t> entries(static_cast<std::size_t>(n), 0);
  for (const std::vector<Entry>& list : arcs.graph) {
    for (const Entry& entry : list) ++entries[entry.rightNode];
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
    for (const Entry& entry : arcs.graph[current]) {
      const int32_t y = entry.rightNode;
      if (!isReady(y)) continue;
      const Cost r = reduced(current, entry);
      if (chosen == UNMATCHED || entries[y] < entries[chosen] ||
          (entries[y] == entries[chosen] &&
           (r < chosenReduced || (r == chosenReduced && y < chosen)))) {
        chosen = y;
        chosenReduced = r;
      }
    }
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
      for (const Entry& entry : arcs.graph[current]) {
        const int32_t y = entry.rightNode;
        --entries[y];
        if (isReady(y)) ready.push({entries[y], y});
      }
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
