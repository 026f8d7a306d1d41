// SPDX-License-Identifier: MIT
#include "improve_path/gap_search.h"

#include <algorithm>
#include <cstddef>

#include "check.h"

namespace graphopt {
namespace {

// The place of the node after which a segment goes, along the path: node
// n - 1 ends the path, so a segment put after it becomes the path's first.
int32_t RankAfter(const Tour& tour, int32_t after) {
  return after == tour.n - 1 ? -1 : tour.Rank(after);
}

// Whether some node of first .. last has a node of `list` (earlier or
// later ones) ranked in lo .. hi.
bool ListHitsRanks(const Tour& tour, const std::vector<int64_t>& start,
                   const std::vector<int32_t>& list, int32_t first,
                   int32_t last, int32_t lo, int32_t hi) {
  for (int32_t x = first;; x = tour.Successor(x)) {
    for (int64_t e = start[x]; e < start[x + 1]; ++e) {
      const int32_t r = tour.Rank(list[e]);
      if (r >= lo && r <= hi) return true;
    }
    if (x == last) return false;
  }
}

// The search's state: the tour, the weights of the gaps' ends and the gaps
// by their first node.
struct GapSearch {
  Tour& tour;
  const ArcCosts& arcs;
  const Precedences& precedences;
  std::vector<int32_t> in;  // the nodes with an edge into x: inStart[x] ..
  std::vector<int64_t> inStart;
  std::vector<int64_t> outWeight;  // per node: a gap out of it weighs this
  std::vector<int64_t> inWeight;   // plus this at the node it leads to
  std::vector<int32_t> gaps;       // the nodes whose link is no edge
  std::vector<int32_t> gapIndex;   // per node: its place in gaps, or -1
  int64_t steps = 0;

  bool IsGap(int32_t x, int32_t y) const {
    return arcs.LinkCost(x, y) == MISSING_LINK;
  }
  int64_t Weight(int32_t x, int32_t y) const {
    return IsGap(x, y) ? outWeight[x] + inWeight[y] : 0;
  }
  // the gap out of x weighs one more from now on
  void Raise(int32_t x) {
    ++outWeight[x];
    ++inWeight[tour.Successor(x)];
  }
  void Track(int32_t x) {
    const bool gap = tour.linkCost[x] == MISSING_LINK;
    if (gap && gapIndex[x] < 0) {
      gapIndex[x] = static_cast<int32_t>(gaps.size());
      gaps.push_back(x);
    } else if (!gap && gapIndex[x] >= 0) {
      const int32_t moved = gaps.back();
      gaps[gapIndex[x]] = moved;
      gapIndex[moved] = gapIndex[x];
      gaps.pop_back();
      gapIndex[x] = -1;
    }
  }
};

struct Candidate {
  Exchange exchange{};
  int64_t change = 0;  // weighted gaps after minus before
  bool found = false;
};

// Keeps `exchange` in `best` when it is better.
void Keep(GapSearch& search, const Exchange& exchange, Candidate& best) {
  const Tour& tour = search.tour;
  const int32_t afterA = tour.Successor(exchange.a);
  const int32_t afterB = tour.Successor(exchange.b);
  const int32_t afterC = tour.Successor(exchange.c);
  const int64_t change =
      search.Weight(exchange.a, afterB) + search.Weight(exchange.b, afterC) +
      search.Weight(exchange.c, afterA) - search.Weight(exchange.a, afterA) -
      search.Weight(exchange.b, afterB) - search.Weight(exchange.c, afterC);
  if (!best.found || change < best.change) {
    best.exchange = exchange;
    best.change = change;
    best.found = true;
  }
}

// Weighs `move` and keeps it in `best` when it is legal and better.
// Returns whether it keeps the precedences.
bool Weigh(GapSearch& search, const SegmentMove& move, Candidate& best) {
  ++search.steps;
  const Tour& tour = search.tour;
  if (!MoveKeepsPrecedences(tour, search.precedences, move)) return false;
  Keep(search, ExchangeOf(tour, move), best);
  return true;
}

// The best move that makes the gap u -> v an edge's link, or puts its ends
// next to an edge elsewhere: a segment from an edge's end w of u (or ending
// at a node x with an edge to v) goes between u and v; the segment from v
// goes after such an x; the segment ending at u goes before such a w.
Candidate BestMoveAt(GapSearch& search, int32_t u) {
  const Tour& tour = search.tour;
  const int32_t last = tour.n - 1;
  const int32_t v = tour.Successor(u);
  Candidate best;
  auto gapAfter = [&](int32_t x) {
    return tour.linkCost[x] == MISSING_LINK;
  };
  // segments out of the edges u -> w
  for (const Entry& entry : search.arcs.graph[u]) {
    const int32_t w = entry.rightNode;
    if (w == v || w == last) continue;
    // w .. z between u and v
    int32_t z = w;
    for (int32_t k = 0; k < GAP_SEGMENT_LENGTH; ++k) {
      if (z == last || z == u) break;
      const bool legal = Weigh(search, SegmentMove{w, z, u}, best);
      // moved ahead past more nodes stays illegal
      if (!legal && RankAfter(tour, u) < tour.Rank(w)) break;
      if (gapAfter(z)) break;
      z = tour.Successor(z);
    }
    // y .. u before w
    if (u == last) continue;
    const int32_t before = tour.Predecessor(w);
    int32_t y = u;
    for (int32_t k = 0; k < GAP_SEGMENT_LENGTH; ++k) {
      if (y == last || y == w || y == before) break;
      Weigh(search, SegmentMove{y, u, before}, best);
      if (gapAfter(tour.Predecessor(y))) break;
      y = tour.Predecessor(y);
    }
  }
  // segments into the edges x -> v
  for (int64_t e = search.inStart[v]; e < search.inStart[v + 1]; ++e) {
    const int32_t x = search.in[e];
    if (x == u) continue;
    // y .. x between u and v
    if (x != last) {
      int32_t y = x;
      for (int32_t k = 0; k < GAP_SEGMENT_LENGTH; ++k) {
        if (y == last || y == v) break;
        const bool legal = Weigh(search, SegmentMove{y, x, u}, best);
        // moved behind past more nodes stays illegal
        if (!legal && RankAfter(tour, u) > tour.Rank(x)) break;
        if (gapAfter(tour.Predecessor(y))) break;
        y = tour.Predecessor(y);
      }
    }
    // v .. z after x
    int32_t z = v;
    for (int32_t k = 0; k < GAP_SEGMENT_LENGTH; ++k) {
      if (z == last || z == x) break;
      Weigh(search, SegmentMove{v, z, x}, best);
      if (gapAfter(z)) break;
      z = tour.Successor(z);
    }
  }
  return best;
}

}  // namespace

Exchange ExchangeOf(const Tour& tour, const SegmentMove& move) {
  if (RankAfter(tour, move.after) < tour.Rank(move.first)) {
    return Exchange{move.after, tour.Predecessor(move.first), move.last};
  }
  return Exchange{tour.Predecessor(move.first), move.last, move.after};
}

bool MoveKeepsPrecedences(const Tour& tour, const Precedences& precedences,
                          const SegmentMove& move) {
  if (precedences.empty()) return true;
  const int32_t at = RankAfter(tour, move.after);
  const int32_t first = tour.Rank(move.first);
  if (at < first) {
    // the segment moves ahead past the nodes ranked at + 1 .. first - 1
    return !ListHitsRanks(tour, precedences.earlierStart, precedences.earlier,
                          move.first, move.last, at + 1, first - 1);
  }
  // behind, past those ranked after its last node .. at
  return !ListHitsRanks(tour, precedences.laterStart, precedences.later,
                        move.first, move.last, tour.Rank(move.last) + 1, at);
}

bool CloseGaps(Tour& tour, const ArcCosts& arcs,
               const Precedences& precedences, int64_t stepBudget) {
  const int32_t n = tour.n;
  GRAPHOPT_CHECK(tour.brokenPrecedences == 0 && !arcs.IsComplete());
  if (tour.missingLinks == 0) return true;
  GapSearch search{tour, arcs, precedences, {}, {}, {}, {}, {}, {}};
  search.inStart.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int32_t x = 0; x < n; ++x) {
    for (const Entry& entry : arcs.graph[x]) ++search.inStart[entry.rightNode];
  }
  OffsetsFromCounts(search.inStart);
  search.in.resize(static_cast<std::size_t>(search.inStart[n]));
  {
    std::vector<int64_t> fill(search.inStart.begin(), search.inStart.end() - 1);
    for (int32_t x = 0; x < n; ++x) {
      for (const Entry& entry : arcs.graph[x]) {
        search.in[fill[entry.rightNode]++] = x;
      }
    }
  }
  search.outWeight.assign(static_cast<std::size_t>(n), 1);
  search.inWeight.assign(static_cast<std::size_t>(n), 1);
  search.gapIndex.assign(static_cast<std::size_t>(n), -1);
  for (int32_t x = 0; x < n; ++x) search.Track(x);

  int64_t fewest = tour.missingLinks;
  std::vector<int32_t> best = tour.Order();
  Journal journal;
  // the gaps in turn: each makes its best move when that lowers the weight
  // of the gaps, else it weighs one more from then on
  std::size_t turn = 0;
  while (tour.missingLinks > 0 && search.steps < stepBudget) {
    if (turn >= search.gaps.size()) turn = 0;
    const int32_t u = search.gaps[turn];
    const Candidate found = BestMoveAt(search, u);
    if (!found.found || found.change >= 0) {
      search.Raise(u);
      ++turn;
      continue;
    }
    const Exchange exchange = found.exchange;
    ApplyExchange(tour, arcs, exchange, 0, journal);
    search.Track(exchange.a);
    search.Track(exchange.b);
    search.Track(exchange.c);
    if (tour.missingLinks < fewest) {
      fewest = tour.missingLinks;
      if (fewest > 0) best = tour.Order();
    }
  }
  if (tour.missingLinks == 0) return true;
  if (tour.missingLinks > fewest) SetTour(tour, arcs, precedences, best);
  return false;
}

}  // namespace graphopt
