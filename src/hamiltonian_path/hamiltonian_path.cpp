// SPDX-License-Identifier: MIT
#include "hamiltonian_path/hamiltonian_path.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "augmenting_search/augmenting_search.h"
#include "check.h"
#include "hamiltonian_path/hamiltonian_path_state.h"

namespace graphopt {
namespace {

// The Hamiltonian path's side of the augmenting search.
struct HamiltonianPathSearch {
  // the entry filter reads the partial paths
  using State = PathState;
  // as in the 32-bit description: an entry whose slack would not fit in
  // int32 is never recorded
  static constexpr Cost UNRECORDED_SLACK = INFINITE_COST;
  // potentials change at once, in every dual step
  static constexpr bool DEFERS_POTENTIAL_CHANGES = false;
  static constexpr bool FILTERS_ENTRIES = true;
  // a promotion leaves an outdated position inside the prefix alone
  static constexpr bool PROMOTES_POSITION_INSIDE_PREFIX = false;

  // An entry i -> j is cycle-closing when j lies before i on i's own partial
  // path; an entry into LAST_NODE never is. Two nodes of an uncut cycle both
  // carry pathStart UNMATCHED and count as sharing a partial path.
  static bool SkipsTightEntry(const State& state, int32_t i, int32_t j) {
    return j != state.LAST_NODE && state.pathStart[j] == state.pathStart[i] &&
           state.pathPosition[i] > state.pathPosition[j];
  }
  // The link i -> j would close i's partial path into a cycle: only the
  // starting node has no successor among the scanned nodes, so this is its
  // entry back to the first node of its own partial path.
  static bool ParksSlackEntry(const State& state, int32_t i, int32_t j) {
    return state.leftMatchedTo[i] == UNMATCHED && j != state.LAST_NODE &&
           state.pathStart[i] == j;
  }
};

// Gives pathStart `start` and positions from `position` on to node x and the
// nodes after it, up to the end of the chain or up to LAST_NODE, which always
// begins a partial path of its own. Returns the number of nodes labelled.
int32_t LabelChain(PathState& state, int32_t x, int32_t start,
                   int32_t position) {
  const int32_t LAST_NODE = state.LAST_NODE;
  int32_t* pathStart = state.pathStart.data();
  int32_t* pathPosition = state.pathPosition.data();
  const int32_t* leftMatchedTo = state.leftMatchedTo.data();
  int32_t labelled = 0;
  while (x != UNMATCHED && x != LAST_NODE) {
    pathStart[x] = start;
    pathPosition[x] = position;
    ++position;
    ++labelled;
    x = leftMatchedTo[x];
  }
  return labelled;
}

// Gives every left node, in index order, the lowest free right node among
// its tight entries that does not close its partial path into a cycle (the
// only cycle it may close runs through LAST_NODE).
void MatchGreedily(PathState& state) {
  const int32_t n = state.n;
  const std::size_t size = static_cast<std::size_t>(n);
  state.leftMatchedTo.assign(size, UNMATCHED);
  state.rightMatchedTo.assign(size, UNMATCHED);
  state.pathStart.resize(size);
  for (int32_t x = 0; x < n; ++x) state.pathStart[x] = x;
  state.pathPosition.assign(size, 0);
  state.currentMatchingCardinality = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = state.pathStart[i];
    const std::vector<Entry>& list = state.graph[i];
    for (int32_t k = 0; k < state.tightEdgeCount[i]; ++k) {
      const int32_t j = list[k].rightNode;
      if (state.rightMatchedTo[j] != UNMATCHED || j == s) continue;
      ++state.currentMatchingCardinality;
      state.rightMatchedTo[j] = i;
      state.leftMatchedTo[i] = j;
      // j begins its partial path; it now continues i's
      LabelChain(state, j, s, state.pathPosition[i] + 1);
      break;
    }
  }
}

// The choice of the starting node among the first (at most 8) untried
// candidates: fewest tight entries, the one nearest the front on ties; it is
// moved to the front. Returns false when no candidate is untried.
bool ChooseStartingLeftNode(HamiltonianPathState& state) {
  NodeRing& possibleStartingLeftNodes = state.possibleStartingLeftNodes;
  const int32_t untried = possibleStartingLeftNodes.size() -
                          state.startingLeftNodesTriedWithoutSuccess;
  if (untried == 0) return false;
  if (untried == 1) return true;
  const std::vector<int32_t>& leftMatchedTo = state.leftMatchedTo;
  const int32_t considered = std::min(untried, 8);
  int32_t fewest = INFINITE_COST;
  int32_t bestNodeIndex = UNMATCHED;
  for (int32_t p = 0; p < considered; ++p) {
    const int32_t i = possibleStartingLeftNodes[p];
    GRAPHOPT_CHECK(leftMatchedTo[i] == UNMATCHED);
    if (state.tightEdgeCount[i] < fewest) {
      fewest = state.tightEdgeCount[i];
      bestNodeIndex = p;
    }
  }
  GRAPHOPT_CHECK(bestNodeIndex != UNMATCHED);
  if (bestNodeIndex != 0) {
    std::swap(possibleStartingLeftNodes[bestNodeIndex],
              possibleStartingLeftNodes[0]);
  }
  return true;
}

// Whether node x's slots hold its current predecessor.
bool RemembersPredecessor(const PathState& state, const CutMemory& cuts,
                          int32_t x) {
  const std::size_t first = 4 * static_cast<std::size_t>(x);
  for (std::size_t slot = first; slot < first + 4; ++slot) {
    const int32_t recorded = cuts.recentlyCutPredecessors[slot];
    if (recorded == UNMATCHED) break;
    if (recorded == state.rightMatchedTo[x]) return true;
  }
  return false;
}

// The links the augmentation is about to change: the successor of every left
// node of the alternating path, from the free right node back to the
// starting node, with the labels of those nodes before the change.
void CollectAugmentingPath(HamiltonianPathState& state) {
  state.changedLinks.clear();
  for (int32_t j = state.search.freeRightNode; j != UNMATCHED;) {
    const int32_t i = state.search.right[j].rightReachedFrom;
    state.changedLinks.push_back(
        {i, state.pathStart[i], state.pathPosition[i]});
    j = state.leftMatchedTo[i];
  }
}

// A fresh mark for the nodes one relabelling reaches.
uint32_t NextRelabelMark(HamiltonianPathState& state) {
  if (++state.relabelCount == 0) {
    std::fill(state.relabelMark.begin(), state.relabelMark.end(), 0);
    std::fill(state.newPredecessorMark.begin(), state.newPredecessorMark.end(),
              0);
    state.relabelCount = 1;
  }
  return state.relabelCount;
}

// Labels the partial path on from node x, which follows a node labelled
// (start, position - 1), as the relabelling from scratch walks it; returns
// the number of nodes that had no pathStart.
int32_t RelabelFrom(HamiltonianPathState& state, int32_t x, int32_t start,
                    int32_t position, uint32_t mark) {
  const int32_t LAST_NODE = state.LAST_NODE;
  int32_t* pathStart = state.pathStart.data();
  int32_t* pathPosition = state.pathPosition.data();
  const int32_t* leftMatchedTo = state.leftMatchedTo.data();
  uint32_t* relabelMark = state.relabelMark.data();
  int32_t newlySeen = 0;
  while (x != UNMATCHED && x != LAST_NODE) {
    relabelMark[x] = mark;
    if (pathStart[x] == UNMATCHED) ++newlySeen;
    pathStart[x] = start;
    pathPosition[x] = position;
    ++position;
    x = leftMatchedTo[x];
  }
  return newlySeen;
}

// Relabelling, of what the augmentation changed.
//
// The relabelling from scratch gives every node of a partial path its start
// and position, and takes pathStart from the nodes of every cycle that avoids
// LAST_NODE (their positions stay). What it computes for a node depends only
// on the links of the node's component, its partial path or cycle. Before the
// augmentation every component carried those values already: the greedy
// matching, the previous relabelling and every cut leave them. The
// augmentation changes the successor of the left nodes of its alternating
// path, and each node that loses its predecessor gets a new one, so the
// components with a changed link are those of these left nodes, and all
// others keep their values.
//
// A changed component that is a partial path begins with a stretch of
// unchanged links up to its first changed left node i: that stretch was the
// front of i's partial path before, with the same start, and keeps its
// labels. So i is the changed left node whose old pathStart s no changed left
// node precedes (old pathStart s, smaller old position) and that still begins
// its path (s gets no new predecessor, or s is LAST_NODE); the path is
// relabelled from i's new successor on. A changed left node that no such walk
// reaches lies on a cycle, whose nodes lose their pathStart.
//
// nodesSeen, the number of nodes with a pathStart, is kept up to date on the
// way, and every cycle found is new: cycles left from before exist only once
// the cut budget is spent (a cut loop cuts every cycle present), and then
// none is cut again.
void RelabelChangedPaths(HamiltonianPathState& state) {
  const int32_t LAST_NODE = state.LAST_NODE;
  const std::vector<int32_t>& leftMatchedTo = state.leftMatchedTo;
  std::vector<int32_t>& pathStart = state.pathStart;
  std::vector<uint32_t>& relabelMark = state.relabelMark;
  std::vector<HamiltonianPathState::ChangedLink>& changedLinks =
      state.changedLinks;
  const uint32_t mark = NextRelabelMark(state);
  for (const auto& link : changedLinks) {
    state.newPredecessorMark[leftMatchedTo[link.leftNode]] = mark;
  }
  int32_t nodesSeen = state.nodesSeen;
  state.closedCycleLowestNodes.clear();

  // the first changed left node of every changed partial path
  std::sort(changedLinks.begin(), changedLinks.end(),
            [](const auto& a, const auto& b) {
              return a.pathStart != b.pathStart
                         ? a.pathStart < b.pathStart
                         : a.pathPosition < b.pathPosition;
            });
  for (std::size_t k = 0; k < changedLinks.size(); ++k) {
    const auto& link = changedLinks[k];
    const bool firstOfItsPath =
        link.pathStart != UNMATCHED &&
        (k == 0 || changedLinks[k - 1].pathStart != link.pathStart) &&
        (link.pathStart == LAST_NODE ||
         state.newPredecessorMark[link.pathStart] != mark);
    if (!firstOfItsPath) continue;
    relabelMark[link.leftNode] = mark;
    nodesSeen += RelabelFrom(state, leftMatchedTo[link.leftNode],
                             link.pathStart, link.pathPosition + 1, mark);
  }

  // the cycles
  for (const auto& link : changedLinks) {
    const int32_t i = link.leftNode;
    if (relabelMark[i] == mark) continue;
    int32_t lowest = i;
    int32_t x = i;
    do {
      GRAPHOPT_CHECK(x != UNMATCHED && x != LAST_NODE);
      relabelMark[x] = mark;
      if (pathStart[x] != UNMATCHED) {
        pathStart[x] = UNMATCHED;
        --nodesSeen;
      }
      lowest = std::min(lowest, x);
      x = leftMatchedTo[x];
    } while (x != i);
    state.closedCycleLowestNodes.push_back(lowest);
  }
  state.nodesSeen = nodesSeen;
}

// While the budget allows, cuts every cycle that avoids LAST_NODE, in
// ascending order of its lowest node, and appends the left nodes that lost
// their successor to the candidates. The cycles are those that
// RelabelChangedPaths found, sorted into the order in which a scan over the
// nodes without pathStart meets them.
void CutCycles(HamiltonianPathState& state) {
  const int32_t n = state.n;
  const int32_t LAST_NODE = state.LAST_NODE;
  CutMemory& cuts = state.cuts;
  std::vector<int32_t>& leftMatchedTo = state.leftMatchedTo;
  std::vector<int32_t>& rightMatchedTo = state.rightMatchedTo;
  const std::vector<int32_t>& pathStart = state.pathStart;
  int32_t& nodesSeen = state.nodesSeen;

  if (nodesSeen >= n || cuts.cycleBreakCount >= cuts.cycleBreakBudget) {
    return;
  }

  std::vector<int32_t>& cycles = state.closedCycleLowestNodes;
  std::sort(cycles.begin(), cycles.end());
  for (const int32_t u : cycles) {
    ++cuts.cycleBreakCount;

    // walk back along the cycle to the first node that does not remember
    // its current predecessor; u when all do
    int32_t chosenNode = u;
    while (RemembersPredecessor(state, cuts, chosenNode)) {
      chosenNode = rightMatchedTo[chosenNode];
      if (chosenNode == u) break;
    }
    const int32_t chosenNodePredecessor = rightMatchedTo[chosenNode];

    // record the cut, newest first; the fourth slot's entry drops out
    int32_t* slots =
        &cuts.recentlyCutPredecessors[4 * static_cast<std::size_t>(chosenNode)];
    std::copy_backward(slots, slots + 3, slots + 4);
    slots[0] = chosenNodePredecessor;

    GRAPHOPT_CHECK(chosenNode < LAST_NODE);
    GRAPHOPT_CHECK(pathStart[chosenNode] == UNMATCHED);
    GRAPHOPT_CHECK(leftMatchedTo[chosenNode] != UNMATCHED &&
                   rightMatchedTo[chosenNode] != UNMATCHED);
    GRAPHOPT_CHECK(rightMatchedTo[chosenNode] == chosenNodePredecessor);
    GRAPHOPT_CHECK(leftMatchedTo[chosenNodePredecessor] == chosenNode);

    // undo the link: the cycle becomes the partial path from chosenNode to
    // chosenNodePredecessor
    leftMatchedTo[chosenNodePredecessor] = UNMATCHED;
    rightMatchedTo[chosenNode] = UNMATCHED;
    --state.currentMatchingCardinality;
    state.possibleStartingLeftNodes.push_back(chosenNodePredecessor);

    state.pathStart[chosenNode] = chosenNode;
    state.pathPosition[chosenNode] = 0;
    nodesSeen +=
        1 + LabelChain(state, leftMatchedTo[chosenNode], chosenNode, 1);
  }
  GRAPHOPT_CHECK(nodesSeen == n);
}

// The phases below are inlined into both the plain call and the entry
// points of hamiltonian_path_state.h, so that the state of the plain call
// stays local to it.

[[gnu::always_inline]] inline bool Start(int32_t n, std::span<const Edge> edges,
                                         HamiltonianPathState& state) {
  if (!TakeCostGraph(state, n, edges, SelfEdges::kIgnore)) return false;
  state.LAST_NODE = n - 1;
  ComputeInitialPotentials(state, edges);
  BuildTightPrefixes(state);
  MatchGreedily(state);
  return true;
}

[[gnu::always_inline]] inline void PrepareMainLoop(
    HamiltonianPathState& state) {
  const int32_t n = state.n;
  state.search = CreateSearchState<HamiltonianPathSearch>(state);
  state.cuts = CutMemory(n);
  state.possibleStartingLeftNodes = NodeRing(n);

  // the unmatched left nodes with the fewest tight entries first, then the
  // others, each group in index order
  int32_t fewestTightEntries = INFINITE_COST;
  for (int32_t i = 0; i < n; ++i) {
    if (state.leftMatchedTo[i] == UNMATCHED) {
      fewestTightEntries =
          std::min(fewestTightEntries, state.tightEdgeCount[i]);
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    if (state.leftMatchedTo[i] == UNMATCHED &&
        state.tightEdgeCount[i] == fewestTightEntries) {
      state.possibleStartingLeftNodes.push_back(i);
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    if (state.leftMatchedTo[i] == UNMATCHED &&
        state.tightEdgeCount[i] > fewestTightEntries) {
      state.possibleStartingLeftNodes.push_back(i);
    }
  }
  state.startingLeftNodesTriedWithoutSuccess = 0;
  // the greedy matching closes no cycle: every node has a pathStart
  state.nodesSeen = n;
  state.relabelMark.assign(static_cast<std::size_t>(n), 0);
  state.newPredecessorMark.assign(static_cast<std::size_t>(n), 0);
  state.relabelCount = 0;
}

[[gnu::always_inline]] inline AttemptOutcome Attempt(
    HamiltonianPathState& state) {
  const int32_t n = state.n;
  const int32_t currentMatchingCardinality = state.currentMatchingCardinality;
  NodeRing& possibleStartingLeftNodes = state.possibleStartingLeftNodes;
  SearchState& search = state.search;
  ResetSearch<HamiltonianPathSearch>(search);
  GRAPHOPT_CHECK(possibleStartingLeftNodes.size() ==
                 n - currentMatchingCardinality);

  if (!ChooseStartingLeftNode(state)) {
    return AttemptOutcome::kNoUntriedCandidate;
  }
  const int32_t startingLeftNode = possibleStartingLeftNodes[0];
  state.startingLeftNode = startingLeftNode;
  ++state.attemptCount;

  StartSearch<HamiltonianPathSearch>(state, search, startingLeftNode);
  const SearchOutcome outcome =
      GrowSearchTree<HamiltonianPathSearch>(state, search);
  if (outcome == SearchOutcome::kOutOfRange) {
    return AttemptOutcome::kOutOfRange;
  }
  if (outcome == SearchOutcome::kNoAugmentingPath) {
    // the starting node goes to the back as a tried candidate; what the
    // attempt changed stays
    ++state.failedAttemptCount;
    possibleStartingLeftNodes.pop_front();
    possibleStartingLeftNodes.push_back(startingLeftNode);
    ++state.startingLeftNodesTriedWithoutSuccess;
    return AttemptOutcome::kFailed;
  }

  possibleStartingLeftNodes.pop_front();
  state.startingLeftNodesTriedWithoutSuccess = 0;
  CollectAugmentingPath(state);
  FlipAugmentingPath(state, search);
  RelabelChangedPaths(state);
  CutCycles(state);
  return AttemptOutcome::kAugmented;
}

}  // namespace

bool StartHamiltonianPath(int32_t n, std::span<const Edge> edges,
                          HamiltonianPathState& state) {
  return Start(n, edges, state);
}

void EnterMainLoop(HamiltonianPathState& state) { PrepareMainLoop(state); }

AttemptOutcome RunAttempt(HamiltonianPathState& state) {
  return Attempt(state);
}

std::vector<int32_t> MinimumWeightHamiltonianPath(int32_t n,
                                                  std::span<const Edge> edges) {
  HamiltonianPathState state;
  if (!Start(n, edges, state)) return {};
  // a complete greedy matching is one cycle through all nodes
  if (state.currentMatchingCardinality == n) {
    return std::move(state.leftMatchedTo);
  }
  PrepareMainLoop(state);
  while (state.currentMatchingCardinality < n) {
    const AttemptOutcome outcome = Attempt(state);
    if (outcome == AttemptOutcome::kNoUntriedCandidate ||
        outcome == AttemptOutcome::kOutOfRange) {
      return {};
    }
  }
  return std::move(state.leftMatchedTo);
}

}  // namespace graphopt
