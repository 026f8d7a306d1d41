// SPDX-License-Identifier: MIT
#include "improve_path/improve_path.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <queue>
#include <random>
#include <stdexcept>
#include <utility>

#include "check.h"
#include "cost_graph/cost_graph.h"
#include "hamiltonian_path/hamiltonian_path.h"
#include "hungarian/hungarian.h"
#include "improve_path/improve_path_state.h"
#include "precedences/precedences.h"

namespace graphopt {
namespace {

// The cost of a pair of nodes without an edge.
constexpr Cost NO_EDGE = std::numeric_limits<Cost>::max();

// What a link that is no edge costs while a start is repaired. One move
// removes three links and adds three edges; without a missing link among the
// removed ones its gain lies within 6 * 2^31 < 2^36 in magnitude, so a move
// that removes a missing link beats every move that removes none, and the
// search first gets rid of missing links, then of cost. The tour's total
// counts missing links apart, so no sum of penalties is ever formed.
constexpr Cost MISSING_LINK = Cost{1} << 36;

// The cheapest successors and predecessors kept per node. Where a node has
// no more edges than this, its list is complete and the search below misses
// no improving segment exchange that starts at it.
constexpr int32_t NEIGHBOUR_COUNT = 12;

// A kick exchanges two segments of at most this many nodes each, found near
// a random node.
constexpr int32_t KICK_WINDOW = 50;
// Random nodes tried per kick before the kick is given up.
constexpr int32_t KICK_ATTEMPTS = 16;
// Kicks given up in a row after which the iterated local search stops: on a
// sparse graph a segment swap whose three new links are all edges may not
// exist anywhere.
constexpr int64_t FAILED_KICKS_IN_A_ROW = 1024;

// The seed of the kicks' generator: every call draws the same sequence.
constexpr uint32_t KICK_SEED = 0x9e3779b9u;

// The edges of the call, looked up by pair.
struct ArcCosts {
  int32_t n = 0;
  CostGraph graph;          // per node: its (successor, cost) entries, sorted
                            // by successor, one per successor
  std::vector<Cost> table;  // n * n costs, NO_EDGE for a missing pair; only
                            // for small dense graphs, empty otherwise

  Cost Find(int32_t from, int32_t to) const {
    if (!table.empty()) {
      return table[static_cast<std::size_t>(from) * n + to];
    }
    const std::vector<Entry>& list = graph[from];
    const auto found = std::lower_bound(list.begin(), list.end(), to,
                                        [](const Entry& entry, int32_t node) {
                                          return entry.rightNode < node;
                                        });
    return found != list.end() && found->rightNode == to ? found->cost
                                                         : NO_EDGE;
  }

  // as Find, with MISSING_LINK for a missing pair
  Cost LinkCost(int32_t from, int32_t to) const {
    const Cost cost = Find(from, to);
    return cost == NO_EDGE ? MISSING_LINK : cost;
  }
};

// Per node, the NEIGHBOUR_COUNT cheapest other ends of its edges in one
// direction, cheapest first (ties by node), as (node, cost) entries.
struct NeighbourLists {
  std::vector<Entry> entries;  // node * NEIGHBOUR_COUNT + k
  std::vector<int32_t> count;  // per node: how many of its slots are used

  const Entry* begin(int32_t x) const {
    return entries.data() + static_cast<std::size_t>(x) * NEIGHBOUR_COUNT;
  }
};

bool CheaperEntry(const Entry& a, const Entry& b) {
  return a.cost != b.cost ? a.cost < b.cost : a.rightNode < b.rightNode;
}

void KeepCheapest(std::vector<Entry>& list, int32_t x, NeighbourLists& lists) {
  const std::size_t kept = std::min<std::size_t>(list.size(), NEIGHBOUR_COUNT);
  std::partial_sort(list.begin(),
                    list.begin() + static_cast<std::ptrdiff_t>(kept),
                    list.end(), CheaperEntry);
  std::copy(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(kept),
            lists.entries.begin() +
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(x) *
                                            NEIGHBOUR_COUNT));
  lists.count[x] = static_cast<int32_t>(kept);
}

void BuildNeighbourLists(const CostGraph& graph, NeighbourLists& successors,
                         NeighbourLists& predecessors) {
  const int32_t n = static_cast<int32_t>(graph.size());
  const std::size_t slots = static_cast<std::size_t>(n) * NEIGHBOUR_COUNT;
  successors.entries.assign(slots, Entry{UNMATCHED, 0});
  successors.count.assign(static_cast<std::size_t>(n), 0);
  predecessors.entries.assign(slots, Entry{UNMATCHED, 0});
  predecessors.count.assign(static_cast<std::size_t>(n), 0);

  std::vector<Entry> list;
  for (int32_t x = 0; x < n; ++x) {
    list.assign(graph[x].begin(), graph[x].end());
    KeepCheapest(list, x, successors);
  }

  // the incoming edges of every node, grouped in one array
  std::vector<int64_t> incomingStart(static_cast<std::size_t>(n) + 1, 0);
  for (const std::vector<Entry>& out : graph) {
    for (const Entry& entry : out) ++incomingStart[entry.rightNode + 1];
  }
  for (int32_t x = 0; x < n; ++x) incomingStart[x + 1] += incomingStart[x];
  std::vector<Entry> incoming(static_cast<std::size_t>(incomingStart[n]));
  std::vector<int64_t> next(incomingStart.begin(), incomingStart.end() - 1);
  for (int32_t x = 0; x < n; ++x) {
    for (const Entry& entry : graph[x]) {
      incoming[next[entry.rightNode]++] = Entry{x, entry.cost};
    }
  }
  for (int32_t x = 0; x < n; ++x) {
    list.assign(incoming.begin() + incomingStart[x],
                incoming.begin() + incomingStart[x + 1]);
    KeepCheapest(list, x, predecessors);
  }
}

// The path as an array: order[0] is its first node and order[n - 1] is node
// n - 1, whose link back to order[0] closes the cycle whose n links are
// costed. Every move keeps node n - 1 at the end.
struct Tour {
  int32_t n = 0;
  std::vector<int32_t> order;     // per position: its node
  std::vector<int32_t> position;  // per node: its position in `order`
  std::vector<Cost> linkCost;     // per node: cost of the link to its
                                  // successor, MISSING_LINK when no edge
  Cost cost = 0;  // sum of the link costs that are edges: n int32 values, so
                  // within n * 2^31 < 2^62
  int64_t missingLinks = 0;  // links that are no edge

  int32_t Successor(int32_t x) const {
    const int32_t p = position[x];
    return order[p == n - 1 ? 0 : p + 1];
  }
  int32_t Predecessor(int32_t x) const {
    const int32_t p = position[x];
    return order[p == 0 ? n - 1 : p - 1];
  }
};

void AddLink(Tour& tour, int32_t from, Cost cost) {
  tour.linkCost[from] = cost;
  if (cost == MISSING_LINK) {
    ++tour.missingLinks;
  } else {
    tour.cost += cost;
  }
}

void RemoveLink(Tour& tour, int32_t from) {
  if (tour.linkCost[from] == MISSING_LINK) {
    --tour.missingLinks;
  } else {
    tour.cost -= tour.linkCost[from];
  }
}

// One applied exchange of the blocks [lo, mid) and [mid, hi], kept so that it
// can be taken back.
struct Exchange {
  int32_t lo;
  int32_t mid;
  int32_t hi;
};

// Everything one call's search works on.
struct Search {
  const ArcCosts& arcs;
  const NeighbourLists& nearSuccessors;
  const NeighbourLists& nearPredecessors;
  const Precedences& precedences;
  Tour tour{};
  std::vector<int32_t> queue{};  // ring of the nodes to look at, n slots
  std::vector<char> queued{};    // per node: whether it is in `queue`
  std::size_t queueHead = 0;
  std::size_t queueSize = 0;
  std::vector<int32_t> buffer{};    // room for the shorter block of a move
  std::vector<Exchange> journal{};  // the moves since the last kick
  bool journaling = false;
  int64_t moves = 0;  // exchanges applied by the descent
};

void Enqueue(Search& search, int32_t x) {
  if (search.queued[x]) return;
  search.queued[x] = 1;
  std::size_t slot = search.queueHead + search.queueSize;
  if (slot >= search.queue.size()) slot -= search.queue.size();
  search.queue[slot] = x;
  ++search.queueSize;
}

int32_t Dequeue(Search& search) {
  const int32_t x = search.queue[search.queueHead];
  if (++search.queueHead == search.queue.size()) search.queueHead = 0;
  --search.queueSize;
  search.queued[x] = 0;
  return x;
}

// Exchanges the adjacent blocks order[lo .. mid - 1] and order[mid .. hi]
// (hi < n - 1): the three links out of the node before the first block and
// out of the last node of each block are replaced by the links that join the
// blocks in their new order. The shorter block goes through `buffer`, the
// longer one moves in place.
void ExchangeBlocks(Search& search, int32_t lo, int32_t mid, int32_t hi,
                    bool enqueue) {
  Tour& tour = search.tour;
  const int32_t n = tour.n;
  GRAPHOPT_CHECK(0 <= lo && lo < mid && mid <= hi && hi < n - 1);
  const int32_t before = lo == 0 ? n - 1 : lo - 1;
  RemoveLink(tour, tour.order[before]);
  RemoveLink(tour, tour.order[mid - 1]);
  RemoveLink(tour, tour.order[hi]);

  int32_t* order = tour.order.data();
  const int32_t first = mid - lo;       // nodes in the first block
  const int32_t second = hi - mid + 1;  // nodes in the second block
  int32_t* buffer = search.buffer.data();
  if (first <= second) {
    std::memcpy(buffer, order + lo, sizeof(int32_t) * first);
    std::memmove(order + lo, order + mid, sizeof(int32_t) * second);
    std::memcpy(order + lo + second, buffer, sizeof(int32_t) * first);
  } else {
    std::memcpy(buffer, order + mid, sizeof(int32_t) * second);
    std::memmove(order + lo + second, order + lo, sizeof(int32_t) * first);
    std::memcpy(order + lo, buffer, sizeof(int32_t) * second);
  }
  for (int32_t p = lo; p <= hi; ++p) tour.position[order[p]] = p;

  const int32_t joins[3] = {before, lo + second - 1, hi};
  for (const int32_t p : joins) {
    const int32_t from = order[p];
    AddLink(tour, from,
            search.arcs.LinkCost(from, order[p + 1 == n ? 0 : p + 1]));
  }
  if (enqueue) {
    for (const int32_t p : joins) {
      Enqueue(search, order[p]);
      Enqueue(search, order[p + 1 == n ? 0 : p + 1]);
    }
  }
  if (search.journaling) search.journal.push_back(Exchange{lo, mid, hi});
}

// Replaces the links out of the three distinct nodes a, b and c by the only
// other way to join the three segments between them into one cycle without
// reversing one. In the array this exchanges the two segments that do not
// hold node n - 1, which are adjacent there. Returns false, changing nothing,
// when that breaks a precedence.
bool ExchangeSegments(Search& search, int32_t a, int32_t b, int32_t c) {
  const Tour& tour = search.tour;
  int32_t cut[3] = {tour.position[a], tour.position[b], tour.position[c]};
  std::sort(cut, cut + 3);
  int32_t lo, mid, hi;
  if (cut[2] < tour.n - 1) {
    lo = cut[0] + 1;
    mid = cut[1] + 1;
    hi = cut[2];
  } else {
    // the segment after the last cut wraps around and holds order[0]
    lo = 0;
    mid = cut[0] + 1;
    hi = cut[1];
  }
  if (!BlockExchangeKeepsPrecedences(search.precedences, tour.order,
                                     tour.position, lo, mid, hi)) {
    return false;
  }
  ExchangeBlocks(search, lo, mid, hi, true);
  return true;
}

// Looks for an improving segment exchange whose first removed link leaves t1
// (forward) or enters it (backward). In the search's direction, with s the
// node after t1: the new link t1 -> f, f from t1's neighbours, removes the
// link e2 -> f into f; the new link e2 -> g, g from e2's neighbours and past
// f, removes the link e3 -> g; the new link e3 -> s closes the exchange,
// which takes the segment f .. e3 between t1 and s. Every improving exchange
// has an order of its three links in which each step so far gains (the
// removed links cost more than the added ones), so the lists, sorted by
// cost, are cut off at the first neighbour that does not gain.
template <bool kBackward>
bool ImproveFrom(Search& search, int32_t t1) {
  const Tour& tour = search.tour;
  const ArcCosts& arcs = search.arcs;
  const int32_t n = tour.n;
  const NeighbourLists& near =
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
  // the number of steps from s to x in the search's direction
  const auto distance = [&](int32_t s, int32_t x) {
    const int32_t d = kBackward ? tour.position[s] - tour.position[x]
                                : tour.position[x] - tour.position[s];
    return d < 0 ? d + n : d;
  };

  const int32_t s = next(t1);
  const Cost removedFirst = linkOut(t1);
  const Entry* firstList = near.begin(t1);
  for (int32_t k = 0; k < near.count[t1]; ++k) {
    const int32_t f = firstList[k].rightNode;
    const Cost gainFirst = removedFirst - firstList[k].cost;
    if (gainFirst <= 0) break;
    if (f == s) continue;
    const int32_t distanceF = distance(s, f);
    const int32_t e2 = previous(f);
    const Cost removedSecond = linkOut(e2);
    const Entry* secondList = near.begin(e2);
    for (int32_t l = 0; l < near.count[e2]; ++l) {
      const int32_t g = secondList[l].rightNode;
      const Cost gainSecond = gainFirst + removedSecond - secondList[l].cost;
      if (gainSecond <= 0) break;
      if (distance(s, g) <= distanceF) continue;
      const int32_t e3 = previous(g);
      const Cost closing = kBackward ? arcs.Find(s, e3) : arcs.Find(e3, s);
      if (closing == NO_EDGE) continue;
      if (gainSecond + linkOut(e3) - closing <= 0) continue;
      // the tails of the three removed links in the forward direction
      const bool applied = kBackward ? ExchangeSegments(search, s, f, g)
                                     : ExchangeSegments(search, t1, e2, e3);
      if (applied) {
        ++search.moves;
        return true;
      }
    }
  }
  return false;
}

// Runs the queue empty: every node taken from it is searched forward and
// backward, and the ends of every applied exchange go back into it.
void DescendFromQueue(Search& search) {
  while (search.queueSize > 0) {
    const int32_t x = Dequeue(search);
    if (ImproveFrom<false>(search, x) || ImproveFrom<true>(search, x)) {
      Enqueue(search, x);
    }
  }
}

// Descends to a local optimum: nodes leave the queue when they find nothing,
// though a later move may give them something again, so the descent is
// repeated from every node until a round applies no exchange.
void Descend(Search& search) {
  for (;;) {
    for (int32_t p = 0; p < search.tour.n; ++p) {
      Enqueue(search, search.tour.order[p]);
    }
    const int64_t before = search.moves;
    DescendFromQueue(search);
    if (search.moves == before) return;
  }
}

// A uniform draw from 0 .. bound - 1 (bound >= 1): raw 32-bit values at or
// above the largest multiple of `bound` are drawn again, so every result is
// equally likely and the sequence is the same on every platform.
uint32_t Draw(std::mt19937& random, uint32_t bound) {
  const uint64_t range = uint64_t{1} << 32;
  const uint64_t limit = range - range % bound;
  for (;;) {
    const uint64_t value = static_cast<uint32_t>(random());
    if (value < limit) return static_cast<uint32_t>(value % bound);
  }
}

// A segment-swap (double-bridge) kick near a random node t1: with s after
// t1, the segment starting at f (a neighbour of t1 at most KICK_WINDOW nodes
// after s) and the one before it, from s, change places, the second one
// ending before g (a neighbour of f's predecessor at most KICK_WINDOW nodes
// after f), when the link that then joins the end of the first segment to g,
// and every other new link, is an edge. Returns whether one was applied.
bool Kick(Search& search, std::mt19937& random) {
  const Tour& tour = search.tour;
  const int32_t n = tour.n;
  // first a segment swap at random places, when its new links are edges
  const int32_t longest =
      std::min<int32_t>(KICK_WINDOW, std::max(1, (n - 1) / 3));
  if (n >= 3) {
    for (int32_t attempt = 0; attempt < KICK_ATTEMPTS; ++attempt) {
      const int32_t first = 1 + static_cast<int32_t>(Draw(
                                    random, static_cast<uint32_t>(longest)));
      const int32_t second = 1 + static_cast<int32_t>(Draw(
                                     random, static_cast<uint32_t>(longest)));
      if (first + second > n - 1) continue;
      const int32_t lo = static_cast<int32_t>(
          Draw(random, static_cast<uint32_t>(n - first - second)));
      const int32_t mid = lo + first;
      const int32_t hi = mid + second - 1;
      const int32_t before = tour.order[lo == 0 ? n - 1 : lo - 1];
      if (search.arcs.Find(before, tour.order[mid]) == NO_EDGE ||
          search.arcs.Find(tour.order[hi], tour.order[lo]) == NO_EDGE ||
          search.arcs.Find(tour.order[mid - 1], tour.order[hi + 1]) ==
              NO_EDGE) {
        continue;
      }
      if (!BlockExchangeKeepsPrecedences(search.precedences, tour.order,
                                         tour.position, lo, mid, hi)) {
        continue;
      }
      ExchangeBlocks(search, lo, mid, hi, true);
      return true;
    }
  }
  const NeighbourLists& near = search.nearSuccessors;
  const auto distance = [&](int32_t s, int32_t x) {
    const int32_t d = tour.position[x] - tour.position[s];
    return d < 0 ? d + n : d;
  };
  for (int32_t attempt = 0; attempt < KICK_ATTEMPTS; ++attempt) {
    const int32_t t1 =
        static_cast<int32_t>(Draw(random, static_cast<uint32_t>(n)));
    const int32_t count = near.count[t1];
    if (count == 0) continue;
    const int32_t s = tour.Successor(t1);
    const int32_t firstChoice =
        static_cast<int32_t>(Draw(random, static_cast<uint32_t>(count)));
    for (int32_t k = 0; k < count; ++k) {
      const int32_t f = near.begin(t1)[(firstChoice + k) % count].rightNode;
      const int32_t distanceF = distance(s, f);
      if (distanceF == 0 || distanceF > KICK_WINDOW) continue;
      const int32_t e2 = tour.Predecessor(f);
      for (int32_t l = 0; l < near.count[e2]; ++l) {
        const int32_t g = near.begin(e2)[l].rightNode;
        const int32_t distanceG = distance(s, g);
        if (distanceG <= distanceF || distanceG > distanceF + KICK_WINDOW) {
          continue;
        }
        const int32_t e3 = tour.Predecessor(g);
        if (search.arcs.Find(e3, s) == NO_EDGE) continue;
        if (ExchangeSegments(search, t1, e2, e3)) return true;
      }
    }
  }
  return false;
}

// Takes back the journal's exchanges, the last one first: after exchanging
// [lo, mid) and [mid, hi] the blocks stand as [lo, lo + hi - mid + 1) and the
// rest, and exchanging those restores the order.
void Undo(Search& search) {
  search.journaling = false;
  for (auto it = search.journal.rbegin(); it != search.journal.rend(); ++it) {
    ExchangeBlocks(search, it->lo, it->lo + (it->hi - it->mid + 1), it->hi,
                   false);
  }
  search.journal.clear();
}

// The successor list `start` as one cycle: when it is a permutation of
// 0 .. n-1 with several cycles, they are merged, the smallest one first, each
// into the cycle where the merge adds the fewest missing links and then costs
// least. Merging the links a -> a' and b -> b' of two cycles into a -> b' and
// b -> a' makes one cycle of the two. Returns the number of merges.
int64_t PatchCycles(const ArcCosts& arcs, std::vector<int32_t>& successor) {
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
      const Cost removedA = arcs.LinkCost(a, aNext);
      for (const Entry& entry : arcs.graph[a]) {
        const int32_t bNext = entry.rightNode;
        if (cycleOf[bNext] == id) continue;
        const int32_t b = predecessor[bNext];
        // each term is an int32 cost or MISSING_LINK
        const Cost change = entry.cost + arcs.LinkCost(b, aNext) - removedA -
                            arcs.LinkCost(b, bNext);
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
    smallest.push({cycleSize[into], into});
    --cycles;
    ++merges;
  }
  return merges;
}

// The edges that can still lie on a Hamiltonian cycle while some links are
// forced, kept so that every change can be taken back. A node with one
// incoming edge left must be entered by it and a node with one outgoing edge
// left must leave by it: that link is forced, and the other edges out of its
// tail and into its head go. Forced links form chains, and an edge that
// would close a chain into a cycle of fewer than n nodes goes too. A node
// that loses every edge in or out, or a short cycle of forced links, shows
// that no Hamiltonian cycle extends the links forced so far.
class CycleEdges {
 public:
  explicit CycleEdges(const CostGraph& graph)
      : n_(static_cast<int32_t>(graph.size())) {
    outStart_.assign(static_cast<std::size_t>(n_) + 1, 0);
    for (int32_t x = 0; x < n_; ++x) {
      outStart_[x + 1] = outStart_[x] + static_cast<int64_t>(graph[x].size());
    }
    const int64_t edgeCount = outStart_[n_];
    head_.resize(static_cast<std::size_t>(edgeCount));
    tail_.resize(static_cast<std::size_t>(edgeCount));
    cost_.resize(static_cast<std::size_t>(edgeCount));
    inStart_.assign(static_cast<std::size_t>(n_) + 1, 0);
    for (int32_t x = 0; x < n_; ++x) {
      for (std::size_t k = 0; k < graph[x].size(); ++k) {
        const int64_t e = outStart_[x] + static_cast<int64_t>(k);
        head_[e] = graph[x][k].rightNode;
        tail_[e] = x;
        cost_[e] = graph[x][k].cost;
        ++inStart_[graph[x][k].rightNode + 1];
      }
    }
    for (int32_t x = 0; x < n_; ++x) inStart_[x + 1] += inStart_[x];
    in_.resize(static_cast<std::size_t>(edgeCount));
    std::vector<int64_t> fill(inStart_.begin(), inStart_.end() - 1);
    for (int64_t e = 0; e < edgeCount; ++e) in_[fill[head_[e]]++] = e;
    alive_.assign(static_cast<std::size_t>(edgeCount), 1);
    outLeft_.resize(static_cast<std::size_t>(n_));
    inLeft_.resize(static_cast<std::size_t>(n_));
    fixedOut_.assign(static_cast<std::size_t>(n_), 0);
    fixedIn_.assign(static_cast<std::size_t>(n_), 0);
    chainStart_.resize(static_cast<std::size_t>(n_));
    chainEnd_.resize(static_cast<std::size_t>(n_));
    chainSize_.assign(static_cast<std::size_t>(n_), 1);
    for (int32_t x = 0; x < n_; ++x) {
      outLeft_[x] = static_cast<int32_t>(outStart_[x + 1] - outStart_[x]);
      inLeft_[x] = static_cast<int32_t>(inStart_[x + 1] - inStart_[x]);
      chainStart_[x] = x;
      chainEnd_[x] = x;
      if (outLeft_[x] == 0 || inLeft_[x] == 0) possible_ = false;
      if (outLeft_[x] == 1 || inLeft_[x] == 1) pending_.push_back(x);
    }
  }

  bool possible() const { return possible_; }
  bool complete() const { return complete_; }
  std::size_t mark() const { return trail_.size(); }
  int64_t work() const { return work_; }

  // the head of the forced link out of `x`, or UNMATCHED when there is none
  int32_t ForcedSuccessor(int32_t x) {
    if (fixedOut_[x] == 0) return UNMATCHED;
    for (int64_t e = outStart_[x];; ++e) {
      ++work_;
      if (alive_[e] != 0) return head_[e];
    }
  }
  int32_t InLeft(int32_t x) const { return inLeft_[x]; }

  // the edges still possible out of `x`, as (head, cost) entries
  void OutEdges(int32_t x, std::vector<Entry>& list) const {
    list.clear();
    for (int64_t e = outStart_[x]; e < outStart_[x + 1]; ++e) {
      if (alive_[e] != 0) list.push_back(Entry{head_[e], cost_[e]});
    }
  }

  // Forces the link x -> y (a possible edge) and everything that follows
  // from it; possible() tells whether that leaves a Hamiltonian cycle
  // possible.
  void Force(int32_t x, int32_t y) {
    for (int64_t e = outStart_[x]; e < outStart_[x + 1]; ++e) {
      if (head_[e] == y && alive_[e] != 0) {
        Fix(e);
        break;
      }
    }
    Propagate();
  }

  // Forces what the counts force from the start.
  void Propagate() {
    while (possible_ && !pending_.empty()) {
      const int32_t x = pending_.back();
      pending_.pop_back();
      if (outLeft_[x] == 1 && fixedOut_[x] == 0) {
        for (int64_t e = outStart_[x]; e < outStart_[x + 1]; ++e) {
          if (alive_[e] != 0) {
            Fix(e);
            break;
          }
        }
      }
      if (possible_ && inLeft_[x] == 1 && fixedIn_[x] == 0) {
        for (int64_t k = inStart_[x]; k < inStart_[x + 1]; ++k) {
          if (alive_[in_[k]] != 0) {
            Fix(in_[k]);
            break;
          }
        }
      }
    }
    pending_.clear();
  }

  // Takes back every change since `mark`, the last one first.
  void Undo(std::size_t mark) {
    while (trail_.size() > mark) {
      const Change change = trail_.back();
      trail_.pop_back();
      if (change.kind == Change::kRemoved) {
        alive_[change.edge] = 1;
        ++outLeft_[tail_[change.edge]];
        ++inLeft_[head_[change.edge]];
        continue;
      }
      const int32_t x = tail_[change.edge];
      const int32_t y = head_[change.edge];
      fixedOut_[x] = 0;
      fixedIn_[y] = 0;
      if (change.kind == Change::kJoined) {
        chainSize_[change.start] = change.size;
        chainEnd_[change.start] = x;
        chainStart_[change.end] = y;
      }
    }
    possible_ = true;
    complete_ = false;
  }

  // the graph of the edges still possible
  CostGraph PossibleGraph() const {
    CostGraph graph(static_cast<std::size_t>(n_));
    for (int32_t x = 0; x < n_; ++x) {
      for (int64_t e = outStart_[x]; e < outStart_[x + 1]; ++e) {
        if (alive_[e] != 0) graph[x].push_back(Entry{head_[e], cost_[e]});
      }
    }
    return graph;
  }

 private:
  struct Change {
    enum Kind : uint8_t { kRemoved, kJoined, kClosed } kind;
    int64_t edge;
    int32_t start = 0;  // kJoined: the chain's start and end after the join
    int32_t end = 0;
    int32_t size = 0;  // and the size of the start's chain before it
  };

  void Remove(int64_t e) {
    if (alive_[e] == 0) return;
    ++work_;
    alive_[e] = 0;
    trail_.push_back(Change{Change::kRemoved, e});
    const int32_t x = tail_[e];
    const int32_t y = head_[e];
    if (--outLeft_[x] == 0) possible_ = false;
    if (--inLeft_[y] == 0) possible_ = false;
    if (outLeft_[x] == 1) pending_.push_back(x);
    if (inLeft_[y] == 1) pending_.push_back(y);
  }

  void Fix(int64_t e) {
    const int32_t x = tail_[e];
    const int32_t y = head_[e];
    if (fixedOut_[x] != 0) return;  // forced already
    ++work_;
    fixedOut_[x] = 1;
    fixedIn_[y] = 1;
    for (int64_t f = outStart_[x]; f < outStart_[x + 1]; ++f) {
      if (f != e) Remove(f);
    }
    for (int64_t k = inStart_[y]; k < inStart_[y + 1]; ++k) {
      if (in_[k] != e) Remove(in_[k]);
    }
    const int32_t s = chainStart_[x];
    const int32_t t = chainEnd_[y];
    if (s == y) {
      // the link closes its own chain
      trail_.push_back(Change{Change::kClosed, e});
      if (chainSize_[s] == n_) {
        complete_ = true;
      } else {
        possible_ = false;
      }
      return;
    }
    trail_.push_back(Change{Change::kJoined, e, s, t, chainSize_[s]});
    chainSize_[s] += chainSize_[y];
    chainEnd_[s] = t;
    chainStart_[t] = s;
    if (chainSize_[s] < n_) {
      for (int64_t f = outStart_[t]; f < outStart_[t + 1]; ++f) {
        if (head_[f] == s) Remove(f);
      }
    }
  }

  int32_t n_;
  std::vector<int64_t> outStart_;  // n + 1 offsets: the edges out of x are
                                   // outStart_[x] .. outStart_[x + 1] - 1
  std::vector<int32_t> head_;      // per edge: its head, tail and cost
  std::vector<int32_t> tail_;
  std::vector<int32_t> cost_;
  std::vector<int64_t> inStart_;  // n + 1 offsets into `in_`
  std::vector<int64_t> in_;       // the edges into each node
  std::vector<char> alive_;       // per edge: still possible
  std::vector<int32_t> outLeft_;  // per node: possible edges out, in
  std::vector<int32_t> inLeft_;
  std::vector<char> fixedOut_;       // per node: whether its link out, in is
  std::vector<char> fixedIn_;        // forced
  std::vector<int32_t> chainStart_;  // per chain end: the chain's start
  std::vector<int32_t> chainEnd_;    // per chain start: the chain's end
  std::vector<int32_t> chainSize_;   // per chain start: its nodes
  std::vector<int32_t> pending_;     // nodes whose count fell to 1
  std::vector<Change> trail_;        // the changes, oldest first
  bool possible_ = true;
  bool complete_ = false;
  int64_t work_ = 0;  // edges forced and removed
};

// One round of the forcing search: a path over `graph` that keeps every
// precedence, by depth-first search that extends the path from node n - 1
// (whose link leads to the first node) by an edge out of its end, trying the
// heads with the fewest possible predecessors first, then by `priority` (per
// node, lower first) or, when that is empty, cheapest first, then by index.
// After every choice the links it forces follow (CycleEdges), and the path
// takes in every forced link after its end; a node enters it only when its
// earlier nodes are all in it. Returns the order, or the empty vector when
// the round's `steps` (edges forced, removed and followed) run out, with
// `steps` then negative, or when there is none.
std::vector<int32_t> ForcingRound(const Precedences& precedences,
                                  const CostGraph& graph,
                                  const std::vector<uint32_t>& priority,
                                  int64_t& steps) {
  const int32_t n = static_cast<int32_t>(graph.size());
  CycleEdges edges(graph);
  edges.Propagate();
  if (!edges.possible()) return {};
  std::vector<int64_t> waiting(static_cast<std::size_t>(n),
                               0);  // per node:
                                    // its earlier nodes not in `path`
  if (!precedences.empty()) {
    for (int32_t x = 0; x < n; ++x) {
      waiting[x] =
          precedences.earlierStart[x + 1] - precedences.earlierStart[x];
    }
  }
  std::vector<int32_t> path;  // the path after node n - 1 so far
  path.reserve(static_cast<std::size_t>(n));
  const auto place = [&](int32_t y, int64_t change) {
    if (precedences.empty()) return;
    for (int64_t e = precedences.laterStart[y];
         e < precedences.laterStart[y + 1]; ++e) {
      waiting[precedences.later[e]] -= change;
    }
  };
  // takes in the forced links after the path's end; false when one leads to
  // a node whose earlier nodes are not all in the path
  const auto followForced = [&] {
    for (;;) {
      const int32_t y =
          edges.ForcedSuccessor(path.empty() ? n - 1 : path.back());
      if (y == UNMATCHED || y == n - 1) return true;
      if (waiting[y] != 0) return false;
      path.push_back(y);
      place(y, 1);
    }
  };
  const auto order = [&] {
    path.push_back(n - 1);
    return path;
  };
  if (!followForced()) return {};
  if (edges.complete()) return order();

  struct Frame {
    std::size_t mark;      // the trail before this depth's choice
    std::size_t pathSize;  // and the path's length
    std::size_t begin;     // its candidates in `pool`
    std::size_t next;
    std::size_t stop;
  };
  std::vector<Frame> frames;
  std::vector<int32_t> pool;
  std::vector<Entry> list;
  const auto pushFrame = [&] {
    edges.OutEdges(path.empty() ? n - 1 : path.back(), list);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Entry& entry) {
                                return entry.rightNode == n - 1 ||
                                       waiting[entry.rightNode] != 0;
                              }),
               list.end());
    std::sort(list.begin(), list.end(), [&](const Entry& a, const Entry& b) {
      const int32_t inA = edges.InLeft(a.rightNode);
      const int32_t inB = edges.InLeft(b.rightNode);
      if (inA != inB) return inA < inB;
      if (priority.empty()) return CheaperEntry(a, b);
      const uint32_t rankA = priority[a.rightNode];
      const uint32_t rankB = priority[b.rightNode];
      return rankA != rankB ? rankA < rankB : a.rightNode < b.rightNode;
    });
    const std::size_t begin = pool.size();
    for (const Entry& entry : list) pool.push_back(entry.rightNode);
    frames.push_back(
        Frame{edges.mark(), path.size(), begin, begin, pool.size()});
  };
  pushFrame();
  const int64_t workBefore = edges.work();
  while (!frames.empty()) {
    Frame& frame = frames.back();
    edges.Undo(frame.mark);
    while (path.size() > frame.pathSize) {
      place(path.back(), -1);
      path.pop_back();
    }
    if (frame.next == frame.stop) {
      pool.resize(frame.begin);
      frames.pop_back();
      continue;
    }
    if (edges.work() - workBefore > steps) {
      steps = -1;
      return {};
    }
    const int32_t y = pool[frame.next++];
    edges.Force(path.empty() ? n - 1 : path.back(), y);
    if (!edges.possible() || !followForced()) continue;
    if (edges.complete()) return order();
    pushFrame();
  }
  steps -= edges.work() - workBefore;
  return {};
}

// Steps the guided search below may take in all its rounds together: a
// fixed allowance and some per edge of the graph, so that its time stays in
// proportion to the graph's size.
constexpr int64_t GUIDED_SEARCH_STEPS = 1 << 16;
constexpr int64_t GUIDED_SEARCH_STEPS_PER_EDGE = 32;

// The first round of the guided search may take this many steps per node
// and edge of the graph; every later round may take twice as many as the
// one before.
constexpr int64_t GUIDED_FIRST_ROUND_STEPS_PER_ELEMENT = 4;

// The seed of the guided search's tie-breaks after its first round.
constexpr uint32_t GUIDED_SEED = 0x85ebca6bu;

// A path that keeps every precedence and uses only edges, or the empty
// vector when none was found within `stepBudget` steps. The links that every
// Hamiltonian cycle must use are forced first (CycleEdges), which may show
// that there is none. Then rounds run, the first breaking ties by cost,
// each later one by fresh random priorities with twice the steps, until one
// finds a path or the budget is spent: a depth-first search that went wrong
// near its root rarely recovers in time, and a restart with other tie-breaks
// often does. Each round is a ForcingRound over the edges still possible.
std::vector<int32_t> GuidedPathSearch(const Precedences& precedences,
                                      const CostGraph& graph,
                                      int64_t stepBudget) {
  const int32_t n = static_cast<int32_t>(graph.size());
  CostGraph possible;
  {
    CycleEdges edges(graph);
    edges.Propagate();
    if (!edges.possible()) return {};
    possible = edges.PossibleGraph();
  }
  int64_t elements = n;
  for (const std::vector<Entry>& list : possible) {
    elements += static_cast<int64_t>(list.size());
  }
  std::mt19937 random(GUIDED_SEED);
  std::vector<uint32_t> priority;
  int64_t roundSteps = GUIDED_FIRST_ROUND_STEPS_PER_ELEMENT * elements;
  while (stepBudget > 0) {
    int64_t steps = std::min(roundSteps, stepBudget);
    stepBudget -= steps;
    const std::vector<int32_t> order =
        ForcingRound(precedences, possible, priority, steps);
    if (!order.empty()) return order;
    // the round ended before its steps ran out: there is no path
    if (steps >= 0) return {};
    priority.resize(static_cast<std::size_t>(n));
    for (uint32_t& rank : priority) rank = static_cast<uint32_t>(random());
    roundSteps *= 2;
  }
  return {};
}

bool IsPermutation(const std::vector<int32_t>& successor, int32_t n) {
  if (successor.size() != static_cast<std::size_t>(n)) return false;
  std::vector<char> seen(static_cast<std::size_t>(n), 0);
  for (const int32_t x : successor) {
    if (x < 0 || x >= n || seen[x]) return false;
    seen[x] = 1;
  }
  return true;
}

}  // namespace

std::vector<int32_t> ImprovePath(int32_t n, std::span<const Edge> edges,
                                 const std::vector<int32_t>& precedencePairs,
                                 int32_t effort,
                                 const std::vector<int32_t>& start) {
  PathImprovementTrace trace;
  return ImprovePathTraced(n, edges, precedencePairs, effort, start, trace);
}

std::vector<int32_t> ImprovePathTraced(
    int32_t n, std::span<const Edge> edges,
    const std::vector<int32_t>& precedencePairs, int32_t effort,
    const std::vector<int32_t>& start, PathImprovementTrace& trace) {
  if (n < 0 || effort < 0) throw std::length_error("negative size");
  const std::optional<Precedences> precedences =
      BuildPrecedences(n, static_cast<int64_t>(precedencePairs.size() / 2),
                       precedencePairs.data());
  if (!precedences) return {};
  // a single node would have to follow itself
  if (n < 2) return {};

  ArcCosts arcs;
  arcs.n = n;
  {
    std::optional<CostGraph> graph =
        BuildCostGraph(n, edges, SelfEdges::kIgnore);
    if (!graph) return {};
    arcs.graph = std::move(*graph);
  }
  // the links no order keeping the precedences can use take no part; a node
  // left without a link in or out has no path
  DropUnusableLinks(*precedences, arcs.graph);
  {
    std::vector<char> entered(static_cast<std::size_t>(n), 0);
    for (const std::vector<Entry>& list : arcs.graph) {
      if (list.empty()) return {};
      for (const Entry& entry : list) entered[entry.rightNode] = 1;
    }
    if (std::find(entered.begin(), entered.end(), 0) != entered.end()) {
      return {};
    }
  }
  // the edges that take part, for the start's solvers
  std::vector<Edge> links;
  int64_t entryCount = 0;
  for (const std::vector<Entry>& list : arcs.graph) {
    entryCount += static_cast<int64_t>(list.size());
  }
  links.reserve(static_cast<std::size_t>(entryCount));
  for (int32_t x = 0; x < n; ++x) {
    for (const Entry& entry : arcs.graph[x]) {
      links.push_back(Edge{x, entry.rightNode, entry.cost});
    }
  }
  // a table for small graphs where most pairs are edges: at most 8 MiB
  if (n <= 1024 && int64_t{n} * n <= 4 * entryCount) {
    arcs.table.assign(static_cast<std::size_t>(n) * n, NO_EDGE);
    for (int32_t x = 0; x < n; ++x) {
      for (const Entry& entry : arcs.graph[x]) {
        arcs.table[static_cast<std::size_t>(x) * n + entry.rightNode] =
            entry.cost;
      }
    }
  }
  NeighbourLists nearSuccessors;
  NeighbourLists nearPredecessors;
  BuildNeighbourLists(arcs.graph, nearSuccessors, nearPredecessors);

  // the start: the caller's permutation, else the path solver's links, else
  // the cycles of a least-cost successor assignment over the same edges
  std::vector<int32_t> successor;
  const bool permutation = IsPermutation(start, n);
  if (permutation) {
    successor = start;
  } else {
    successor = MinimumWeightHamiltonianPath(n, links);
    if (successor.empty()) {
      // every Hamiltonian cycle is such an assignment: without one there is
      // no path
      successor = MinimumWeightPerfectMatching(n, links);
      if (successor.empty()) return {};
    }
  }
  const int64_t merges = PatchCycles(arcs, successor);

  Search search{arcs, nearSuccessors, nearPredecessors, *precedences};
  Tour& tour = search.tour;
  tour.n = n;
  tour.order.resize(static_cast<std::size_t>(n));
  tour.position.resize(static_cast<std::size_t>(n));
  tour.linkCost.resize(static_cast<std::size_t>(n));
  {
    int32_t x = n - 1;
    for (int32_t p = 0; p < n; ++p) {
      x = successor[x];
      tour.order[p] = x;
    }
    GRAPHOPT_CHECK(x == n - 1);
  }
  for (int32_t p = 0; p < n; ++p) tour.position[tour.order[p]] = p;
  bool repaired = false;
  if (!KeepsPrecedences(*precedences, tour.position)) {
    // of the start's nodes in a topological order and a greedy path, the one
    // with fewer missing links, then of lower cost
    std::vector<int32_t> kept =
        OrderKeepingPrecedences(*precedences, tour.order);
    std::vector<int32_t> greedy =
        GreedyOrderKeepingPrecedences(*precedences, arcs.graph);
    const auto assess = [&](const std::vector<int32_t>& order) {
      int64_t missing = 0;
      Cost cost = 0;
      for (int32_t p = 0; p < n; ++p) {
        const Cost link = arcs.Find(order[p], order[p + 1 == n ? 0 : p + 1]);
        if (link == NO_EDGE) {
          ++missing;
        } else {
          cost += link;
        }
      }
      return std::pair<int64_t, Cost>(missing, cost);
    };
    tour.order =
        assess(greedy) < assess(kept) ? std::move(greedy) : std::move(kept);
    for (int32_t p = 0; p < n; ++p) tour.position[tour.order[p]] = p;
    repaired = true;
  }
  for (int32_t p = 0; p < n; ++p) {
    const int32_t from = tour.order[p];
    AddLink(tour, from,
            arcs.LinkCost(from, tour.order[p + 1 == n ? 0 : p + 1]));
  }
  const bool startWasValid =
      permutation && merges == 0 && !repaired && tour.missingLinks == 0;
  const Cost startCost = tour.cost;

  search.queue.resize(static_cast<std::size_t>(n));
  search.queued.assign(static_cast<std::size_t>(n), 0);
  search.buffer.resize(static_cast<std::size_t>(n));

  Descend(search);
  if (tour.missingLinks > 0) {
    // the start could not be mended: search for a path of edges afresh
    const std::vector<int32_t> found = GuidedPathSearch(
        *precedences, arcs.graph,
        GUIDED_SEARCH_STEPS + GUIDED_SEARCH_STEPS_PER_EDGE * entryCount);
    if (found.empty()) return {};
    tour.order = found;
    tour.cost = 0;
    tour.missingLinks = 0;
    for (int32_t p = 0; p < n; ++p) tour.position[tour.order[p]] = p;
    for (int32_t p = 0; p < n; ++p) {
      const int32_t from = tour.order[p];
      AddLink(tour, from,
              arcs.LinkCost(from, tour.order[p + 1 == n ? 0 : p + 1]));
    }
    GRAPHOPT_CHECK(tour.missingLinks == 0);
    Descend(search);
  }
  const Cost localOptimumCost = tour.cost;

  // iterated local search: kick, descend from the kick's ends, and keep the
  // result unless it costs more
  const int64_t kicks = KickCount(effort, n);
  int64_t applied = 0;
  int64_t accepted = 0;
  if (kicks > 0) {
    std::mt19937 random(KICK_SEED);
    int64_t failedInARow = 0;
    for (int64_t k = 0; k < kicks && failedInARow < FAILED_KICKS_IN_A_ROW;
         ++k) {
      const Cost before = tour.cost;
      search.journal.clear();
      search.journaling = true;
      if (!Kick(search, random)) {
        search.journaling = false;
        ++failedInARow;
        continue;
      }
      failedInARow = 0;
      ++applied;
      DescendFromQueue(search);
      if (tour.cost > before) {
        Undo(search);
      } else {
        ++accepted;
      }
      search.journaling = false;
    }
    search.journal.clear();
    Descend(search);
  }
  GRAPHOPT_CHECK(tour.missingLinks == 0);
  GRAPHOPT_CHECK(!startWasValid || tour.cost <= startCost);

  trace.startWasValidPath = startWasValid;
  trace.startCost = startWasValid ? startCost : 0;
  trace.cyclesPatched = merges;
  trace.precedencesRepaired = repaired;
  trace.localOptimumCost = localOptimumCost;
  trace.kicks = applied;
  trace.acceptedKicks = accepted;
  trace.finalCost = tour.cost;

  std::vector<int32_t> result(static_cast<std::size_t>(n));
  for (int32_t p = 0; p < n; ++p) {
    result[tour.order[p]] = tour.order[p + 1 == n ? 0 : p + 1];
  }
  return result;
}

}  // namespace graphopt
