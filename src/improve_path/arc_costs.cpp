// SPDX-License-Identifier: MIT
#include "improve_path/arc_costs.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace graphopt {

Cost ArcCosts::Find(int32_t from, int32_t to) const {
  if (IsComplete()) return from == to ? NO_EDGE : Cost{MatrixCost(from, to)};
  if (!table.empty()) {
    return table[static_cast<std::size_t>(from) * static_cast<std::size_t>(n) +
                 static_cast<std::size_t>(to)];
  }
  const std::vector<Entry>& list = graph[from];
  if (list.size() + 1 == static_cast<std::size_t>(n)) {
    // a complete list holds every other node in order: no search
    return to == from ? NO_EDGE : list[to < from ? to : to - 1].cost;
  }
  const auto found = std::lower_bound(
      list.begin(), list.end(), to,
      [](const Entry& entry, int32_t node) { return entry.rightNode < node; });
  return found != list.end() && found->rightNode == to ? found->cost : NO_EDGE;
}

ArcCosts MakeArcCosts(CostGraph graph) {
  ArcCosts arcs;
  arcs.n = static_cast<int32_t>(graph.size());
  const int32_t n = arcs.n;
  int64_t entryCount = 0;
  for (const std::vector<Entry>& list : graph) {
    entryCount += static_cast<int64_t>(list.size());
  }
  // a table for small graphs where most pairs are edges: at most 8 MiB
  if (n <= 1024 && int64_t{n} * n <= 4 * entryCount) {
    arcs.table.assign(static_cast<std::size_t>(n) * n, NO_EDGE);
    for (int32_t x = 0; x < n; ++x) {
      for (const Entry& entry : graph[x]) {
        arcs.table[static_cast<std::size_t>(x) * n + entry.rightNode] =
            entry.cost;
      }
    }
  }
  arcs.graph = std::move(graph);
  return arcs;
}

namespace {

// Fills `matrix` (`cells` = n * n cells, the diagonal unused) with the
// cheapest cost of every pair of `edges` that enters the graph, as `store`
// turns it into a cell; returns false unless all `pairs` of distinct nodes
// have an edge.
template <typename Cell, typename Store>
bool FillMatrix(int32_t n, std::size_t pairs, std::size_t cells,
                std::span<const Edge> edges, std::vector<Cell>& matrix,
                Store&& store) {
  std::vector<uint64_t> seen((cells + 63) / 64, 0);
  matrix.assign(cells, 0);
  std::size_t distinct = 0;
  for (const Edge& edge : edges) {
    if (!EntersCostGraph(edge, n, SelfEdges::kIgnore)) continue;
    const std::size_t cell =
        static_cast<std::size_t>(edge.leftNode) * static_cast<std::size_t>(n) +
        static_cast<std::size_t>(edge.rightNode);
    uint64_t& word = seen[cell / 64];
    const uint64_t bit = uint64_t{1} << (cell % 64);
    const Cell value = store(edge.cost);
    if ((word & bit) == 0) {
      word |= bit;
      ++distinct;
      matrix[cell] = value;
    } else {
      matrix[cell] = std::min(matrix[cell], value);
    }
  }
  return distinct == pairs;
}

}  // namespace

std::optional<ArcCosts> CompleteArcCosts(int32_t n,
                                         std::span<const Edge> edges) {
  const std::size_t pairs =
      static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1);
  if (n < 2 || edges.size() < pairs) return {};
  const std::size_t cells =
      static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  // the span of the costs that take part, for the narrow form
  int64_t least = std::numeric_limits<int32_t>::max();
  int64_t largest = std::numeric_limits<int32_t>::min();
  for (const Edge& edge : edges) {
    if (!EntersCostGraph(edge, n, SelfEdges::kIgnore)) continue;
    least = std::min<int64_t>(least, edge.cost);
    largest = std::max<int64_t>(largest, edge.cost);
  }
  ArcCosts arcs;
  arcs.n = n;
  if (least <= largest && largest - least <= 0xFFFF) {
    arcs.completeLeast = static_cast<int32_t>(least);
    const auto excess = [&](int32_t cost) {
      return static_cast<uint16_t>(int64_t{cost} - least);
    };
    if (!FillMatrix(n, pairs, cells, edges, arcs.completeNarrow, excess)) return {};
  } else {
    const auto same = [](int32_t cost) { return cost; };
    if (!FillMatrix(n, pairs, cells, edges, arcs.complete, same)) return {};
  }
  return arcs;
}

namespace {

// An edge with its reduced cost, for sorting a node's list.
struct Ranked {
  Cost reduced;
  Entry entry;
};

// The order of the candidates: least reduced cost first, ties by node.
bool Before(const Ranked& a, const Ranked& b) {
  return a.reduced != b.reduced ? a.reduced < b.reduced
                                : a.entry.rightNode < b.entry.rightNode;
}

}  // namespace

void BuildCandidateLists(const ArcCosts& arcs,
                         const std::vector<Cost>& leftPotential,
                         const std::vector<Cost>& rightPotential,
                         CandidateLists& successors,
                         CandidateLists& predecessors) {
  const int32_t n = arcs.n;
  const std::size_t slots = static_cast<std::size_t>(n) * CANDIDATE_COUNT;
  successors.entries.assign(slots, Entry{UNMATCHED, 0});
  successors.count.assign(static_cast<std::size_t>(n), 0);
  predecessors.entries.assign(slots, Entry{UNMATCHED, 0});
  predecessors.count.assign(static_cast<std::size_t>(n), 0);
  const bool potentials = !leftPotential.empty();
  // potentials lie within POTENTIAL_LIMIT, so a reduced cost is exact
  const auto reduced = [&](int32_t x, int32_t y, int32_t cost) {
    return potentials ? Cost{cost} - leftPotential[x] - rightPotential[y]
                      : Cost{cost};
  };

  // per node, its least outgoing edges, kept sorted while its edges stream
  // by
  for (int32_t x = 0; x < n; ++x) {
    Ranked kept[CANDIDATE_COUNT];
    int32_t count = 0;
    arcs.ForEachEdge(x, [&](int32_t y, int32_t cost) {
      const Ranked candidate{reduced(x, y, cost), Entry{y, cost}};
      int32_t k = count;
      if (k == CANDIDATE_COUNT) {
        if (!Before(candidate, kept[k - 1])) return;
        --k;
      } else {
        ++count;
      }
      for (; k > 0 && Before(candidate, kept[k - 1]); --k)
        kept[k] = kept[k - 1];
      kept[k] = candidate;
    });
    Entry* list = successors.entries.data() +
                  static_cast<std::size_t>(x) * CANDIDATE_COUNT;
    for (int32_t k = 0; k < count; ++k) list[k] = kept[k].entry;
    successors.count[x] = count;
  }

  // per node, its least incoming edges so far, kept sorted while the edges
  // stream by: memory in proportion to n, not to the edges
  std::vector<Ranked> least(slots);
  for (int32_t x = 0; x < n; ++x) {
    arcs.ForEachEdge(x, [&](int32_t y, int32_t cost) {
      const Ranked candidate{reduced(x, y, cost), Entry{x, cost}};
      Ranked* kept =
          least.data() + static_cast<std::size_t>(y) * CANDIDATE_COUNT;
      int32_t k = predecessors.count[y];
      if (k == CANDIDATE_COUNT) {
        if (!Before(candidate, kept[k - 1])) return;
        --k;
      } else {
        ++predecessors.count[y];
      }
      for (; k > 0 && Before(candidate, kept[k - 1]); --k)
        kept[k] = kept[k - 1];
      kept[k] = candidate;
    });
  }
  for (int32_t y = 0; y < n; ++y) {
    for (int32_t k = 0; k < predecessors.count[y]; ++k) {
      predecessors.entries[static_cast<std::size_t>(y) * CANDIDATE_COUNT +
                           static_cast<std::size_t>(k)] =
          least[static_cast<std::size_t>(y) * CANDIDATE_COUNT +
                static_cast<std::size_t>(k)]
              .entry;
    }
  }
}

}  // namespace graphopt
