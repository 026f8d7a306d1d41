#include "hungarian/hungarian.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "check.h"
#include "cost_graph/slack_queue.h"

namespace graphopt {
namespace {

// The state of one call, from the initial potentials to the result.
struct MatchingState {
  CostGraph graph;
  std::vector<Cost> leftPotential;      // per left node: its dual potential
  std::vector<Cost> rightPotential;     // per right node: its dual potential
  std::vector<int32_t> tightEdgeCount;  // per left node: length of the tight
                                        // prefix at the front of its list
  std::vector<int32_t> leftMatchedTo;   // per left node: its right node, or
                                        // UNMATCHED
  std::vector<int32_t> rightMatchedTo;  // per right node: its left node, or
                                        // UNMATCHED
  int32_t currentMatchingCardinality = 0;
};

// The state of the augmenting searches, allocated once and reset between
// searches by undoing only what the previous search touched.
//
// Slacks are kept relative to the potential change of the whole search: the
// slack of right node j is slackBase[j] - potentialChange. Every potential
// change lowers the slack of every right node outside the tree by the same
// amount, so it only has to raise potentialChange. A right node without a
// recorded slack keeps slackBase INFINITE_SLACK; its slack then stays above
// every recorded one (see INFINITE_SLACK), so the smallest slack outside the
// tree is always a recorded one when there is any.
//
// Potential changes are deferred the same way. A potential change raises the
// potential of every left node of the tree and lowers that of its partner by
// the same amount, so a left node i that joined the tree when the search's
// change stood at visitChange[i] is owed potentialChange - visitChange[i].
// Left nodes are scanned at the change at which they joined, so their stored
// potential is the current one while they are scanned; the potential of a
// right node inside the tree is its stored one minus what its partner is
// owed. The debts are settled when the search ends.
struct SearchState {
  explicit SearchState(int32_t n)
      : leftVisited(n, 0),
        rightReachedFrom(n, UNMATCHED),
        slackBase(n, INFINITE_SLACK),
        slackLeftNode(n, UNMATCHED),
        slackEdgeIndex(n, 0),
        visitChange(n, 0) {
    leftNodeQueue.reserve(n);
  }

  std::vector<uint8_t> leftVisited;       // per left node: 1 when it belongs
                                          // to the search tree, else 0
  std::vector<int32_t> rightReachedFrom;  // per right node: the left node that
                                          // reached it over a tight entry, or
                                          // UNMATCHED
  std::vector<Cost> slackBase;            // per right node: recorded slack
                                          // plus potentialChange at the time
                                          // it was recorded
  std::vector<int32_t> slackLeftNode;     // per right node: the left node
                                          // whose entry gave the slack, or
                                          // UNMATCHED
  std::vector<int32_t> slackEdgeIndex;    // per right node: position of that
                                          // entry in its list when recorded;
                                          // read only where slackLeftNode is
                                          // set
  std::vector<Cost> visitChange;          // per left node of the tree: the
                                          // potentialChange when it joined
  std::vector<int32_t> leftNodeQueue;     // every left node of the tree, in
                                          // the order it joined; the nodes
                                          // from queueHead on wait to be
                                          // scanned
  std::size_t queueHead = 0;
  std::vector<int32_t> touchedRightNodes;  // right nodes whose entries above
                                           // differ from their reset values
  SlackQueue slackQueue;     // the recorded slacks, stale items included
  Cost potentialChange = 0;  // total potential change of this search
  // over the left nodes of the tree: the greatest stored leftPotential minus
  // visitChange, and the least stored rightPotential of a partner plus
  // visitChange, which bound the current potentials of the tree
  Cost highestLeftBase = -INFINITE_SLACK;
  Cost lowestRightBase = INFINITE_SLACK;
  int32_t freeRightNode = UNMATCHED;
};

enum class SearchOutcome { kAugmented, kNoAugmentingPath, kOutOfRange };

void ComputeInitialPotentials(MatchingState &state, int32_t n,
                              const std::vector<Edge> &edges) {
  state.leftPotential.assign(n, INFINITE_SLACK);
  for (int32_t i = 0; i < n; ++i) {
    for (const Entry &entry : state.graph[i]) {
      state.leftPotential[i] =
          std::min<Cost>(state.leftPotential[i], entry.cost);
    }
  }
  // The input edges give the same minima as the entries, since every entry
  // holds the least cost of the edges it stands for.
  state.rightPotential.assign(n, INFINITE_SLACK);
  for (const Edge &edge : edges) {
    if (edge.leftNode < 0 || edge.leftNode >= n || edge.rightNode < 0 ||
        edge.rightNode >= n) {
      continue;
    }
    const Cost d = edge.cost - state.leftPotential[edge.leftNode];
    state.rightPotential[edge.rightNode] =
        std::min(state.rightPotential[edge.rightNode], d);
  }
}

// Moves the tight entries of every list to its front, keeping their order.
void BuildTightPrefixes(MatchingState &state) {
  const std::size_t n = state.graph.size();
  state.tightEdgeCount.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<Entry> &list = state.graph[i];
    std::size_t w = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (list[k].cost - state.rightPotential[list[k].rightNode] ==
          state.leftPotential[i]) {
        if (k != w) std::swap(list[k], list[w]);
        ++w;
      }
    }
    state.tightEdgeCount[i] = static_cast<int32_t>(w);
  }
}

// Gives every left node, in index order, the lowest free right node among
// its tight entries.
void MatchGreedily(MatchingState &state) {
  const std::size_t n = state.graph.size();
  state.leftMatchedTo.assign(n, UNMATCHED);
  state.rightMatchedTo.assign(n, UNMATCHED);
  state.currentMatchingCardinality = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (int32_t k = 0; k < state.tightEdgeCount[i]; ++k) {
      const int32_t j = state.graph[i][k].rightNode;
      if (state.rightMatchedTo[j] == UNMATCHED) {
        state.leftMatchedTo[i] = j;
        state.rightMatchedTo[j] = static_cast<int32_t>(i);
        ++state.currentMatchingCardinality;
        break;
      }
    }
  }
}

void ResetSearch(SearchState &search) {
  for (const int32_t i : search.leftNodeQueue) search.leftVisited[i] = 0;
  for (const int32_t j : search.touchedRightNodes) {
    search.rightReachedFrom[j] = UNMATCHED;
    search.slackBase[j] = INFINITE_SLACK;
    search.slackLeftNode[j] = UNMATCHED;
  }
  search.leftNodeQueue.clear();
  search.queueHead = 0;
  search.touchedRightNodes.clear();
  search.slackQueue.clear();
  search.potentialChange = 0;
  search.highestLeftBase = -INFINITE_SLACK;
  search.lowestRightBase = INFINITE_SLACK;
  search.freeRightNode = UNMATCHED;
}

bool InTree(const MatchingState &state, const SearchState &search, int32_t j) {
  const int32_t partner = state.rightMatchedTo[j];
  return partner != UNMATCHED && search.leftVisited[partner] != 0;
}

void Visit(const MatchingState &state, SearchState &search, int32_t i) {
  search.leftVisited[i] = 1;
  search.leftNodeQueue.push_back(i);
  search.visitChange[i] = search.potentialChange;
  search.highestLeftBase = std::max(
      search.highestLeftBase, state.leftPotential[i] - search.potentialChange);
  const int32_t j = state.leftMatchedTo[i];
  if (j != UNMATCHED) {
    search.lowestRightBase =
        std::min(search.lowestRightBase,
                 state.rightPotential[j] + search.potentialChange);
  }
}

// The current potential of right node j: its stored one, less what its
// partner is owed when the partner belongs to the tree.
Cost CurrentRightPotential(const MatchingState &state,
                           const SearchState &search, int32_t j) {
  const int32_t partner = state.rightMatchedTo[j];
  if (partner == UNMATCHED || search.leftVisited[partner] == 0) {
    return state.rightPotential[j];
  }
  return state.rightPotential[j] -
         (search.potentialChange - search.visitChange[partner]);
}

// The current right potentials, read as rightPotential[j].
struct CurrentRightPotentials {
  const MatchingState &state;
  const SearchState &search;
  Cost operator[](int32_t j) const {
    return CurrentRightPotential(state, search, j);
  }
};

// Applies the potential changes owed to the left nodes of the tree and their
// partners; runs before the matching changes.
void SettlePotentials(MatchingState &state, SearchState &search) {
  for (const int32_t i : search.leftNodeQueue) {
    const Cost owed = search.potentialChange - search.visitChange[i];
    state.leftPotential[i] += owed;
    const int32_t j = state.leftMatchedTo[i];
    if (j != UNMATCHED) state.rightPotential[j] -= owed;
  }
}

// Walks the tight prefix of left node i: grows the tree over entries that
// are still tight and demotes those that are not. Runs to the end of the
// prefix, so the last free right node met is the one kept.
void ScanTightEntries(MatchingState &state, SearchState &search, int32_t i) {
  std::vector<Entry> &list = state.graph[i];
  const std::vector<Cost> &leftPotential = state.leftPotential;
  const CurrentRightPotentials rightPotential{state, search};
  std::vector<int32_t> &tightEdgeCount = state.tightEdgeCount;
  for (int32_t k = 0; k < tightEdgeCount[i];) {
    const Entry &edge = list[k];
    const int32_t j = edge.rightNode;
    GRAPHOPT_CHECK(edge.cost - leftPotential[i] - rightPotential[j] >= 0);
    if (edge.cost <= leftPotential[i] + rightPotential[j]) {
      if (search.rightReachedFrom[j] == UNMATCHED) {
        search.rightReachedFrom[j] = i;
        search.touchedRightNodes.push_back(j);
        const int32_t partner = state.rightMatchedTo[j];
        if (partner == UNMATCHED) {
          search.freeRightNode = j;
        } else if (search.leftVisited[partner] == 0) {
          Visit(state, search, partner);
        }
      }
      ++k;
    } else {
      // stale: swap it with the last entry of the shortened prefix and look
      // at position k again
      --tightEdgeCount[i];
      std::swap(list[k], list[tightEdgeCount[i]]);
    }
  }
}

// Records, for every right node outside the tree, the smallest reduced cost
// of the entries of left node i past its tight prefix.
void ScanSlackEntries(MatchingState &state, SearchState &search, int32_t i) {
  const std::vector<Entry> &list = state.graph[i];
  for (std::size_t k = state.tightEdgeCount[i]; k < list.size(); ++k) {
    const int32_t j = list[k].rightNode;
    if (InTree(state, search, j)) continue;
    const Cost reducedCost =
        list[k].cost - state.rightPotential[j] - state.leftPotential[i];
    GRAPHOPT_CHECK(reducedCost >= 0);
    const Cost base = reducedCost + search.potentialChange;
    if (base < search.slackBase[j]) {
      if (search.slackLeftNode[j] == UNMATCHED) {
        search.touchedRightNodes.push_back(j);
      }
      search.slackBase[j] = base;
      search.slackLeftNode[j] = i;
      search.slackEdgeIndex[j] = static_cast<int32_t>(k);
      search.slackQueue.push(base, j);
    }
  }
}

bool IsCurrent(const MatchingState &state, const SearchState &search,
               const SlackQueue::Item &item) {
  return item.key == search.slackBase[item.rightNode] &&
         !InTree(state, search, item.rightNode);
}

// Changes the potentials by the smallest slack outside the tree, then moves
// the entry of every right node whose slack reached 0 into its left node's
// prefix and, until a free right node is found, grows the tree to it.
SearchOutcome ChangePotentials(MatchingState &state, SearchState &search) {
  // minimum slack
  while (!search.slackQueue.empty() &&
         !IsCurrent(state, search, search.slackQueue.top())) {
    search.slackQueue.pop();
  }
  if (search.slackQueue.empty()) return SearchOutcome::kNoAugmentingPath;
  const Cost minimumSlack =
      search.slackQueue.top().key - search.potentialChange;

  // potential change, deferred (see SearchState); refused when it would
  // take a potential of the tree past POTENTIAL_LIMIT
  const Cost potentialChange = search.potentialChange + minimumSlack;
  if (search.highestLeftBase > POTENTIAL_LIMIT - potentialChange ||
      search.lowestRightBase < potentialChange - POTENTIAL_LIMIT) {
    return SearchOutcome::kOutOfRange;
  }
  search.potentialChange = potentialChange;

  // slack update and growth, in ascending right node order
  while (!search.slackQueue.empty() &&
         search.slackQueue.top().key == search.potentialChange) {
    const SlackQueue::Item item = search.slackQueue.top();
    search.slackQueue.pop();
    if (!IsCurrent(state, search, item)) continue;
    const int32_t j = item.rightNode;
    const int32_t i = search.slackLeftNode[j];
    const int32_t k = search.slackEdgeIndex[j];
    const int32_t t = state.tightEdgeCount[i];
    std::vector<Entry> &list = state.graph[i];
    // Each promotion into list i stands for a distinct entry recorded past
    // the prefix of i's scan, so the prefix never outgrows the list.
    GRAPHOPT_CHECK(static_cast<std::size_t>(t) < list.size());
    if (k != t) std::swap(list[k], list[t]);
    state.tightEdgeCount[i] = t + 1;
    if (search.freeRightNode == UNMATCHED) {
      search.rightReachedFrom[j] = i;
      const int32_t partner = state.rightMatchedTo[j];
      if (partner == UNMATCHED) {
        search.freeRightNode = j;
      } else {
        Visit(state, search, partner);
      }
    }
  }
  return SearchOutcome::kAugmented;
}

// One search from startingLeftNode: grows the tree and changes potentials
// until it reaches a free right node, then flips the path to it.
SearchOutcome Augment(MatchingState &state, SearchState &search,
                      int32_t startingLeftNode, MatchingTrace *trace) {
  ResetSearch(search);
  const std::vector<int32_t> &leftNodeQueue = search.leftNodeQueue;
  GRAPHOPT_CHECK(startingLeftNode != UNMATCHED);
  GRAPHOPT_CHECK(leftNodeQueue.empty());
  Visit(state, search, startingLeftNode);

  while (search.freeRightNode == UNMATCHED) {
    while (search.queueHead < search.leftNodeQueue.size()) {
      const int32_t i = search.leftNodeQueue[search.queueHead++];
      if (state.tightEdgeCount[i] > 0) {
        ScanTightEntries(state, search, i);
        if (search.freeRightNode != UNMATCHED) break;
      }
      ScanSlackEntries(state, search, i);
    }
    if (search.freeRightNode != UNMATCHED) break;
    if (trace != nullptr) ++trace->potentialChangeCount;
    const SearchOutcome outcome = ChangePotentials(state, search);
    if (outcome != SearchOutcome::kAugmented) {
      // a failed search's changes stay
      SettlePotentials(state, search);
      return outcome;
    }
  }
  SettlePotentials(state, search);

  // augmentation
  ++state.currentMatchingCardinality;
  int32_t j = search.freeRightNode;
  while (j != UNMATCHED) {
    const int32_t i = search.rightReachedFrom[j];
    const int32_t next = state.leftMatchedTo[i];
    state.rightMatchedTo[j] = i;
    state.leftMatchedTo[i] = j;
    j = next;
  }
  return SearchOutcome::kAugmented;
}

void Record(MatchingState &state, MatchingTrace *trace) {
  if (trace == nullptr) return;
  trace->graph = state.graph;
  trace->leftPotential = state.leftPotential;
  trace->rightPotential = state.rightPotential;
  trace->tightEdgeCount = state.tightEdgeCount;
}

}  // namespace

std::vector<int32_t> MinimumWeightPerfectMatching(int32_t n,
                                                  std::vector<Edge> edges,
                                                  MatchingTrace *trace) {
  MatchingState state;
  {
    std::optional<CostGraph> graph = BuildCostGraph(n, edges, SelfEdges::kKeep);
    if (!graph || n == 0) return {};
    state.graph = std::move(*graph);
  }
  ComputeInitialPotentials(state, n, edges);
  std::vector<Edge>().swap(edges);
  BuildTightPrefixes(state);
  MatchGreedily(state);

  if (state.currentMatchingCardinality < n) {
    // The unmatched left nodes other than a search's starting node are never
    // scanned, so their prefix lengths stay as the greedy matching left them
    // and the order in which searches pick their starting node (fewest tight
    // entries, then lowest index) can be fixed once.
    std::vector<int32_t> startingOrder;
    startingOrder.reserve(n - state.currentMatchingCardinality);
    for (int32_t i = 0; i < n; ++i) {
      if (state.leftMatchedTo[i] == UNMATCHED) startingOrder.push_back(i);
    }
    std::stable_sort(startingOrder.begin(), startingOrder.end(),
                     [&state](int32_t a, int32_t b) {
                       return state.tightEdgeCount[a] < state.tightEdgeCount[b];
                     });
    SearchState search(n);
    for (const int32_t startingLeftNode : startingOrder) {
      if (trace != nullptr) ++trace->searchCount;
      if (Augment(state, search, startingLeftNode, trace) !=
          SearchOutcome::kAugmented) {
        Record(state, trace);
        return {};
      }
    }
  }
  GRAPHOPT_CHECK(state.currentMatchingCardinality == n);
  Record(state, trace);
  return std::move(state.leftMatchedTo);
}

}  // namespace graphopt
