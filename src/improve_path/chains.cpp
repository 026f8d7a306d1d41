// SPDX-License-Identifier: MIT
#include "improve_path/chains.h"

#include <algorithm>
#include <limits>

#include "check.h"

namespace graphopt {
namespace {

// The exchanges tried below each level of a chain, the most promising
// first (most gain so far): every one at the first level has its own
// chains tried, fewer further down.
constexpr Breadth CHAIN_BREADTH = {8, 4, 0, 0, 0};
// From a link that is no edge, every exchange of the first level has its
// chains tried, the 32 best below each and the 8 best below those, and the
// whole tree is searched for the chain of most gain: such gaps are few, and
// a closure found early may cost far more than one a level further down.
constexpr Breadth GAP_BREADTH = {CANDIDATE_COUNT * CANDIDATE_COUNT, 32, 8, 0,
                                 0};

// An exchange of a level and the gain of the chain up to it, its new gap's
// link not counted; `end` is the gap's moving end after it.
struct Step {
  Cost gain;
  Exchange exchange;
  int32_t end;
};

// The search of chains in one direction. Forward, the gap is the link
// t -> s: an exchange adds t -> f (f a candidate of t) and e2 -> g (g a
// candidate of e2, the node before f, and past f), removes e2 -> f and
// e3 -> g (e3 before g), and leaves the gap e3 -> s, which closes the chain
// when it is an edge. Backward the same on the reversed tour: the gap's
// tail s stays and its head moves.
template <bool kBackward>
class ChainFinder {
 public:
  // `breadth`: per level, the exchanges whose chains are tried further
  // `reduced`: the gains so far are of the reduced costs under the search's
  // potentials (Search::leftPotential)
  ChainFinder(const Search& search, const Breadth& breadth, bool stopEarly,
              bool reduced)
      : search_(search),
        breadth_(breadth),
        stopEarly_(stopEarly),
        reduced_(reduced && search.leftPotential != nullptr &&
                 search.rightPotential != nullptr),
        keepPrecedences_(!search.precedences.empty() &&
                         search.tour.brokenPrecedences == 0),
        pending_(search.tour, search.arcs),
        near_(kBackward ? search.nearPredecessors : search.nearSuccessors) {}

  // The chains from the link out of t1 (backward: into t1).
  void Search(int32_t t1) {
    fixed_ = Next(t1);
    Level(0, t1, LinkOut(t1) - TailPotential(t1) - HeadPotential(fixed_));
  }
  const Chain& best() const { return best_; }
  int64_t steps() const { return steps_; }
  bool found() const { return best_.size > 0; }

 private:
  int32_t Next(int32_t x) const {
    return kBackward ? pending_.Predecessor(x) : pending_.Successor(x);
  }
  int32_t Previous(int32_t x) const {
    return kBackward ? pending_.Successor(x) : pending_.Predecessor(x);
  }
  // the cost of the link from x to Next(x)
  Cost LinkOut(int32_t x) const {
    return pending_.LinkOut(kBackward ? pending_.Predecessor(x) : x);
  }
  int32_t Distance(int32_t from, int32_t x) const {
    return kBackward ? pending_.Distance(x, from) : pending_.Distance(from, x);
  }
  // The potentials of a node as the tail and as the head of a link in the
  // search's direction, when the gains are of reduced costs (else 0).
  Cost TailPotential(int32_t x) const {
    if (!reduced_) return 0;
    return (kBackward ? *search_.rightPotential : *search_.leftPotential)[x];
  }
  Cost HeadPotential(int32_t x) const {
    if (!reduced_) return 0;
    return (kBackward ? *search_.leftPotential : *search_.rightPotential)[x];
  }
  bool Breaks(const Exchange& exchange) const {
    return keepPrecedences_ && pending_.Breaks(search_.precedences, exchange);
  }
  Cost Closing(int32_t e3) const {
    return kBackward ? search_.arcs.Find(fixed_, e3)
                     : search_.arcs.Find(e3, fixed_);
  }

  // Tries the exchanges of level `level` from the gap t -> fixed_ with the
  // gain `gain` so far (the removed links' costs minus the added ones', the
  // gap's link counted as removed; reduced costs when reduced_); true when
  // the search is over.
  bool Level(int32_t level, int32_t t, Cost gain) {
    const int32_t s = fixed_;
    std::array<Step, CANDIDATE_COUNT * CANDIDATE_COUNT> steps;
    int32_t count = 0;
    const bool deeper = level + 1 < CHAIN_DEPTH && breadth_[level] > 0;
    const Cost tailT = TailPotential(t);
    const Cost headS = HeadPotential(s);
    const Entry* firstList = near_.begin(t);
    for (int32_t k = 0; k < near_.count[t]; ++k) {
      const int32_t f = firstList[k].rightNode;
      const Cost headF = HeadPotential(f);
      // t -> f comes in
      const Cost gainFirst = gain - (firstList[k].cost - tailT - headF);
      if (gainFirst <= 0 || f == s) continue;
      const int32_t distanceF = Distance(s, f);
      const int32_t e2 = Previous(f);
      // e2 -> f goes, e2 -> g comes in: e2's potential cancels
      const Cost removedSecond = LinkOut(e2) - headF;
      const Entry* secondList = near_.begin(e2);
      for (int32_t l = 0; l < near_.count[e2]; ++l) {
        const int32_t g = secondList[l].rightNode;
        const Cost headG = HeadPotential(g);
        const Cost gainSecond =
            gainFirst + removedSecond - secondList[l].cost + headG;
        if (gainSecond <= 0) continue;
        if (Distance(s, g) <= distanceF) continue;
        const int32_t e3 = Previous(g);
        ++steps_;
        // e3 -> g goes
        const Cost tailE3 = TailPotential(e3);
        const Cost open = gainSecond + LinkOut(e3) - tailE3 - headG;
        // the tails of the three removed links in the forward direction
        const Exchange exchange =
            kBackward ? Exchange{s, g, f} : Exchange{t, e2, e3};
        const Cost closing = Closing(e3);
        // e3 -> s closes the chain, when it is an edge: its gain, the same
        // in either costs
        if (closing != NO_EDGE) {
          const Cost closed = open - (closing - tailE3 - headS);
          if (closed > best_.gain && !Breaks(exchange)) {
            best_.size = level + 1;
            for (int32_t m = 0; m < level; ++m) {
              best_.exchanges[m] = pending_.exchange(m);
            }
            best_.exchanges[level] = exchange;
            best_.gain = closed;
          }
        }
        if (deeper) steps[count++] = Step{open, exchange, e3};
      }
    }
    if (stopEarly_ && found()) return true;
    if (!deeper) return false;
    const int32_t tried = std::min(count, breadth_[level]);
    std::partial_sort(steps.begin(), steps.begin() + tried,
                      steps.begin() + count,
                      [](const Step& a, const Step& b) {
                        return a.gain > b.gain;
                      });
    for (int32_t k = 0; k < tried; ++k) {
      if (Breaks(steps[k].exchange)) continue;
      pending_.Push(steps[k].exchange);
      const bool over = Level(level + 1, steps[k].end, steps[k].gain);
      pending_.Pop();
      if (over) return true;
    }
    return false;
  }

  const graphopt::Search& search_;
  const Breadth breadth_;
  const bool stopEarly_;  // end at the first level where a chain gains
  const bool reduced_;
  // on a tour that keeps every precedence, every level of a chain keeps
  // them too: an exchange that breaks one is neither closed nor followed
  const bool keepPrecedences_;
  PendingTour pending_;
  const CandidateLists& near_;
  int32_t fixed_ = UNMATCHED;  // the gap's end that stays
  Chain best_;  // gain 0 until a chain gains
  int64_t steps_ = 0;  // the exchanges weighed
};

}  // namespace

int32_t PendingTour::Successor(int32_t x) const {
  for (int32_t k = size_ - 1; k >= 0; --k) {
    for (const Link& link : levels_[k].links) {
      if (link.tail == x) return link.head;
    }
  }
  return tour_.Successor(x);
}

int32_t PendingTour::Predecessor(int32_t x) const {
  for (int32_t k = size_ - 1; k >= 0; --k) {
    for (const Link& link : levels_[k].links) {
      if (link.head == x) return link.tail;
    }
  }
  return tour_.Predecessor(x);
}

Cost PendingTour::LinkOut(int32_t x) const {
  for (int32_t k = size_ - 1; k >= 0; --k) {
    for (const Link& link : levels_[k].links) {
      if (link.tail == x) return link.cost;
    }
  }
  return tour_.linkCost[x];
}

int32_t PendingTour::Position(int32_t x) const {
  const int32_t n = tour_.n;
  int32_t p = tour_.Position(x);
  for (int32_t k = 0; k < size_; ++k) {
    const Level& level = levels_[k];
    int32_t d = p - level.start;
    if (d < 0) d += n;
    if (d >= 1 && d <= level.length1) {
      d += level.length2;
    } else if (d > level.length1 && d <= level.length1 + level.length2) {
      d -= level.length1;
    }
    p = level.start + d;
    if (p >= n) p -= n;
  }
  return p;
}

bool PendingTour::Breaks(const Precedences& precedences,
                         const Exchange& exchange) const {
  if (precedences.empty()) return false;
  const int32_t n = tour_.n;
  // the two segments that change places along the path, `early` first
  const auto [early, earlyLength, late, lateLength] =
      SegmentsThatSwap(*this, n, exchange);
  const auto inSegment = [n](int32_t p, int32_t start, int32_t length) {
    int32_t d = p - start;
    if (d < 0) d += n;
    return d < length;
  };
  // a pair breaks when its earlier node is in `early` and its later one in
  // `late`: read over the pairs when they are fewer than the shorter
  // segment's nodes, else over that segment's lists
  const int64_t pairCount = static_cast<int64_t>(precedences.later.size());
  const int32_t earlyStart = Position(early);
  const int32_t lateStart = Position(late);
  if (pairCount < std::min(earlyLength, lateLength)) {
    for (const int32_t u : precedences.tails) {
      if (!inSegment(Position(u), earlyStart, earlyLength)) continue;
      for (int64_t e = precedences.laterStart[u];
           e < precedences.laterStart[u + 1]; ++e) {
        if (inSegment(Position(precedences.later[e]), lateStart, lateLength)) {
          return true;
        }
      }
    }
    return false;
  }
  const bool scanEarly = earlyLength <= lateLength;
  const int32_t otherStart = scanEarly ? lateStart : earlyStart;
  const int32_t otherLength = scanEarly ? lateLength : earlyLength;
  int32_t x = scanEarly ? early : late;
  const int32_t scannedLength = scanEarly ? earlyLength : lateLength;
  for (int32_t k = 0; k < scannedLength; ++k, x = Successor(x)) {
    const std::vector<int64_t>& start =
        scanEarly ? precedences.laterStart : precedences.earlierStart;
    const std::vector<int32_t>& list =
        scanEarly ? precedences.later : precedences.earlier;
    for (int64_t e = start[x]; e < start[x + 1]; ++e) {
      if (inSegment(Position(list[e]), otherStart, otherLength)) return true;
    }
  }
  return false;
}

void PendingTour::Push(const Exchange& exchange) {
  GRAPHOPT_CHECK(size_ < CHAIN_DEPTH);
  const int32_t afterA = Successor(exchange.a);
  const int32_t afterB = Successor(exchange.b);
  const int32_t afterC = Successor(exchange.c);
  Level& level = levels_[size_];
  level.exchange = exchange;
  level.start = Position(exchange.a);
  level.length1 = Distance(exchange.a, exchange.b);
  level.length2 = Distance(exchange.b, exchange.c);
  GRAPHOPT_CHECK(level.length1 > 0 && level.length2 > 0 &&
                 level.length1 + level.length2 < tour_.n);
  level.links = {Link{exchange.a, afterB, arcs_.LinkCost(exchange.a, afterB)},
                 Link{exchange.c, afterA, arcs_.LinkCost(exchange.c, afterA)},
                 Link{exchange.b, afterC, arcs_.LinkCost(exchange.b, afterC)}};
  ++size_;
}

Chain FindChain(const Search& search, int32_t t1, bool backward) {
  const Tour& tour = search.tour;
  const bool gap =
      tour.linkCost[backward ? tour.Predecessor(t1) : t1] == MISSING_LINK;
  return FindChainWith(search, t1, backward,
                       gap ? GAP_BREADTH : CHAIN_BREADTH, !gap, false);
}

Chain FindKeepingChain(const Search& search, int32_t t1, bool backward) {
  return FindChainWith(search, t1, backward, CHAIN_BREADTH, true, false);
}

Chain FindChainWith(const Search& search, int32_t t1, bool backward,
                    const Breadth& breadth, bool stopEarly, bool reduced) {
  const auto run = [&](auto& finder) {
    finder.Search(t1);
    Chain chain = finder.found() ? finder.best() : Chain{};
    chain.steps = finder.steps();
    return chain;
  };
  if (backward) {
    ChainFinder<true> finder(search, breadth, stopEarly, reduced);
    return run(finder);
  }
  ChainFinder<false> finder(search, breadth, stopEarly, reduced);
  return run(finder);
}

void ApplyChain(Search& search, const Chain& chain) {
  for (int32_t k = 0; k < chain.size; ++k) {
    const Exchange& exchange = chain.exchanges[k];
    const int64_t change =
        PrecedenceChange(search.tour, search.precedences, exchange,
                         std::numeric_limits<int64_t>::max());
    ApplyExchange(search.tour, search.arcs, exchange, change, search.journal);
    for (const int32_t x : {exchange.a, exchange.b, exchange.c}) {
      search.queue.Push(x);
      search.queue.Push(search.tour.Successor(x));
    }
  }
  search.moves += chain.size;
}

bool ApplyChainKeepingPrecedences(Search& search, const Chain& chain) {
  if (search.precedences.empty()) {
    ApplyChain(search, chain);
    return true;
  }
  Tour& tour = search.tour;
  const int64_t broken = tour.brokenPrecedences;
  Journal own;
  own.recording = true;
  for (int32_t k = 0; k < chain.size; ++k) {
    const Exchange& exchange = chain.exchanges[k];
    const int64_t change =
        PrecedenceChange(tour, search.precedences, exchange,
                         std::numeric_limits<int64_t>::max());
    ApplyExchange(tour, search.arcs, exchange, change, own);
  }
  if (tour.brokenPrecedences > broken) {
    TakeBack(tour, search.arcs, own);
    return false;
  }
  if (search.journal.recording) {
    search.journal.moves.insert(search.journal.moves.end(), own.moves.begin(),
                                own.moves.end());
  }
  for (int32_t k = 0; k < chain.size; ++k) {
    const Exchange& exchange = chain.exchanges[k];
    for (const int32_t x : {exchange.a, exchange.b, exchange.c}) {
      search.queue.Push(x);
      search.queue.Push(tour.Successor(x));
    }
  }
  search.moves += chain.size;
  return true;
}

}  // namespace graphopt
