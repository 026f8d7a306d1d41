// SPDX-License-Identifier: MIT
#include "improve_path/forced_links.h"

#include <algorithm>
#include <random>
#include <utility>

#include "check.h"
#include "vocabulary.h"

namespace graphopt {
namespace {

bool CheaperEntry(const Entry& a, const Entry& b) {
  return a.cost != b.cost ? a.cost < b.cost : a.rightNode < b.rightNode;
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

// With precedences, a node's priority holds its urgency (see Urgency) above
// TIE_BITS bits that break ties, at random after the first round.
constexpr uint32_t TIE_BITS = 12;
constexpr uint32_t TIE_MASK = (uint32_t{1} << TIE_BITS) - 1;

// A node that waits for an earlier node and has at most this many edges
// left in it is short of entries: the heads that would take one of them are
// tried after the others of their kind. Heads with more than
// THREAT_DEGREE edges (dense graphs) are not counted.
constexpr int32_t WAITING_ENTRIES = 2;
constexpr std::size_t THREAT_DEGREE = 64;

// One round of the forcing search: a path over `graph` that keeps every
// precedence, by depth-first search that extends the path from node n - 1
// (whose link leads to the first node) by an edge out of its end, trying the
// heads with the fewest possible predecessors first, then by `priority` (per
// node, lower first; the first round's leaves most ties), then cheapest
// first, then by index.
// With precedences the urgency in `priority` comes before the predecessors:
// a node that many others must follow is placed as soon as it can be, or
// the path runs into nodes that wait for it. And between the predecessors
// and the rest of `priority`, the heads with the fewest edges to nodes that
// still wait and have few entries left come first: the path leaves a head
// by one edge and the others go, so a head placed early takes entries from
// the waiting nodes it has edges to, which, left without one, end the
// branch long after the choice that caused it.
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
  const bool urgent = !precedences.empty() && !priority.empty();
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
  // per head: how many nodes that still wait for an earlier node and have
  // at most WAITING_ENTRIES edges left in it has an edge to (placed now, it
  // leaves by another edge and takes one of their few entries)
  std::vector<int32_t> threat(static_cast<std::size_t>(n), 0);
  std::vector<Entry> heads;
  const auto pushFrame = [&] {
    edges.OutEdges(path.empty() ? n - 1 : path.back(), list);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Entry& entry) {
                                return entry.rightNode == n - 1 ||
                                       waiting[entry.rightNode] != 0;
                              }),
               list.end());
    if (!precedences.empty()) {
      for (const Entry& entry : list) {
        const int32_t h = entry.rightNode;
        threat[h] = 0;
        if (graph[h].size() > THREAT_DEGREE) continue;
        edges.OutEdges(h, heads);
        for (const Entry& next : heads) {
          const int32_t z = next.rightNode;
          if (z != n - 1 && waiting[z] != 0 &&
              edges.InLeft(z) <= WAITING_ENTRIES) {
            ++threat[h];
          }
        }
      }
    }
    std::sort(list.begin(), list.end(), [&](const Entry& a, const Entry& b) {
      const int32_t inA = edges.InLeft(a.rightNode);
      const int32_t inB = edges.InLeft(b.rightNode);
      if (urgent) {
        const uint32_t urgencyA = priority[a.rightNode] >> TIE_BITS;
        const uint32_t urgencyB = priority[b.rightNode] >> TIE_BITS;
        if (urgencyA != urgencyB) return urgencyA < urgencyB;
      }
      if (inA != inB) return inA < inB;
      if (threat[a.rightNode] != threat[b.rightNode]) {
        return threat[a.rightNode] < threat[b.rightNode];
      }
      if (priority.empty()) return CheaperEntry(a, b);
      const uint32_t rankA = priority[a.rightNode];
      const uint32_t rankB = priority[b.rightNode];
      return rankA != rankB ? rankA < rankB : CheaperEntry(a, b);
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

// The first round of the guided search may take this many steps per node
// and edge of the graph; without precedences every later round may take
// twice as many as the one before.
constexpr int64_t GUIDED_FIRST_ROUND_STEPS_PER_ELEMENT = 4;
// With precedences every round may take this many steps per node and edge:
// the budget goes to many short rounds with fresh tie-breaks rather than to
// a few long ones, as a round that went wrong near its root seldom recovers
// however long it runs (on planted graphs with 2 or 3 further arcs per node
// and 20 .. 80 pairs, 76 of 108 found against 71 with doubling rounds).
constexpr int64_t GUIDED_ROUND_STEPS_PER_ELEMENT = 32;

// The seed of the guided search's tie-breaks after its first round.
constexpr uint32_t GUIDED_SEED = 0x85ebca6bu;

// A path that keeps every precedence and uses only edges, or the empty
// vector when none was found within `stepBudget` steps. The links that every
// Hamiltonian cycle must use are forced first (CycleEdges), which may show
// that there is none. Then rounds run, the first breaking ties by cost,
// each later one by fresh random priorities (without precedences with twice
// the steps), until one finds a path or the budget is spent: a depth-first
// search that went wrong near its root rarely recovers in time, and a
// restart with other tie-breaks often does. Each round is a ForcingRound
// over the edges still possible.
// Per node, how urgent it is (lower first): the longest chain of
// precedences after it, counted down from the longest of all, so that a node
// with many nodes to follow it comes before one that may wait. Zero for all
// without precedences. Chain lengths are capped at 2^20 - 1 so that the
// urgency leaves room for the tie bits.
std::vector<uint32_t> Urgency(const Precedences& precedences, int32_t n) {
  std::vector<uint32_t> urgency(static_cast<std::size_t>(n), 0);
  if (precedences.empty()) return urgency;
  constexpr uint32_t CAP = (uint32_t{1} << (32 - TIE_BITS)) - 1;
  std::vector<uint32_t> height(static_cast<std::size_t>(n), 0);
  uint32_t top = 0;
  for (auto it = precedences.topological.rbegin();
       it != precedences.topological.rend(); ++it) {
    const int32_t x = *it;
    for (int64_t e = precedences.laterStart[x];
         e < precedences.laterStart[x + 1]; ++e) {
      height[x] =
          std::max(height[x], std::min(CAP, height[precedences.later[e]] + 1));
    }
    top = std::max(top, height[x]);
  }
  for (int32_t x = 0; x < n; ++x) urgency[x] = top - height[x];
  return urgency;
}

}  // namespace

std::optional<CostGraph> PossibleLinks(const CostGraph& graph) {
  CycleEdges edges(graph);
  edges.Propagate();
  if (!edges.possible()) return {};
  return edges.PossibleGraph();
}

std::vector<int32_t> GuidedPathSearch(const Precedences& precedences,
                                      const CostGraph& graph,
                                      int64_t stepBudget) {
  const int32_t n = static_cast<int32_t>(graph.size());
  std::optional<CostGraph> links = PossibleLinks(graph);
  if (!links) return {};
  const CostGraph possible = std::move(*links);
  int64_t elements = n;
  for (const std::vector<Entry>& list : possible) {
    elements += static_cast<int64_t>(list.size());
  }
  std::mt19937 random(GUIDED_SEED);
  // with precedences, the rounds try the most urgent heads first: those with
  // the longest chain of later nodes, which must come early; random bits
  // below the urgency break the later rounds' ties
  const std::vector<uint32_t> urgency = Urgency(precedences, n);
  std::vector<uint32_t> priority;
  if (!precedences.empty()) {
    priority.resize(static_cast<std::size_t>(n));
    for (int32_t x = 0; x < n; ++x) priority[x] = urgency[x] << TIE_BITS;
  }
  int64_t roundSteps = elements * (precedences.empty()
                                       ? GUIDED_FIRST_ROUND_STEPS_PER_ELEMENT
                                       : GUIDED_ROUND_STEPS_PER_ELEMENT);
  while (stepBudget > 0) {
    int64_t steps = std::min(roundSteps, stepBudget);
    stepBudget -= steps;
    const std::vector<int32_t> order =
        ForcingRound(precedences, possible, priority, steps);
    if (!order.empty()) return order;
    // the round ended before its steps ran out: there is no path
    if (steps >= 0) return {};
    priority.resize(static_cast<std::size_t>(n));
    for (int32_t x = 0; x < n; ++x) {
      const uint32_t tie = static_cast<uint32_t>(random());
      priority[x] = precedences.empty()
                        ? tie
                        : (urgency[x] << TIE_BITS) | (tie & TIE_MASK);
    }
    if (precedences.empty()) roundSteps *= 2;
  }
  return {};
}

}  // namespace graphopt
