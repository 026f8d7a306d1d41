// SPDX-License-Identifier: MIT
// The Hamiltonian path solver's state and its phases, for code that follows
// a call step by step (tests and benchmarks). MinimumWeightHamiltonianPath
// runs the same phases:
//
//   HamiltonianPathState state;
//   if (!StartHamiltonianPath(n, edges, state)) -> empty result
//   if (state.currentMatchingCardinality == n) -> state.leftMatchedTo
//   EnterMainLoop(state);
//   while (state.currentMatchingCardinality < n)
//     RunAttempt(state): kNoUntriedCandidate or kOutOfRange -> empty result
//   -> state.leftMatchedTo
#ifndef GRAPHOPT_HAMILTONIAN_PATH_STATE_H
#define GRAPHOPT_HAMILTONIAN_PATH_STATE_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "augmenting_search/augmenting_search.h"
#include "augmenting_search/matching_state.h"
#include "check.h"
#include "graphopt.h"

namespace graphopt {

// Every node is a left node (a predecessor) and a right node (a successor); a
// matched pair i -> j is the link "j directly follows i".
struct PathState : MatchingState {
  int32_t LAST_NODE = UNMATCHED;      // n - 1: the node every path ends at
  std::vector<int32_t> pathStart;     // per node: first node of its partial
                                      // path, UNMATCHED on an uncut cycle
  std::vector<int32_t> pathPosition;  // per node: number of links from
                                      // pathStart to it
};

// The left nodes without a successor, front first, in one ring of n slots:
// there are never more than n of them.
class NodeRing {
 public:
  NodeRing() = default;
  explicit NodeRing(int32_t capacity)
      : slots_(static_cast<std::size_t>(capacity)) {}

  int32_t size() const { return size_; }
  int32_t& operator[](int32_t position) { return slots_[Slot(position)]; }
  void push_back(int32_t node) {
    GRAPHOPT_CHECK(static_cast<std::size_t>(size_) < slots_.size());
    slots_[Slot(size_)] = node;
    ++size_;
  }
  void pop_front() {
    head_ = Slot(1);
    --size_;
  }
  std::vector<int32_t> ToVector() const {
    std::vector<int32_t> nodes;
    nodes.reserve(static_cast<std::size_t>(size_));
    for (int32_t p = 0; p < size_; ++p) nodes.push_back(slots_[Slot(p)]);
    return nodes;
  }

 private:
  std::size_t Slot(int32_t position) const {
    std::size_t slot = head_ + static_cast<std::size_t>(position);
    if (slot >= slots_.size()) slot -= slots_.size();
    return slot;
  }

  std::vector<int32_t> slots_;  // ring of node indices
  std::size_t head_ = 0;        // slot of the front entry
  int32_t size_ = 0;            // entries in use
};

// Memory of the cuts over the whole call.
struct CutMemory {
  CutMemory() = default;
  explicit CutMemory(int32_t n)
      : recentlyCutPredecessors(4 * static_cast<std::size_t>(n), UNMATCHED),
        cycleBreakBudget(int64_t{32} * n) {}

  std::vector<int32_t> recentlyCutPredecessors;  // four slots per node x
                                                 // (4x .. 4x + 3): the
                                                 // predecessors whose link
                                                 // into x was cut, newest
                                                 // first, then UNMATCHED
  int64_t cycleBreakCount = 0;   // cuts made in the call (vocabulary.h, 7)
  int64_t cycleBreakBudget = 0;  // 32 * n
};

struct HamiltonianPathState : PathState {
  // created by EnterMainLoop, when the greedy matching is incomplete
  SearchState search;
  CutMemory cuts;
  NodeRing possibleStartingLeftNodes;
  int32_t startingLeftNodesTriedWithoutSuccess = 0;
  int32_t startingLeftNode = UNMATCHED;  // root of the latest attempt
  int32_t attemptCount = 0;              // attempts that chose a starting node
  int32_t failedAttemptCount = 0;  // of those, the ones without augmentation

  // relabelling and cutting after an augmentation
  int32_t nodesSeen = 0;  // nodes with a pathStart
  struct ChangedLink {
    int32_t leftNode;   // its successor changes in the augmentation
    int32_t pathStart;  // its pathStart and pathPosition before it
    int32_t pathPosition;
  };
  std::vector<ChangedLink> changedLinks;  // of the latest augmentation
  std::vector<uint32_t> relabelMark;      // per node: the latest relabelling
                                      // that reached it (nodes) or gave it a
                                      // new predecessor (newPredecessorMark)
  std::vector<uint32_t> newPredecessorMark;
  uint32_t relabelCount = 0;
  std::vector<int32_t> closedCycleLowestNodes;  // the lowest node of every
                                                // cycle that the latest
                                                // augmentation closed
};

// Builds the cost graph, the initial potentials, the tight prefixes and the
// greedy initial matching with its partial paths into `state`, which must be
// freshly made. Returns false when there is no cost graph or no node: the
// result is then empty.
bool StartHamiltonianPath(int32_t n, std::span<const Edge> edges,
                          HamiltonianPathState& state);

// Creates the main loop's state and fills possibleStartingLeftNodes.
void EnterMainLoop(HamiltonianPathState& state);

enum class AttemptOutcome {
  kAugmented,           // one more link; the partial paths are relabelled and
                        // the cycles that avoid LAST_NODE cut
  kFailed,              // the starting node went to the back of the
                        // candidates
  kNoUntriedCandidate,  // every candidate failed in a row: no solution
  kOutOfRange,          // a potential would pass POTENTIAL_LIMIT: no solution
};

// One pass of the main loop: reset, the choice of the starting node, the
// search, and the augmentation with relabelling and cutting or the rotation
// of the candidates.
AttemptOutcome RunAttempt(HamiltonianPathState& state);

}  // namespace graphopt

#endif  // GRAPHOPT_HAMILTONIAN_PATH_STATE_H
