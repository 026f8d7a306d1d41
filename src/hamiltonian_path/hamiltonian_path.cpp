#include "hamiltonian_path/hamiltonian_path.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "check.h"
#include "cost_graph/slack_queue.h"

namespace graphopt {
namespace {

// Every node is a left node (a predecessor) and a right node (a successor); a
// matched pair i -> j is the link "j directly follows i".
struct PathState {
  CostGraph graph;  // per left node: its (right node, cost) entries, the
                    // tight prefix first
  std::vector<Cost> leftPotential;      // per left node: its dual potential
  std::vector<Cost> rightPotential;     // per right node: its dual potential
  std::vector<int32_t> tightEdgeCount;  // per left node: length of the tight
                                        // prefix at the front of its list
  std::vector<int32_t> leftMatchedTo;   // per node: its successor, or
                                        // UNMATCHED
  std::vector<int32_t> rightMatchedTo;  // per node: its predecessor, or
                                        // UNMATCHED
  std::vector<int32_t> pathStart;       // per node: first node of its partial
                                        // path, UNMATCHED on an uncut cycle
  std::vector<int32_t> pathPosition;    // per node: number of links from
                                        // pathStart to it
  int32_t currentMatchingCardinality = 0;
};

// The left nodes without a successor, front first, in one ring of n slots:
// there are never more than n of them.
class NodeRing {
 public:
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

// The state of one attempt, allocated once and reset between attempts by
// undoing only what the previous attempt touched.
//
// Slacks are kept relative to the potential change of the whole attempt: the
// slack of right node j is slackBase[j] - potentialChange. A dual step lowers
// the slack of every right node outside the tree by the same amount, so it
// only has to raise potentialChange.
//
// A right node without a recorded slack starts at INFINITE_COST, as a 32-bit
// slack would, and is lowered by every dual step like the others: an entry is
// recorded only when its slack is below that, so a recorded slack is always
// below the slack of every right node never recorded, and the smallest slack
// outside the tree is a recorded one whenever there is any. The change of one
// attempt therefore stays below INFINITE_COST: each step brings it to the
// slackBase of a recorded right node, which is below INFINITE_COST.
struct SearchState {
  explicit SearchState(int32_t n)
      : leftVisited(static_cast<std::size_t>(n), 0),
        rightReachedFrom(static_cast<std::size_t>(n), UNMATCHED),
        slackBase(static_cast<std::size_t>(n), INFINITE_COST),
        slackLeftNode(static_cast<std::size_t>(n), UNMATCHED),
        slackEdgeIndex(static_cast<std::size_t>(n), 0) {
    leftNodeQueue.reserve(static_cast<std::size_t>(n));
  }

  std::vector<uint8_t> leftVisited;       // per left node: 1 when it belongs
                                          // to the search tree, else 0
  std::vector<int32_t> rightReachedFrom;  // per right node: the left node that
                                          // attached it to the tree, or
                                          // UNMATCHED
  std::vector<Cost> slackBase;            // per right node: recorded slack
                                          // plus potentialChange at the time
                                          // it was recorded; INFINITE_COST
                                          // when none was
  std::vector<int32_t> slackLeftNode;     // per right node: the left node
                                          // whose entry gave the slack, or
                                          // UNMATCHED
  std::vector<int32_t> slackEdgeIndex;    // per right node: position of that
                                          // entry in its list when recorded;
                                          // read only where slackLeftNode is
                                          // set
  std::vector<int32_t> leftNodeQueue;     // every left node of the tree, in
                                          // the order it joined; the nodes
                                          // from queueHead on wait to be
                                          // scanned
  std::size_t queueHead = 0;
  std::vector<int32_t> touchedRightNodes;  // right nodes whose entries above
                                           // differ from their reset values
  SlackQueue slackQueue;     // the recorded slacks, stale items included
  Cost potentialChange = 0;  // total potential change of this attempt, below
                             // INFINITE_COST (see above)
  int32_t freeRightNode = UNMATCHED;
};

enum class AttemptOutcome { kAugmentingPath, kNoAugmentingPath, kOutOfRange };

void ComputeInitialPotentials(PathState& state, int32_t n,
                              const std::vector<Edge>& edges) {
  state.leftPotential.assign(static_cast<std::size_t>(n), INFINITE_SLACK);
  for (int32_t i = 0; i < n; ++i) {
    for (const Entry& entry : state.graph[i]) {
      state.leftPotential[i] =
          std::min<Cost>(state.leftPotential[i], entry.cost);
    }
  }
  // The pass runs over the input edges, self-edges included: an edge from x
  // to itself lowers rightPotential[x] although the cost graph leaves it
  // out. Both terms are int32-sized, so d is exact.
  state.rightPotential.assign(static_cast<std::size_t>(n), INFINITE_SLACK);
  for (const Edge& edge : edges) {
    if (edge.leftNode < 0 || edge.leftNode >= n || edge.rightNode < 0 ||
        edge.rightNode >= n) {
      continue;
    }
    const Cost d = edge.cost - state.leftPotential[edge.leftNode];
    state.rightPotential[edge.rightNode] =
        std::min(state.rightPotential[edge.rightNode], d);
  }
}

// Moves the tight entries of every list to its front, keeping their order;
// the others stay behind in the order the exchanges leave them.
void BuildTightPrefixes(PathState& state) {
  const std::vector<Cost>& leftPotential = state.leftPotential;
  const std::vector<Cost>& rightPotential = state.rightPotential;
  const std::size_t n = state.graph.size();
  state.tightEdgeCount.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<Entry>& list = state.graph[i];
    std::size_t m = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
      const int32_t j = list[k].rightNode;
      const Cost reducedCost =
          list[k].cost - rightPotential[j] - leftPotential[i];
      GRAPHOPT_CHECK(reducedCost >= 0);
      if (reducedCost == 0) {
        if (k != m) std::swap(list[k], list[m]);
        ++m;
      }
    }
    state.tightEdgeCount[i] = static_cast<int32_t>(m);
  }
}

// Gives pathStart `start` and positions from `position` on to node x and the
// nodes after it, up to the end of the chain or up to LAST_NODE, which always
// begins a partial path of its own. Returns the number of nodes labelled.
int32_t LabelChain(PathState& state, int32_t x, int32_t start, int32_t position,
                   int32_t LAST_NODE) {
  int32_t labelled = 0;
  while (x != UNMATCHED && x != LAST_NODE) {
    state.pathStart[x] = start;
    state.pathPosition[x] = position;
    ++position;
    ++labelled;
    x = state.leftMatchedTo[x];
  }
  return labelled;
}

// Gives every left node, in index order, the lowest free right node among
// its tight entries that does not close its partial path into a cycle (the
// only cycle it may close runs through LAST_NODE).
void MatchGreedily(PathState& state, int32_t n, int32_t LAST_NODE) {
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
      LabelChain(state, j, s, state.pathPosition[i] + 1, LAST_NODE);
      break;
    }
  }
}

void ResetSearch(SearchState& search) {
  for (const int32_t i : search.leftNodeQueue) search.leftVisited[i] = 0;
  for (const int32_t j : search.touchedRightNodes) {
    search.rightReachedFrom[j] = UNMATCHED;
    search.slackBase[j] = INFINITE_COST;
    search.slackLeftNode[j] = UNMATCHED;
  }
  search.leftNodeQueue.clear();
  search.queueHead = 0;
  search.touchedRightNodes.clear();
  search.slackQueue.clear();
  search.potentialChange = 0;
  search.freeRightNode = UNMATCHED;
}

bool InTree(const PathState& state, const SearchState& search, int32_t j) {
  const int32_t partner = state.rightMatchedTo[j];
  return partner != UNMATCHED && search.leftVisited[partner] != 0;
}

void Visit(SearchState& search, int32_t i) {
  search.leftVisited[i] = 1;
  search.leftNodeQueue.push_back(i);
}

// An entry i -> j is cycle-closing when j lies before i on i's own partial
// path; an entry into LAST_NODE never is. Two nodes of an uncut cycle both
// carry pathStart UNMATCHED and count as sharing a partial path.
bool ClosesCycle(const PathState& state, int32_t i, int32_t j,
                 int32_t LAST_NODE) {
  return j != LAST_NODE && state.pathStart[j] == state.pathStart[i] &&
         state.pathPosition[i] > state.pathPosition[j];
}

// Walks the tight prefix of left node i: passes over cycle-closing entries,
// demotes those that are no longer tight and grows the tree over the rest.
// An entry whose reduced cost has become negative still counts as tight.
// Runs to the end of the prefix, so the last free right node met is kept.
void ScanTightEntries(PathState& state, SearchState& search, int32_t i,
                      int32_t LAST_NODE) {
  std::vector<Entry>& list = state.graph[i];
  std::vector<int32_t>& tightEdgeCount = state.tightEdgeCount;
  for (int32_t k = 0; k < tightEdgeCount[i];) {
    const Entry& edge = list[k];
    const int32_t j = edge.rightNode;
    if (ClosesCycle(state, i, j, LAST_NODE)) {
      ++k;
      continue;
    }
    if (edge.cost > state.leftPotential[i] + state.rightPotential[j]) {
      // stale: swap it with the last entry of the shortened prefix and look
      // at position k again
      --tightEdgeCount[i];
      std::swap(list[k], list[tightEdgeCount[i]]);
      continue;
    }
    if (search.rightReachedFrom[j] == UNMATCHED) {
      search.rightReachedFrom[j] = i;
      search.touchedRightNodes.push_back(j);
      const int32_t partner = state.rightMatchedTo[j];
      if (partner == UNMATCHED) {
        search.freeRightNode = j;
      } else if (search.leftVisited[partner] == 0) {
        Visit(search, partner);
      }
    }
    ++k;
  }
}

// Records, for every right node outside the tree, the smallest reduced cost
// of the entries of left node i past its tight prefix. The starting node's
// entry back to the first node of its own partial path would close a cycle:
// it is parked in the prefix instead, where tight scans pass over it.
void ScanSlackEntries(PathState& state, SearchState& search, int32_t i,
                      int32_t LAST_NODE) {
  std::vector<Entry>& list = state.graph[i];
  std::vector<int32_t>& tightEdgeCount = state.tightEdgeCount;
  const int32_t listSize = static_cast<int32_t>(list.size());
  for (int32_t k = tightEdgeCount[i]; k < listSize; ++k) {
    const int32_t j = list[k].rightNode;
    if (InTree(state, search, j)) continue;
    // entries past the prefix have reduced cost 0 or more, and the
    // attempt's change is below INFINITE_COST: base cannot overflow
    const Cost reducedCost =
        list[k].cost - state.rightPotential[j] - state.leftPotential[i];
    const Cost base = reducedCost + search.potentialChange;
    if (base >= search.slackBase[j]) continue;
    if (state.leftMatchedTo[i] == UNMATCHED && j != LAST_NODE &&
        state.pathStart[i] == j) {
      const int32_t t = tightEdgeCount[i];
      if (k != t) std::swap(list[k], list[t]);
      tightEdgeCount[i] = t + 1;
      continue;
    }
    if (search.slackLeftNode[j] == UNMATCHED) {
      search.touchedRightNodes.push_back(j);
    }
    search.slackBase[j] = base;
    search.slackLeftNode[j] = i;
    search.slackEdgeIndex[j] = k;
    search.slackQueue.push(base, j);
  }
}

bool IsCurrent(const PathState& state, const SearchState& search,
               const SlackQueue::Item& item) {
  return item.key == search.slackBase[item.rightNode] &&
         !InTree(state, search, item.rightNode);
}

// Changes the potentials by the smallest slack outside the tree, then, in
// ascending right node order, promotes the recorded entry of every right
// node whose slack reached 0 and, until a free right node is found, attaches
// that right node to the tree.
AttemptOutcome MakeDualStep(PathState& state, SearchState& search) {
  // minimum slack: a right node that was never recorded cannot be it (see
  // SearchState), so no recorded slack outside the tree means no way out
  while (!search.slackQueue.empty() &&
         !IsCurrent(state, search, search.slackQueue.top())) {
    search.slackQueue.pop();
  }
  if (search.slackQueue.empty()) return AttemptOutcome::kNoAugmentingPath;
  const Cost minimumSlack =
      search.slackQueue.top().key - search.potentialChange;
  GRAPHOPT_CHECK(minimumSlack >= 0);

  // potential change; minimumSlack is below INFINITE_COST and no potential
  // is let past POTENTIAL_LIMIT, so no sum here overflows
  if (minimumSlack != 0) {
    for (const int32_t i : search.leftNodeQueue) {
      if (state.leftPotential[i] > POTENTIAL_LIMIT - minimumSlack) {
        return AttemptOutcome::kOutOfRange;
      }
      state.leftPotential[i] += minimumSlack;
      const int32_t j = state.leftMatchedTo[i];
      if (j != UNMATCHED) {
        if (state.rightPotential[j] < minimumSlack - POTENTIAL_LIMIT) {
          return AttemptOutcome::kOutOfRange;
        }
        state.rightPotential[j] -= minimumSlack;
      }
    }
  }
  search.potentialChange += minimumSlack;

  // promotion and growth, in ascending right node order
  while (!search.slackQueue.empty() &&
         search.slackQueue.top().key == search.potentialChange) {
    const SlackQueue::Item item = search.slackQueue.top();
    search.slackQueue.pop();
    if (!IsCurrent(state, search, item)) continue;
    const int32_t j = item.rightNode;
    const int32_t i = search.slackLeftNode[j];
    const int32_t e = search.slackEdgeIndex[j];
    const int32_t t = state.tightEdgeCount[i];
    // A recorded position inside the prefix is out of date: a parking or
    // promotion in the same list has moved the recorded entry out to where
    // the other entry came from. Nothing moves then.
    if (e >= t) {
      std::vector<Entry>& list = state.graph[i];
      if (e != t) std::swap(list[e], list[t]);
      state.tightEdgeCount[i] = t + 1;
    }
    if (search.freeRightNode == UNMATCHED) {
      search.rightReachedFrom[j] = i;
      const int32_t partner = state.rightMatchedTo[j];
      if (partner == UNMATCHED) {
        search.freeRightNode = j;
      } else {
        Visit(search, partner);
      }
    }
  }
  return AttemptOutcome::kAugmentingPath;
}

// Grows the tree from startingLeftNode, scanning left nodes breadth-first
// and making dual steps, until it reaches a free right node.
AttemptOutcome SearchAugmentingPath(PathState& state, SearchState& search,
                                    int32_t startingLeftNode, int32_t LAST_NODE,
                                    HamiltonianPathTrace* trace) {
  const std::vector<int32_t>& leftNodeQueue = search.leftNodeQueue;
  GRAPHOPT_CHECK(startingLeftNode != UNMATCHED);
  GRAPHOPT_CHECK(leftNodeQueue.empty());
  Visit(search, startingLeftNode);
  search.freeRightNode = UNMATCHED;
  while (true) {
    while (search.queueHead < leftNodeQueue.size()) {
      const int32_t currentLeftNode = leftNodeQueue[search.queueHead++];
      if (state.tightEdgeCount[currentLeftNode] > 0) {
        ScanTightEntries(state, search, currentLeftNode, LAST_NODE);
        if (search.freeRightNode != UNMATCHED) {
          return AttemptOutcome::kAugmentingPath;
        }
      }
      ScanSlackEntries(state, search, currentLeftNode, LAST_NODE);
    }
    if (trace != nullptr) ++trace->dualStepCount;
    const AttemptOutcome outcome = MakeDualStep(state, search);
    if (outcome != AttemptOutcome::kAugmentingPath) return outcome;
    if (search.freeRightNode != UNMATCHED) return outcome;
  }
}

// Flips the alternating path from freeRightNode back to the starting node.
void Augment(PathState& state, const SearchState& search) {
  ++state.currentMatchingCardinality;
  int32_t j = search.freeRightNode;
  while (j != UNMATCHED) {
    const int32_t i = search.rightReachedFrom[j];
    const int32_t next = state.leftMatchedTo[i];
    state.rightMatchedTo[j] = i;
    state.leftMatchedTo[i] = j;
    j = next;
  }
}

// Memory of the cuts over the whole call.
struct CutState {
  explicit CutState(int32_t n)
      : recentlyCutPredecessors(4 * static_cast<std::size_t>(n), UNMATCHED),
        cycleBreakBudget(int64_t{32} * n) {}

  std::vector<int32_t> recentlyCutPredecessors;  // four slots per node x
                                                 // (4x .. 4x + 3): the
                                                 // predecessors whose link
                                                 // into x was cut, newest
                                                 // first, then UNMATCHED
  int64_t cycleBreakCount = 0;   // cuts made in the call; 64-bit, since a
                                 // cut loop may pass the budget
  int64_t cycleBreakBudget = 0;  // 32 * n, exact for every int32 n
};

// Whether node x's slots hold its current predecessor.
bool RemembersPredecessor(const PathState& state, const CutState& cuts,
                          int32_t x) {
  const std::size_t first = 4 * static_cast<std::size_t>(x);
  for (std::size_t slot = first; slot < first + 4; ++slot) {
    const int32_t recorded = cuts.recentlyCutPredecessors[slot];
    if (recorded == UNMATCHED) break;
    if (recorded == state.rightMatchedTo[x]) return true;
  }
  return false;
}

// Recomputes the partial paths from scratch, then, while the budget allows,
// cuts every cycle that avoids LAST_NODE, in ascending order of its lowest
// node, and appends the left nodes that lost their successor to the
// candidates.
void RelabelAndCutCycles(PathState& state, CutState& cuts,
                         NodeRing& possibleStartingLeftNodes, int32_t n,
                         int32_t LAST_NODE) {
  std::vector<int32_t>& leftMatchedTo = state.leftMatchedTo;
  std::vector<int32_t>& rightMatchedTo = state.rightMatchedTo;
  const std::vector<int32_t>& pathStart = state.pathStart;

  // relabelling
  std::fill(state.pathStart.begin(), state.pathStart.end(), UNMATCHED);
  int32_t nodesSeen = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (k != LAST_NODE && rightMatchedTo[k] != UNMATCHED) continue;
    state.pathStart[k] = k;
    state.pathPosition[k] = 0;
    nodesSeen += 1 + LabelChain(state, leftMatchedTo[k], k, 1, LAST_NODE);
  }

  if (nodesSeen >= n || cuts.cycleBreakCount >= cuts.cycleBreakBudget) {
    return;
  }

  // cut loop: every node still without pathStart lies on a cycle above u
  int32_t u = -1;
  do {
    ++cuts.cycleBreakCount;
    do {
      ++u;
    } while (pathStart[u] != UNMATCHED);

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
    possibleStartingLeftNodes.push_back(chosenNodePredecessor);

    state.pathStart[chosenNode] = chosenNode;
    state.pathPosition[chosenNode] = 0;
    nodesSeen += 1 + LabelChain(state, leftMatchedTo[chosenNode], chosenNode, 1,
                                LAST_NODE);
  } while (nodesSeen < n);
  GRAPHOPT_CHECK(nodesSeen == n);
}

void RecordState(const PathState& state, HamiltonianPathGreedyState& record) {
  record.graph = state.graph;
  record.leftPotential = state.leftPotential;
  record.rightPotential = state.rightPotential;
  record.tightEdgeCount = state.tightEdgeCount;
  record.leftMatchedTo = state.leftMatchedTo;
  record.pathStart = state.pathStart;
  record.pathPosition = state.pathPosition;
  record.currentMatchingCardinality = state.currentMatchingCardinality;
}

void RecordEnd(const PathState& state, const CutState& cuts,
               const NodeRing& possibleStartingLeftNodes,
               HamiltonianPathTrace* trace) {
  if (trace == nullptr) return;
  RecordState(state, trace->final);
  trace->recentlyCutPredecessors = cuts.recentlyCutPredecessors;
  trace->possibleStartingLeftNodes = possibleStartingLeftNodes.ToVector();
  trace->cycleBreakCount = cuts.cycleBreakCount;
  trace->cycleBreakBudget = cuts.cycleBreakBudget;
}

// The main loop: one attempt per pass, each from a candidate without
// successor, until every node has a successor or every candidate has failed
// in a row.
std::vector<int32_t> CompleteMatching(PathState& state, int32_t n,
                                      HamiltonianPathTrace* trace) {
  const int32_t LAST_NODE = n - 1;
  const int32_t& currentMatchingCardinality = state.currentMatchingCardinality;
  SearchState search(n);
  CutState cuts(n);
  NodeRing possibleStartingLeftNodes(n);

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
      possibleStartingLeftNodes.push_back(i);
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    if (state.leftMatchedTo[i] == UNMATCHED &&
        state.tightEdgeCount[i] > fewestTightEntries) {
      possibleStartingLeftNodes.push_back(i);
    }
  }

  int32_t startingLeftNodesTriedWithoutSuccess = 0;
  while (currentMatchingCardinality < n) {
    ResetSearch(search);
    GRAPHOPT_CHECK(possibleStartingLeftNodes.size() ==
                   n - currentMatchingCardinality);

    // choice of the starting node among the first (at most 8) untried
    // candidates: fewest tight entries, the one nearest the front on ties
    const int32_t untried =
        possibleStartingLeftNodes.size() - startingLeftNodesTriedWithoutSuccess;
    if (untried == 0) {
      RecordEnd(state, cuts, possibleStartingLeftNodes, trace);
      return {};
    }
    if (untried > 1) {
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
    }
    const int32_t startingLeftNode = possibleStartingLeftNodes[0];
    if (trace != nullptr) {
      ++trace->attemptCount;
      trace->startingLeftNodes.push_back(startingLeftNode);
    }

    const AttemptOutcome outcome =
        SearchAugmentingPath(state, search, startingLeftNode, LAST_NODE, trace);
    if (outcome == AttemptOutcome::kOutOfRange) {
      RecordEnd(state, cuts, possibleStartingLeftNodes, trace);
      return {};
    }
    if (outcome == AttemptOutcome::kNoAugmentingPath) {
      // the starting node goes to the back as a tried candidate; what the
      // attempt changed stays
      if (trace != nullptr) ++trace->failedAttemptCount;
      possibleStartingLeftNodes.pop_front();
      possibleStartingLeftNodes.push_back(startingLeftNode);
      ++startingLeftNodesTriedWithoutSuccess;
      continue;
    }

    possibleStartingLeftNodes.pop_front();
    startingLeftNodesTriedWithoutSuccess = 0;
    Augment(state, search);
    RelabelAndCutCycles(state, cuts, possibleStartingLeftNodes, n, LAST_NODE);
  }
  RecordEnd(state, cuts, possibleStartingLeftNodes, trace);
  return std::move(state.leftMatchedTo);
}

}  // namespace

std::vector<int32_t> MinimumWeightHamiltonianPath(int32_t n,
                                                  std::vector<Edge> edges,
                                                  HamiltonianPathTrace* trace) {
  PathState state;
  {
    std::optional<CostGraph> graph =
        BuildCostGraph(n, edges, SelfEdges::kIgnore);
    if (!graph || n == 0) return {};
    state.graph = std::move(*graph);
  }
  const int32_t LAST_NODE = n - 1;
  ComputeInitialPotentials(state, n, edges);
  std::vector<Edge>().swap(edges);
  BuildTightPrefixes(state);
  MatchGreedily(state, n, LAST_NODE);
  if (trace != nullptr) RecordState(state, trace->greedy);

  if (state.currentMatchingCardinality == n) {
    // a complete greedy matching is one cycle through all nodes
    if (trace != nullptr) {
      trace->final = trace->greedy;
      trace->cycleBreakBudget = int64_t{32} * n;
    }
    return std::move(state.leftMatchedTo);
  }
  return CompleteMatching(state, n, trace);
}

}  // namespace graphopt
