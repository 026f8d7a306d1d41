// SPDX-License-Identifier: MIT
#include "precedences/precedences.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <stdexcept>
#include <utility>

#include "vocabulary.h"

namespace graphopt {
namespace {

// Fills `start` (n + 1 offsets) and `targets` with the lists of the pairs
// grouped by their `from` end: a counting pass, then a filling pass.
void GroupPairs(int32_t n, int64_t pairCount, const int32_t* pairs, int from,
                std::vector<int64_t>& start, std::vector<int32_t>& targets) {
  start.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int64_t k = 0; k < pairCount; ++k) ++start[pairs[2 * k + from]];
  OffsetsFromCounts(start);
  targets.resize(static_cast<std::size_t>(pairCount));
  std::vector<int64_t> next(start.begin(), start.end() - 1);
  for (int64_t k = 0; k < pairCount; ++k) {
    targets[next[pairs[2 * k + from]]++] = pairs[2 * k + 1 - from];
  }
}

}  // namespace

void OffsetsFromCounts(std::vector<int64_t>& count) {
  int64_t sum = 0;
  for (int64_t& entry : count) {
    const int64_t here = entry;
    entry = sum;
    sum += here;
  }
}

std::optional<Precedences> BuildPrecedences(int32_t n, int64_t pairCount,
                                            const int32_t* pairs) {
  if (n < 0 || pairCount < 0) throw std::length_error("negative size");
  for (int64_t k = 0; k < pairCount; ++k) {
    const int32_t before = pairs[2 * k];
    const int32_t after = pairs[2 * k + 1];
    if (before < 0 || before >= n || after < 0 || after >= n) return {};
    if (before == after || before == n - 1) return {};
  }
  // no pairs: no lists and nothing to sort (empty() holds)
  if (pairCount == 0) return Precedences{};
  Precedences precedences;
  GroupPairs(n, pairCount, pairs, 0, precedences.laterStart, precedences.later);
  GroupPairs(n, pairCount, pairs, 1, precedences.earlierStart,
             precedences.earlier);

  // acyclic exactly when a topological order reaches every node
  std::vector<int64_t> waiting(static_cast<std::size_t>(n));
  std::vector<int32_t> ready;
  ready.reserve(static_cast<std::size_t>(n));
  for (int32_t x = 0; x < n; ++x) {
    waiting[x] = precedences.earlierStart[x + 1] - precedences.earlierStart[x];
    if (waiting[x] == 0) ready.push_back(x);
  }
  for (std::size_t k = 0; k < ready.size(); ++k) {
    const int32_t x = ready[k];
    for (int64_t e = precedences.laterStart[x];
         e < precedences.laterStart[x + 1]; ++e) {
      const int32_t y = precedences.later[e];
      if (--waiting[y] == 0) ready.push_back(y);
    }
  }
  if (ready.size() != static_cast<std::size_t>(n)) return {};
  precedences.topological = std::move(ready);
  for (int32_t x = 0; x < n; ++x) {
    if (precedences.laterStart[x + 1] > precedences.laterStart[x]) {
      precedences.tails.push_back(x);
    }
  }
  return precedences;
}

bool KeepsPrecedences(const Precedences& precedences,
                      const std::vector<int32_t>& position) {
  if (precedences.empty()) return true;
  const int32_t n = static_cast<int32_t>(position.size());
  for (int32_t x = 0; x < n; ++x) {
    for (int64_t e = precedences.laterStart[x];
         e < precedences.laterStart[x + 1]; ++e) {
      if (position[precedences.later[e]] < position[x]) return false;
    }
  }
  return true;
}

bool BlockExchangeKeepsPrecedences(const Precedences& precedences,
                                   const std::vector<int32_t>& order,
                                   const std::vector<int32_t>& position,
                                   int32_t lo, int32_t mid, int32_t hi) {
  if (precedences.empty()) return true;
  if (mid - lo <= hi - mid + 1) {
    // the later nodes of the first block must not lie in the second
    for (int32_t p = lo; p < mid; ++p) {
      const int32_t x = order[p];
      for (int64_t e = precedences.laterStart[x];
           e < precedences.laterStart[x + 1]; ++e) {
        const int32_t q = position[precedences.later[e]];
        if (q >= mid && q <= hi) return false;
      }
    }
  } else {
    // the earlier nodes of the second block must not lie in the first
    for (int32_t p = mid; p <= hi; ++p) {
      const int32_t y = order[p];
      for (int64_t e = precedences.earlierStart[y];
           e < precedences.earlierStart[y + 1]; ++e) {
        const int32_t q = position[precedences.earlier[e]];
        if (q >= lo && q < mid) return false;
      }
    }
  }
  return true;
}

void DropUnusableLinks(const Precedences& precedences, CostGraph& graph) {
  if (precedences.empty()) return;
  const int32_t n = static_cast<int32_t>(graph.size());
  const auto laterCount = [&](int32_t x) {
    return precedences.laterStart[x + 1] - precedences.laterStart[x];
  };
  const auto earlierCount = [&](int32_t x) {
    return precedences.earlierStart[x + 1] - precedences.earlierStart[x];
  };
  // the nodes in some pair, in topological order, numbered by their rank
  std::vector<int32_t> rank(static_cast<std::size_t>(n), UNMATCHED);
  std::vector<int32_t> ranked;
  for (const int32_t x : precedences.topological) {
    if (laterCount(x) + earlierCount(x) == 0) continue;
    rank[x] = static_cast<int32_t>(ranked.size());
    ranked.push_back(x);
  }
  const int32_t m = static_cast<int32_t>(ranked.size());
  // per ranked node, for the 64 sources of the round: the sources that reach
  // it by one pair or more, by two or more, and that it reaches
  std::vector<uint64_t> reachedBy(static_cast<std::size_t>(m));
  std::vector<uint64_t> reachedByTwo(static_cast<std::size_t>(m));
  std::vector<uint64_t> reaches(static_cast<std::size_t>(m));
  for (int32_t first = 0; first < m; first += 64) {
    const int32_t last = std::min(m, first + 64);  // sources first .. last-1
    const auto bit = [&](int32_t r) {
      return r >= first && r < last ? uint64_t{1} << (r - first) : 0;
    };
    // a source reaches only nodes of higher rank, and is reached only from
    // nodes of lower rank
    std::fill(reachedBy.begin(), reachedBy.end(), 0);
    std::fill(reachedByTwo.begin(), reachedByTwo.end(), 0);
    std::fill(reaches.begin(), reaches.end(), 0);
    for (int32_t r = first; r < m; ++r) {
      const int32_t x = ranked[r];
      const uint64_t carried = reachedBy[r] | bit(r);
      for (int64_t e = precedences.laterStart[x];
           e < precedences.laterStart[x + 1]; ++e) {
        const int32_t y = rank[precedences.later[e]];
        reachedBy[y] |= carried;
        reachedByTwo[y] |= reachedBy[r];
      }
    }
    for (int32_t r = last - 1; r >= 0; --r) {
      const int32_t x = ranked[r];
      uint64_t gathered = 0;
      for (int64_t e = precedences.laterStart[x];
           e < precedences.laterStart[x + 1]; ++e) {
        const int32_t y = rank[precedences.later[e]];
        gathered |= reaches[y] | bit(y);
      }
      reaches[r] = gathered;
    }
    // the links out of the sources; the one out of n - 1 closes the path
    // and is tested below
    for (int32_t r = first; r < last; ++r) {
      const int32_t x = ranked[r];
      if (x == n - 1) continue;
      const uint64_t self = bit(r);
      std::erase_if(graph[x], [&](const Entry& entry) {
        const int32_t y = rank[entry.rightNode];
        if (y == UNMATCHED) return false;
        // y before x, or a node between x and y
        return (reaches[y] & self) != 0 || (reachedByTwo[y] & self) != 0;
      });
    }
  }
  // node n - 1 comes last: after it the first node, which has no earlier
  // node, and before it a node whose later nodes are n - 1 at most
  std::erase_if(graph[n - 1], [&](const Entry& entry) {
    return earlierCount(entry.rightNode) != 0;
  });
  for (int32_t x = 0; x < n - 1; ++x) {
    bool laterThanLast = false;
    for (int64_t e = precedences.laterStart[x];
         e < precedences.laterStart[x + 1]; ++e) {
      laterThanLast = laterThanLast || precedences.later[e] != n - 1;
    }
    if (!laterThanLast) continue;
    std::erase_if(graph[x],
                  [&](const Entry& entry) { return entry.rightNode == n - 1; });
  }
}

std::vector<int32_t> OrderKeepingPrecedences(
    const Precedences& precedences, const std::vector<int32_t>& order) {
  // a path ends at node n - 1 already
  if (precedences.empty()) return order;
  const int32_t n = static_cast<int32_t>(order.size());
  std::vector<int32_t> position(static_cast<std::size_t>(n));
  for (int32_t p = 0; p < n; ++p) position[order[p]] = p;
  std::vector<int64_t> waiting(static_cast<std::size_t>(n));
  // ready nodes by their position in `order`, the earliest on top
  std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>>
      ready;
  for (int32_t x = 0; x < n - 1; ++x) {
    waiting[x] = precedences.earlierStart[x + 1] - precedences.earlierStart[x];
    if (waiting[x] == 0) ready.push(position[x]);
  }
  std::vector<int32_t> result;
  result.reserve(static_cast<std::size_t>(n));
  while (!ready.empty()) {
    const int32_t x = order[ready.top()];
    ready.pop();
    result.push_back(x);
    for (int64_t e = precedences.laterStart[x];
         e < precedences.laterStart[x + 1]; ++e) {
      const int32_t y = precedences.later[e];
      if (--waiting[y] == 0 && y != n - 1) ready.push(position[y]);
    }
  }
  // node n - 1 comes after every other node and precedes none
  result.push_back(n - 1);
  return result;
}

std::vector<int32_t> GreedyOrderKeepingPrecedences(
    const Precedences& precedences, const CostGraph& graph) {
  const int32_t n = static_cast<int32_t>(graph.size());
  std::vector<int64_t> waiting(static_cast<std::size_t>(n));
  std::vector<char> placed(static_cast<std::size_t>(n), 0);
  // ready nodes by index, the least on top; placed ones are skipped on top
  std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>>
      ready;
  for (int32_t x = 0; x < n - 1; ++x) {
    waiting[x] = precedences.empty() ? 0
                                     : precedences.earlierStart[x + 1] -
                                           precedences.earlierStart[x];
    if (waiting[x] == 0) ready.push(x);
  }
  std::vector<int32_t> result;
  result.reserve(static_cast<std::size_t>(n));
  int32_t current = n - 1;
  for (int32_t step = 0; step < n - 1; ++step) {
    int32_t chosen = UNMATCHED;
    int32_t chosenCost = 0;
    for (const Entry& entry : graph[current]) {
      const int32_t y = entry.rightNode;
      if (y == n - 1 || placed[y] || waiting[y] != 0) continue;
      if (chosen == UNMATCHED || entry.cost < chosenCost) {
        chosen = y;
        chosenCost = entry.cost;
      }
    }
    if (chosen == UNMATCHED) {
      while (placed[ready.top()]) ready.pop();
      chosen = ready.top();
    }
    placed[chosen] = 1;
    result.push_back(chosen);
    if (precedences.empty()) {
      current = chosen;
      continue;
    }
    for (int64_t e = precedences.laterStart[chosen];
         e < precedences.laterStart[chosen + 1]; ++e) {
      const int32_t y = precedences.later[e];
      if (--waiting[y] == 0 && y != n - 1) ready.push(y);
    }
    current = chosen;
  }
  result.push_back(n - 1);
  return result;
}

}  // namespace graphopt
