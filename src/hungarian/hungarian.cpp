// SPDX-License-Identifier: MIT
#include "hungarian/hungarian.h"

#include <algorithm>
#include <utility>

#include "augmenting_search/augmenting_search.h"
#include "check.h"
#include "hungarian/hungarian_state.h"

namespace graphopt {
namespace {

// The perfect matching's side of the augmenting search: every entry may be
// used, a right node with nothing recorded has the 64-bit INFINITE_SLACK,
// and potential changes are deferred to the end of each search.
struct PerfectMatchingSearch : EveryEntryUsable {
  using State = MatchingState;
  static constexpr Cost UNRECORDED_SLACK = INFINITE_SLACK;
  static constexpr bool DEFERS_POTENTIAL_CHANGES = true;
  static constexpr bool PROMOTES_POSITION_INSIDE_PREFIX = true;
};

// Gives every left node, in index order, the lowest free right node among
// its tight entries.
void MatchGreedily(MatchingState& state) {
  const std::size_t size = static_cast<std::size_t>(state.n);
  state.leftMatchedTo.assign(size, UNMATCHED);
  state.rightMatchedTo.assign(size, UNMATCHED);
  state.currentMatchingCardinality = 0;
  for (int32_t i = 0; i < state.n; ++i) {
    for (int32_t k = 0; k < state.tightEdgeCount[i]; ++k) {
      const int32_t j = state.graph[i][k].rightNode;
      if (state.rightMatchedTo[j] == UNMATCHED) {
        state.leftMatchedTo[i] = j;
        state.rightMatchedTo[j] = i;
        ++state.currentMatchingCardinality;
        break;
      }
    }
  }
}

// The starting node of every search, in the order the searches take them:
// each takes the unmatched left node with the fewest tight entries, the
// lowest-numbered among equals. The unmatched left nodes other than a
// search's starting node are never scanned, so their prefix lengths stay as
// the greedy matching left them, and the order can be fixed once.
std::vector<int32_t> StartingOrder(const MatchingState& state) {
  std::vector<int32_t> startingOrder;
  startingOrder.reserve(
      static_cast<std::size_t>(state.n - state.currentMatchingCardinality));
  for (int32_t i = 0; i < state.n; ++i) {
    if (state.leftMatchedTo[i] == UNMATCHED) startingOrder.push_back(i);
  }
  std::stable_sort(startingOrder.begin(), startingOrder.end(),
                   [&state](int32_t a, int32_t b) {
                     return state.tightEdgeCount[a] < state.tightEdgeCount[b];
                   });
  return startingOrder;
}

// One search from startingLeftNode: reset, grow the tree and change
// potentials until it reaches a free right node, then augment. The changes
// of a failed search stay.
SearchOutcome RunSearch(MatchingState& state, SearchState& search,
                        int32_t startingLeftNode) {
  ResetSearch<PerfectMatchingSearch>(search);
  StartSearch<PerfectMatchingSearch>(state, search, startingLeftNode);
  const SearchOutcome outcome =
      GrowSearchTree<PerfectMatchingSearch>(state, search);
  SettlePotentials<PerfectMatchingSearch>(state, search);
  if (outcome == SearchOutcome::kAugmentingPathFound) {
    FlipAugmentingPath(state, search);
  }
  return outcome;
}

// Both entry points inline the whole call, so that the state of the plain
// call stays local to it.
[[gnu::always_inline]] inline bool Solve(int32_t n, std::span<const Edge> edges,
                                         PerfectMatchingState& state) {
  if (!TakeCostGraph(state, n, edges, SelfEdges::kKeep)) return false;
  ComputeInitialPotentials(state, edges);
  BuildTightPrefixes(state);
  MatchGreedily(state);

  if (state.currentMatchingCardinality < n) {
    SearchState search = CreateSearchState<PerfectMatchingSearch>(state);
    for (const int32_t startingLeftNode : StartingOrder(state)) {
      ++state.searchCount;
      if (RunSearch(state, search, startingLeftNode) !=
          SearchOutcome::kAugmentingPathFound) {
        return false;
      }
    }
  }
  GRAPHOPT_CHECK(state.currentMatchingCardinality == n);
  return true;
}

}  // namespace

bool SolvePerfectMatching(int32_t n, std::span<const Edge> edges,
                          PerfectMatchingState& state) {
  return Solve(n, edges, state);
}

std::vector<int32_t> MinimumWeightPerfectMatching(int32_t n,
                                                  std::span<const Edge> edges) {
  PerfectMatchingState state;
  if (!Solve(n, edges, state)) return {};
  return std::move(state.leftMatchedTo);
}

}  // namespace graphopt
