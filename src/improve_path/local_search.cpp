// SPDX-License-Identifier: MIT
#include "improve_path/local_search.h"

#include <algorithm>
#include <limits>

#include "check.h"
#include "improve_path/chains.h"

namespace graphopt {
namespace {

// A kick reorders three segments of at most this many nodes each.
constexpr int32_t KICK_SEGMENT = 50;
// Random places tried per kick before the kick is given up: a kick's new
// links must be edges, which on a sparse graph most places do not offer.
constexpr int32_t KICK_ATTEMPTS = 8;
// The steps of the walk over tours with missing links drawn per kick, of
// which the one that gains most is taken.
constexpr int32_t WALK_CHOICES = 32;
// A kicked tour is kept when it costs at most the best tour's cost plus
// that cost / (n * ALLOWANCE_DIVISOR): a tenth of a mean link.
constexpr int64_t ALLOWANCE_DIVISOR = 10;
// The steps a gap opened by a kick may take to close (GAP_KICK_NODES in
// local_search.h).
constexpr int32_t GAP_STEPS = 50;
// The guided kick looks this many nodes ahead for its segments.
constexpr int32_t KICK_WINDOW = 50;
// On sparse graphs (Search::stopWhenKicksFail), this many kicks in a row
// that find no place end the search: with more than GAP_KICK_NODES nodes
// hardly any kick of edges exists but the bridges (with precedences, one
// that keeps them all), and once those are spent the rest of the stagnation
// count would be spent looking for one.
constexpr int64_t FAILED_KICKS_STOP = 1000;

// A uniform draw from 0 .. bound - 1 (bound >= 1): raw 32-bit values at or
// above the largest multiple of `bound` are drawn again, so every result is
// equally likely and the sequence is the same on every platform.
int32_t Draw(std::mt19937& random, int32_t bound) {
  const uint64_t range = uint64_t{1} << 32;
  const uint64_t limit = range - range % static_cast<uint64_t>(bound);
  for (;;) {
    const uint64_t value = static_cast<uint32_t>(random());
    if (value < limit) {
      return static_cast<int32_t>(value % static_cast<uint64_t>(bound));
    }
  }
}

// Looks for an improving exchange whose first removed link leaves t1
// (forward) or enters it (backward). In the search's direction, with s the
// node after t1: the new link t1 -> f, f from t1's candidates, removes the
// link e2 -> f into f; the new link e2 -> g, g from e2's candidates and past
// f, removes the link e3 -> g; the new link e3 -> s closes the exchange,
// which moves the segment f .. e3 between t1 and s. Every improving exchange
// has an order of its three links in which each step so far gains (the
// removed links cost more than the added ones), so a step that does not
// gain is not followed; while precedences are broken, a step may lose up to
// one missing link's price, which mending one of them repays.
template <bool kBackward>
bool ImproveFrom(Search& search, int32_t t1) {
  const Tour& tour = search.tour;
  const ArcCosts& arcs = search.arcs;
  const CandidateLists& near =
      kBackward ? search.nearPredecessors : search.nearSuccessors;
  const auto next = [&](int32_t x) {
    return kBackward ? tour.Predecessor(x) : tour.Successor(x);
  };
  const auto previous = [&](int32_t x) {
    return kBackward ? tour.Successor(x) : tour.Predecessor(x);
  };
  // the cost of the link from x to next(x)
  const auto linkOut = [&](int32_t x) {
    return kBackward ? tour.linkCost[tour.Predecessor(x)] : tour.linkCost[x];
  };
  // the steps from s to x in the search's direction
  const auto distance = [&](int32_t s, int32_t x) {
    return kBackward ? tour.Distance(x, s) : tour.Distance(s, x);
  };
  const Cost slack = tour.brokenPrecedences > 0 ? MISSING_LINK : 0;

  const int32_t s = next(t1);
  const Cost removedFirst = linkOut(t1);
  // the exchanges whose first two steps gain, in the order they are tried;
  // on a complete graph's matrix whose reads are spread over all of it
  // (Search::overlapReads) their closing links are asked for all at once
  // before any is weighed, so that the reads overlap; elsewhere (lists, the
  // small table, a matrix numbered so that the reads stay near) each is
  // weighed as it is found, which stops at the first improving one. Both
  // try the same exchanges in the same order.
  struct Open {
    int32_t e2;
    int32_t e3;
    int32_t g;
    Cost gainSecond;
    int32_t first;   // the cost of the link to (backward: from) f
    int32_t second;  // the cost of the link to (backward: from) g
  };
  const auto weigh = [&](const Open& step) {
    const Cost closing =
        kBackward ? arcs.LinkCost(s, step.e3) : arcs.LinkCost(step.e3, s);
    const Cost gain = step.gainSecond + linkOut(step.e3) - closing;
    if (gain + slack <= 0) return false;
    // the tails of the three removed links in the forward direction
    const int32_t f = next(step.e2);
    const Exchange exchange = kBackward ? Exchange{s, step.g, f}
                                        : Exchange{t1, step.e2, step.e3};
    // the new links t1 -> f, e2 -> g and e3 -> s, as the exchange's
    // a -> after b, b -> after c and c -> after a (backward: the closing
    // link, g -> e2 and f -> t1)
    const AddedLinks added =
        kBackward ? AddedLinks{closing, step.second, step.first}
                  : AddedLinks{step.first, step.second, closing};
    return TryExchange(search, exchange, gain, added);
  };
  const bool batched = search.overlapReads;
  const bool bounded =
      search.leftPotential != nullptr && search.arcs.IsComplete();
  Open open[CANDIDATE_COUNT * CANDIDATE_COUNT];
  int32_t openCount = 0;
  const Entry* firstList = near.begin(t1);
  for (int32_t k = 0; k < near.count[t1]; ++k) {
    const int32_t f = firstList[k].rightNode;
    const Cost gainFirst = removedFirst - firstList[k].cost;
    if (gainFirst + slack <= 0 || f == s) continue;
    const int32_t distanceF = distance(s, f);
    const int32_t e2 = previous(f);
    const Cost removedSecond = linkOut(e2);
    const Entry* secondList = near.begin(e2);
    for (int32_t l = 0; l < near.count[e2]; ++l) {
      const int32_t g = secondList[l].rightNode;
      const Cost gainSecond = gainFirst + removedSecond - secondList[l].cost;
      if (gainSecond + slack <= 0) continue;
      if (distance(s, g) <= distanceF) continue;
      const int32_t e3 = previous(g);
      // the closing link costs at least the sum of its ends' potentials:
      // an exchange that cannot gain even so is not looked up
      if (bounded) {
        const Cost least = kBackward ? (*search.leftPotential)[s] +
                                           (*search.rightPotential)[e3]
                                     : (*search.leftPotential)[e3] +
                                           (*search.rightPotential)[s];
        if (gainSecond + linkOut(e3) - least + slack <= 0) continue;
      }
      const Open step{e2, e3, g, gainSecond, firstList[k].cost,
                      secondList[l].cost};
      if (!batched) {
        if (weigh(step)) return true;
        continue;
      }
      if (kBackward) {
        arcs.Prefetch(s, e3);
      } else {
        arcs.Prefetch(e3, s);
      }
      open[openCount++] = step;
    }
  }
  for (int32_t i = 0; i < openCount; ++i) {
    if (weigh(open[i])) return true;
  }
  return false;
}

// Applies `exchange` unconditionally (a kick's part), recorded in the
// journal.
void Force(Search& search, const Exchange& exchange) {
  const int64_t change =
      PrecedenceChange(search.tour, search.precedences, exchange,
                       std::numeric_limits<int64_t>::max());
  ApplyExchange(search.tour, search.arcs, exchange, change, search.journal);
  for (const int32_t x : {exchange.a, exchange.b, exchange.c}) {
    search.queue.Push(x);
    search.queue.Push(search.tour.Successor(x));
  }
}

// The node `steps` places after x.
int32_t Ahead(const Tour& tour, int32_t x, int32_t steps) {
  return tour.Ahead(x, steps);
}

// Reorders three consecutive segments B, C, D of random lengths after a
// random node p into D, C, B: four new links, which no single exchange
// takes back. Only where the four new links are edges.
bool ReorderKick(Search& search, std::mt19937& random) {
  const Tour& tour = search.tour;
  const ArcCosts& arcs = search.arcs;
  const int32_t n = tour.n;
  if (n < 4) return false;
  const int32_t longest = std::min(KICK_SEGMENT, (n - 1) / 3);
  for (int32_t attempt = 0; attempt < KICK_ATTEMPTS; ++attempt) {
    const int32_t p = Draw(random, n);
    const int32_t lengthB = 1 + Draw(random, longest);
    const int32_t lengthC = 1 + Draw(random, longest);
    const int32_t lengthD = 1 + Draw(random, longest);
    const int32_t endB = Ahead(tour, p, lengthB);
    const int32_t endC = Ahead(tour, endB, lengthC);
    const int32_t endD = Ahead(tour, endC, lengthD);
    if (arcs.Find(p, tour.Successor(endC)) == NO_EDGE ||
        arcs.Find(endD, tour.Successor(endB)) == NO_EDGE ||
        arcs.Find(endC, tour.Successor(p)) == NO_EDGE ||
        arcs.Find(endB, tour.Successor(endD)) == NO_EDGE) {
      continue;
    }
    Force(search, Exchange{p, endB, endD});  // p C D B
    Force(search, Exchange{p, endC, endD});  // p D C B
    return true;
  }
  return false;
}

// Whether (x, u) splits the tour: x -> u and pred(u) -> succ(x) are edges
// (the first one is, being a candidate) that are not links of the tour.
bool Splits(const Search& search, int32_t x, int32_t u) {
  const Tour& tour = search.tour;
  const int32_t s = tour.Successor(x);
  const int32_t e = tour.Predecessor(u);
  if (u == s || u == x || e == s) return false;
  return search.arcs.Find(e, s) != NO_EDGE;
}

void AddSplit(Search& search, int32_t x, int32_t u) {
  if (!Splits(search, x, u)) return;
  for (const auto& pair : search.splits) {
    if (pair.first == x && pair.second == u) return;
  }
  search.splits.emplace_back(x, u);
}

// Whether the double bridge of the exchanges `first` and then `second`
// (BridgeKickFound) breaks a precedence, on a tour that keeps every one:
// each of the two must keep them on the tour as it is before it (a pair
// the first breaks, its earlier node in B and its later one in C or D,
// stays broken after the second, which keeps B after both).
bool BridgeBreaks(const Search& search, const Exchange& first,
                  const Exchange& second) {
  PendingTour pending(search.tour, search.arcs);
  if (pending.Breaks(search.precedences, first)) return true;
  pending.Push(first);
  return pending.Breaks(search.precedences, second);
}

// A double bridge of two splitting pairs: the pair (p, f) cuts the tour
// into s .. endC and f .. p (s after p, endC before f), and a pair (x, u)
// with x in the first cycle before endC and u in the second after f joins
// them again: B = s .. x, C = after x .. endC, D = f .. before u become
// D, C, B, and the four new links p -> f, endC -> s, x -> u and
// pred(u) -> succ(x) are edges. Of the bridges with a random first pair,
// the one that loses least is taken.
bool BridgeKickFound(Search& search, std::mt19937& random, Cost& announced) {
  const Tour& tour = search.tour;
  const ArcCosts& arcs = search.arcs;
  const int32_t n = tour.n;
  if (!search.splitsBuilt) {
    search.splitsBuilt = true;
    for (int32_t x = 0; x < n; ++x) {
      for (int32_t k = 0; k < search.nearSuccessors.count[x]; ++k) {
        AddSplit(search, x, search.nearSuccessors.begin(x)[k].rightNode);
      }
    }
  }
  std::vector<std::pair<int32_t, int32_t>>& splits = search.splits;
  // drop the pairs that no longer split
  for (std::size_t k = 0; k < splits.size();) {
    if (Splits(search, splits[k].first, splits[k].second)) {
      ++k;
    } else {
      splits[k] = splits.back();
      splits.pop_back();
    }
  }
  if (splits.size() < 2) return false;
  const auto [pick, pickU] =
      splits[static_cast<std::size_t>(Draw(random, static_cast<int32_t>(splits.size())))];
  // on a tour that keeps every precedence, only the bridges that keep them
  const bool keeping =
      !search.precedences.empty() && tour.brokenPrecedences == 0;
  bool found = false;
  Cost chosenGain = 0;
  int32_t seen = 0;
  Exchange first{};
  Exchange second{};
  const auto consider = [&](int32_t p, int32_t f, int32_t x, int32_t u) {
    const int32_t s = tour.Successor(p);
    const int32_t endC = tour.Predecessor(f);
    const int32_t distanceEndC = tour.Distance(s, endC);
    const int32_t distanceX = tour.Distance(s, x);
    if (distanceEndC < 1 || distanceX >= distanceEndC) return;
    const int32_t distanceU = tour.Distance(f, u);
    const int32_t distanceP = tour.Distance(f, p);
    if (distanceU < 1 || distanceU > distanceP) return;
    const int32_t endD = tour.Predecessor(u);
    const int32_t firstC = tour.Successor(x);
    const Cost gain = tour.linkCost[p] + tour.linkCost[x] +
                      tour.linkCost[endC] + tour.linkCost[endD] -
                      arcs.Find(p, f) - arcs.Find(endC, s) - arcs.Find(x, u) -
                      arcs.Find(endD, firstC);
    if (keeping && BridgeBreaks(search, Exchange{p, x, endD},
                                Exchange{p, endC, endD})) {
      return;
    }
    if (seen < std::numeric_limits<int32_t>::max()) ++seen;
    if (found && Draw(random, seen) != 0) return;
    found = true;
    chosenGain = gain;
    first = Exchange{p, x, endD};   // p C D B
    second = Exchange{p, endC, endD};  // p D C B
  };
  for (const auto& [x, u] : splits) {
    if (x == pick && u == pickU) continue;
    consider(pick, pickU, x, u);
    consider(x, u, pick, pickU);
  }
  if (!found) return false;
  Force(search, first);
  Force(search, second);
  announced = chosenGain;
  return true;
}

// An exchange near a random node t1 along the candidate lists, whatever it
// costs: with s after t1, the segment from s to before f (a candidate of t1
// at most KICK_WINDOW nodes after s) and the one from f to before g (a
// candidate of f's predecessor at most KICK_WINDOW nodes further) change
// places, when the link that then joins the second to s is an edge too.
bool GuidedKick(Search& search, std::mt19937& random) {
  const Tour& tour = search.tour;
  const CandidateLists& near = search.nearSuccessors;
  for (int32_t attempt = 0; attempt < KICK_ATTEMPTS; ++attempt) {
    const int32_t t1 = Draw(random, tour.n);
    const int32_t count = near.count[t1];
    if (count == 0) continue;
    const int32_t s = tour.Successor(t1);
    const int32_t firstChoice = Draw(random, count);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t f = near.begin(t1)[(firstChoice + k) % count].rightNode;
      const int32_t distanceF = tour.Distance(s, f);
      if (distanceF == 0 || distanceF > KICK_WINDOW) continue;
      const int32_t e2 = tour.Predecessor(f);
      for (int32_t l = 0; l < near.count[e2]; ++l) {
        const int32_t g = near.begin(e2)[l].rightNode;
        const int32_t distanceG = tour.Distance(s, g);
        if (distanceG <= distanceF || distanceG > distanceF + KICK_WINDOW) {
          continue;
        }
        const int32_t e3 = tour.Predecessor(g);
        if (search.arcs.Find(e3, s) == NO_EDGE) continue;
        Force(search, Exchange{t1, e2, e3});
        return true;
      }
    }
  }
  return false;
}

// A step of a walk over the tours with missing links: the link out of
// `tail` (a missing one, unless `opening`) goes, and so do the links into a
// random candidate f of t1 and into a random candidate g of f's
// predecessor e2 further on; t1 -> f, e2 -> g and the closing link e3 -> s
// (e3 before g) come in, where t1 -> s is the link that goes. The closing
// link may be missing: then the gap has moved to another place, from where
// it may close. In either direction (backward, t1 is the head of the link
// that goes); of a few random steps that keep every precedence kept, the
// one that gains most is taken. `gap` is then the tail of a missing link
// the step brought in, or UNMATCHED.
bool WalkStep(Search& search, std::mt19937& random, int32_t tail, bool opening,
              int32_t& gap) {
  const Tour& tour = search.tour;
  const bool backward = Draw(random, 2) == 1;
  const int32_t t1 = backward ? tour.Successor(tail) : tail;
  const CandidateLists& near =
      backward ? search.nearPredecessors : search.nearSuccessors;
  const auto previous = [&](int32_t x) {
    return backward ? tour.Successor(x) : tour.Predecessor(x);
  };
  const auto distance = [&](int32_t from, int32_t x) {
    return backward ? tour.Distance(x, from) : tour.Distance(from, x);
  };
  const int32_t s = backward ? tour.Predecessor(t1) : tour.Successor(t1);
  bool found = false;
  Exchange best{};
  Cost bestGain = 0;
  for (int32_t attempt = 0; attempt < WALK_CHOICES; ++attempt) {
    if (near.count[t1] == 0) return false;
    const int32_t f = near.begin(t1)[Draw(random, near.count[t1])].rightNode;
    if (f == s) continue;
    const int32_t e2 = previous(f);
    if (near.count[e2] == 0) continue;
    const int32_t g = near.begin(e2)[Draw(random, near.count[e2])].rightNode;
    if (distance(s, g) <= distance(s, f)) continue;
    const int32_t e3 = previous(g);
    const Exchange exchange =
        backward ? Exchange{s, g, f} : Exchange{t1, e2, e3};
    const Cost gain = LinkGain(tour, search.arcs, exchange);
    // the removed missing link pays for at most the one that may come in;
    // an opening step removes an edge and may bring in a missing link
    const Cost least = opening ? -3 * MISSING_LINK / 2 : -MISSING_LINK / 2;
    if (gain <= least || (found && gain <= bestGain)) continue;
    if (PrecedenceChange(tour, search.precedences, exchange, 1) > 0) continue;
    found = true;
    best = exchange;
    bestGain = gain;
  }
  if (!found) return false;
  Force(search, best);
  gap = UNMATCHED;
  for (const int32_t x : {best.a, best.b, best.c}) {
    if (tour.linkCost[x] == MISSING_LINK) gap = x;
  }
  return true;
}

// A step of the walk from a missing link found from a random position on.
bool MendingKick(Search& search, std::mt19937& random) {
  const Tour& tour = search.tour;
  const int32_t n = tour.n;
  int32_t p = Draw(random, n);
  while (tour.linkCost[tour.NodeAt(p)] != MISSING_LINK) {
    if (++p == n) p = 0;
  }
  int32_t gap = UNMATCHED;
  return WalkStep(search, random, tour.NodeAt(p), false, gap);
}

// On a valid tour of at most GAP_KICK_NODES nodes, where no kick of edges
// was found: a walk step from a random link opens a gap, and further steps
// move it until it closes, within GAP_STEPS; a gap that stays open is taken
// back.
bool GapKick(Search& search, std::mt19937& random) {
  Tour& tour = search.tour;
  if (tour.n > GAP_KICK_NODES) return false;
  int32_t gap = UNMATCHED;
  if (!WalkStep(search, random, Draw(random, tour.n), true, gap)) return false;
  for (int32_t step = 0; step < GAP_STEPS && gap != UNMATCHED; ++step) {
    if (!WalkStep(search, random, gap, false, gap)) break;
  }
  if (tour.missingLinks == 0) return true;
  TakeBack(tour, search.arcs, search.journal);
  return false;
}

bool Kick(Search& search, std::mt19937& random) {
  if (search.tour.missingLinks > 0) return MendingKick(search, random);
  // a kick that breaks precedences on a tour that keeps them is taken back
  // at once: the descent would rarely mend them at a price worth paying
  const int64_t broken = search.tour.brokenPrecedences;
  Cost gain = 0;
  if (search.bridges && BridgeKick(search, random, gain)) {
    if (search.tour.brokenPrecedences <= broken) {
      ++search.bridgeKicks;
      return true;
    }
    TakeBack(search.tour, search.arcs, search.journal);
  }
  for (int32_t attempt = 0; attempt < KICK_ATTEMPTS; ++attempt) {
    if (!ReorderKick(search, random) && !GuidedKick(search, random) &&
        !GapKick(search, random)) {
      return false;
    }
    if (search.tour.brokenPrecedences <= broken) return true;
    TakeBack(search.tour, search.arcs, search.journal);
  }
  return false;
}

}  // namespace

void RingQueue::Push(int32_t x) {
  if (queued_[x]) return;
  queued_[x] = 1;
  std::size_t slot = head_ + size_;
  if (slot >= slots_.size()) slot -= slots_.size();
  slots_[slot] = x;
  ++size_;
}

int32_t RingQueue::Pop() {
  GRAPHOPT_CHECK(size_ > 0);
  const int32_t x = slots_[head_];
  if (++head_ == slots_.size()) head_ = 0;
  --size_;
  queued_[x] = 0;
  return x;
}

bool BridgeKick(Search& search, std::mt19937& random, Cost& gain) {
  return BridgeKickFound(search, random, gain);
}

void NoteSplits(Search& search, int32_t t) {
  const Tour& tour = search.tour;
  // pairs (t, u): the link out of t is the one pred(u) -> succ(t) replaces
  for (int32_t k = 0; k < search.nearSuccessors.count[t]; ++k) {
    AddSplit(search, t, search.nearSuccessors.begin(t)[k].rightNode);
  }
  // pairs (x, h), h after t: the link into h is the one x -> h replaces
  const int32_t h = tour.Successor(t);
  for (int32_t k = 0; k < search.nearPredecessors.count[h]; ++k) {
    AddSplit(search, search.nearPredecessors.begin(h)[k].rightNode, h);
  }
}

bool TryExchange(Search& search, const Exchange& exchange, Cost linkGain,
                 const AddedLinks& added) {
  Tour& tour = search.tour;
  // more than four broken outweigh every change of three links, and a
  // tour without broken precedences can have them only broken
  constexpr int64_t kCap = 4;
  const int64_t change =
      PrecedenceChange(tour, search.precedences, exchange, kCap);
  const int64_t weighed = std::clamp<int64_t>(change, -kCap, kCap);
  if (linkGain - MISSING_LINK * weighed <= 0) return false;
  ApplyExchange(tour, exchange, change, added, search.journal);
  for (const int32_t x : {exchange.a, exchange.b, exchange.c}) {
    search.queue.Push(x);
    search.queue.Push(tour.Successor(x));
  }
  ++search.moves;
  return true;
}

void DescendFromQueue(Search& search) {
  while (!search.queue.empty()) {
    const int32_t x = search.queue.Pop();
    if (ImproveFrom<false>(search, x) || ImproveFrom<true>(search, x)) {
      search.queue.Push(x);
      continue;
    }
    if (search.chains) {
      for (const bool backward : {false, true}) {
        const Chain chain = FindChain(search, x, backward);
        if (chain.size > 0) {
          ApplyChain(search, chain);
          search.queue.Push(x);
          break;
        }
      }
    } else if (search.keepingChains) {
      for (const bool backward : {false, true}) {
        const bool deep = search.kickChainSteps > 0;
        const Chain chain =
            deep ? FindChainWith(search, x, backward, search.deepBreadth,
                                 false, true)
                 : FindKeepingChain(search, x, backward);
        if (deep) search.kickChainSteps -= chain.steps;
        if (chain.size > 0 && ApplyChainKeepingPrecedences(search, chain)) {
          search.queue.Push(x);
          break;
        }
      }
    }
  }
}

namespace {

// The reduced cost of the link out of x under the search's potentials.
Cost ReducedLinkOut(const Search& search, int32_t x) {
  const Tour& tour = search.tour;
  return tour.linkCost[x] - (*search.leftPotential)[x] -
         (*search.rightPotential)[tour.Successor(x)];
}

}  // namespace

void QueueCostlyLinks(Search& search) {
  const Tour& tour = search.tour;
  for (int32_t x = 0; x < tour.n; ++x) {
    if (ReducedLinkOut(search, x) > 0) {
      search.deepQueue.Push(x);
      search.deepQueue.Push(tour.Successor(x));
    }
  }
}

void DeepDescend(Search& search) {
  const Tour& tour = search.tour;
  RingQueue& queue = search.deepQueue;
  for (;;) {
    // a pass from every link above its reduced cost 0, until one applies
    // no chain: the descents between chains change links the queue misses
    QueueCostlyLinks(search);
    const int64_t before = search.moves;
    while (!queue.empty()) {
      const int32_t x = queue.Pop();
      for (const bool backward : {false, true}) {
        if (ReducedLinkOut(search, backward ? tour.Predecessor(x) : x) <= 0) {
          continue;
        }
        if (search.deepSteps <= 0) {
          queue.Clear();
          return;
        }
        const Chain chain = FindChainWith(search, x, backward,
                                          search.deepBreadth, false, true);
        search.deepSteps -= chain.steps;
        if (chain.size == 0) continue;
        if (!ApplyChainKeepingPrecedences(search, chain)) continue;
        for (int32_t k = 0; k < chain.size; ++k) {
          const Exchange& exchange = chain.exchanges[k];
          for (const int32_t y : {exchange.a, exchange.b, exchange.c}) {
            queue.Push(y);
            queue.Push(tour.Successor(y));
          }
        }
        queue.Push(x);
        DescendFromQueue(search);
        break;
      }
    }
    if (search.moves == before) return;
  }
}

void Descend(Search& search) {
  for (;;) {
    for (const int32_t x : search.tour.Order()) search.queue.Push(x);
    const int64_t before = search.moves;
    DescendFromQueue(search);
    if (search.moves == before) return;
  }
}

SearchCounts IteratedLocalSearch(Search& search, const SearchLimits& limits,
                                 std::mt19937& random) {
  Tour& tour = search.tour;
  SearchCounts counts;
  Score best = tour.score();
  std::vector<int32_t> bestOrder = tour.Order();
  int64_t sinceBetter = 0;
  int64_t validKicks = 0;
  int64_t failedKicks = 0;  // in a row, on a valid tour
  for (;;) {
    const Score before = tour.score();
    const bool valid = before.infeasible == 0;
    if (valid && validKicks >= limits.kicks) break;
    if (sinceBetter >= limits.stagnation) break;
    if (search.stopWhenKicksFail && failedKicks >= FAILED_KICKS_STOP) break;
    validKicks += valid ? 1 : 0;
    ++sinceBetter;
    search.journal.moves.clear();
    search.journal.recording = true;
    const int64_t missingBefore = tour.missingLinks;
    const bool bridging = search.bridges;
    if (bridging && counts.bridges >= limits.bridges) search.bridges = false;
    const int64_t bridgeKicks = search.bridgeKicks;
    const bool kicked = Kick(search, random);
    const bool bridged = search.bridgeKicks > bridgeKicks;
    counts.bridges += search.bridgeKicks - bridgeKicks;
    search.bridges = bridging;
    failedKicks = valid && !kicked ? failedKicks + 1 : 0;
    if (kicked) {
      ++counts.kicks;
      // a step of the walk over tours with missing links is followed by a
      // descent only when it closed a gap: otherwise the descent would
      // mostly pull the gap back to where the walk came from
      if (missingBefore > 0 && tour.missingLinks >= missingBefore) {
        search.queue.Clear();
      }
      // with precedences, a bridge (which keeps them all) is followed by a
      // descent with chains that keep them too
      search.keepingChains = bridged && !search.chains &&
                             !search.precedences.empty() &&
                             tour.score().infeasible == 0;
      DescendFromQueue(search);
      search.keepingChains = false;
      const Score after = tour.score();
      // a valid tour may end a little worse than the best, by a part of the
      // best's mean link, so that the search drifts over plateaus
      const Cost allowance =
          valid ? best.cost / (int64_t{tour.n} * ALLOWANCE_DIVISOR) : 0;
      const bool keep =
          valid ? after.infeasible == 0 &&
                      after.cost <= std::max(before.cost, best.cost + allowance)
                : after.infeasible <= before.infeasible;
      if (keep) {
        ++counts.accepted;
        if (search.bridges && search.splitsBuilt) {
          for (const Journal::Move& move : search.journal.moves) {
            for (const int32_t t :
                 {move.exchange.a, move.exchange.b, move.exchange.c}) {
              NoteSplits(search, t);
            }
          }
        }
      } else {
        TakeBack(tour, search.arcs, search.journal);
      }
    }
    search.journal.recording = false;
    const Score now = tour.score();
    const bool better =
        now.infeasible > 0 ? now.infeasible < best.infeasible : now < best;
    if (better) {
      best = now;
      sinceBetter = 0;
      bestOrder = tour.Order();
    }
  }
  search.journal.moves.clear();
  if (best < tour.score()) {
    SetTour(tour, search.arcs, search.precedences, bestOrder);
  }
  return counts;
}

}  // namespace graphopt
