// SPDX-License-Identifier: MIT
#include "reference_hamiltonian_path.h"

#include <deque>
#include <optional>
#include <queue>
#include <stdexcept>
#include <utility>

#include "cost_graph/cost_graph.h"
#include "transcription.h"

namespace graphopt_test {
namespace {

using graphopt::CostGraph;
using graphopt::Entry;
using graphopt::INFINITE_COST;
using graphopt::UNMATCHED;

}  // namespace

// Solves the assignment by potentials and shortest augmenting paths, kept close to one cycle by
// path labels and cuts. After a greedy start on tight edges, each attempt grows an alternating
// tree from one unmatched left node, with dual steps whenever the queue runs dry. An augmentation
// is followed by a full relabelling, and cycles that avoid LAST_NODE are cut open again until the
// budget is spent. Once all n nodes are matched and no such cycle is left, every node lies on the
// one cycle through LAST_NODE. Scan order, swaps and tie rules matter, because the tests compare
// lists and counters exactly.
std::vector<int32_t> ReferenceHamiltonianPath(int32_t n,
                                              const std::vector<Edge>& edges,
                                              PathRecord* trace) {
  std::optional<CostGraph> built =
      TranscribedCostGraph(n, edges, graphopt::SelfEdges::kIgnore);
  if (!built || n == 0) return {};
  CostGraph& graph = *built;
  const int32_t LAST_NODE = n - 1;
  // Checked before the multiplication, so that 32 * n, and the 4 * n used for the cut memory,
  // cannot overflow.
  if (n > INFINITE_COST / 32) throw std::overflow_error("int32");
  const int32_t cycleBreakBudget = 32 * n;

  // initial potentials
  std::vector<int32_t> leftPotential(n);
  for (int32_t i = 0; i < n; ++i) {
    leftPotential[i] = graph[i][0].cost;
    for (const Entry& entry : graph[i]) {
      if (entry.cost < leftPotential[i]) leftPotential[i] = entry.cost;
    }
  }
  std::vector<int32_t> rightPotential(n, INFINITE_COST);
  // This reads the raw edges instead of the lists and skips only those with an end out of range.
  // Each right potential is a minimum, so no entry's reduced cost starts below 0, even where
  // INFINITE_COST was not beaten.
  for (const Edge& edge : edges) {
    if (edge.leftNode < 0 || edge.leftNode >= n || edge.rightNode < 0 ||
        edge.rightNode >= n) {
      continue;
    }
    const int32_t d = Sub(edge.cost, leftPotential[edge.leftNode]);
    if (d < rightPotential[edge.rightNode]) rightPotential[edge.rightNode] = d;
  }

  // tight prefixes
  std::vector<int32_t> tightEdgeCount(n, 0);
  for (int32_t i = 0; i < n; ++i) {
    std::vector<Entry>& list = graph[i];
    int32_t m = 0;
    // Entries 0 to m - 1 are the tight ones seen so far. Reduced costs 2, 0, 0 become 0, 2, 0 at k
    // = 1 and 0, 0, 2 at k = 2, which leaves m = 2.
    for (int32_t k = 0; k < static_cast<int32_t>(list.size()); ++k) {
      const int32_t reducedCost =
          Sub(Sub(list[k].cost, rightPotential[list[k].rightNode]),
              leftPotential[i]);
      Require(reducedCost >= 0, "reducedCost >= 0");
      if (reducedCost == 0) {
        if (k != m) std::swap(list[k], list[m]);
        ++m;
      }
    }
    tightEdgeCount[i] = m;
  }

  // greedy initial matching
  std::vector<int32_t> leftMatchedTo(n, UNMATCHED);
  std::vector<int32_t> rightMatchedTo(n, UNMATCHED);
  std::vector<int32_t> pathStart(n);
  std::vector<int32_t> pathPosition(n, 0);
  for (int32_t x = 0; x < n; ++x) pathStart[x] = x;
  int32_t currentMatchingCardinality = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = pathStart[i];
    for (int32_t k = 0; k < tightEdgeCount[i]; ++k) {
      const int32_t j = graph[i][k].rightNode;
      // Here i is the end of its path and s its start, so taking s would close a cycle. With 0 ->
      // 1 in place, node 1 has s = 0 and must refuse 0, although 0 is still free on the right.
      if (rightMatchedTo[j] == UNMATCHED && j != s) {
        ++currentMatchingCardinality;
        rightMatchedTo[j] = i;
        leftMatchedTo[i] = j;
        int32_t x = j;
        int32_t p = pathPosition[i] + 1;
        // The walk stops short of LAST_NODE, which keeps its own label and position 0: a path may
        // end there while another starts there. That is how a cycle through LAST_NODE can close.
        while (x != LAST_NODE && x != UNMATCHED) {
          pathStart[x] = s;
          pathPosition[x] = p;
          ++p;
          x = leftMatchedTo[x];
        }
        break;
      }
    }
  }

  auto record = [&](PathStateRecord& state) {
    state.graph = graph;
    state.leftPotential.assign(leftPotential.begin(), leftPotential.end());
    state.rightPotential.assign(rightPotential.begin(), rightPotential.end());
    state.tightEdgeCount = tightEdgeCount;
    state.leftMatchedTo = leftMatchedTo;
    state.pathStart = pathStart;
    state.pathPosition = pathPosition;
    state.currentMatchingCardinality = currentMatchingCardinality;
  };
  if (trace != nullptr) {
    record(trace->greedy);
    trace->cycleBreakBudget = cycleBreakBudget;
  }
  if (currentMatchingCardinality == n) {
    if (trace != nullptr) trace->final = trace->greedy;
    return leftMatchedTo;
  }

  // second group of state
  std::vector<int32_t> slack(n, INFINITE_COST);
  std::vector<int32_t> slackLeftNode(n, UNMATCHED);
  std::vector<int32_t> slackEdgeIndex(n, 0);
  std::vector<uint8_t> leftVisited(n, 0);
  std::vector<int32_t> rightReachedFrom(n, UNMATCHED);
  // Four slots per node, 4 * x to 4 * x + 3, hold the predecessors most recently cut off x, newest
  // first.
  std::vector<int32_t> recentlyCutPredecessors(4 * n, UNMATCHED);
  std::deque<int32_t> possibleStartingLeftNodes;
  std::queue<int32_t> leftNodeQueue;
  int32_t startingLeftNodesTriedWithoutSuccess = 0;
  int32_t cycleBreakCount = 0;

  auto finish = [&]() {
    if (trace == nullptr) return;
    record(trace->final);
    trace->recentlyCutPredecessors = recentlyCutPredecessors;
    trace->possibleStartingLeftNodes.assign(possibleStartingLeftNodes.begin(),
                                            possibleStartingLeftNodes.end());
    trace->cycleBreakCount = cycleBreakCount;
  };

  // filling possibleStartingLeftNodes
  int32_t fewest = 2147483647;
  for (int32_t i = 0; i < n; ++i) {
    if (leftMatchedTo[i] == UNMATCHED && tightEdgeCount[i] < fewest) {
      fewest = tightEdgeCount[i];
    }
  }
  // Two passes put the nodes with the fewest tight edges first and leave the rest in index order,
  // not sorted by count. Unmatched nodes 0 to 3 with counts 2, 1, 3, 1 are queued as 1, 3, 0, 2.
  for (int32_t i = 0; i < n; ++i) {
    if (leftMatchedTo[i] == UNMATCHED && tightEdgeCount[i] == fewest) {
      possibleStartingLeftNodes.push_back(i);
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    if (leftMatchedTo[i] == UNMATCHED && tightEdgeCount[i] > fewest) {
      possibleStartingLeftNodes.push_back(i);
    }
  }

  // A right node is in the tree when its matched left node has been visited; a free right node
  // therefore never is.
  auto inTree = [&](int32_t j) {
    return rightMatchedTo[j] != UNMATCHED && leftVisited[rightMatchedTo[j]];
  };

  while (currentMatchingCardinality < n) {
    // reset
    for (int32_t x = 0; x < n; ++x) {
      slack[x] = INFINITE_COST;
      slackLeftNode[x] = UNMATCHED;
      leftVisited[x] = 0;
      rightReachedFrom[x] = UNMATCHED;
    }
    while (!leftNodeQueue.empty()) leftNodeQueue.pop();
    Require(static_cast<int32_t>(possibleStartingLeftNodes.size()) ==
                n - currentMatchingCardinality,
            "possibleStartingLeftNodes.size() == n - "
            "currentMatchingCardinality");

    // choice of startingLeftNode
    const int32_t r = static_cast<int32_t>(possibleStartingLeftNodes.size()) -
                      startingLeftNodesTriedWithoutSuccess;
    // Failed roots are moved to the back, so the first r candidates are the untried ones. At r ==
    // 0 every unmatched node has failed since the last augmentation, and the search gives up.
    if (r == 0) {
      finish();
      return {};
    }
    if (r > 1) {
      int32_t smallest = 2147483647;
      int32_t bestNodeIndex = UNMATCHED;
      // The strict comparison lets the earliest of equal candidates win. The swap below changes
      // the queue order, which the final record exposes.
      for (int32_t p = 0; p < r && p < 8; ++p) {
        const int32_t i = possibleStartingLeftNodes[p];
        Require(leftMatchedTo[i] == UNMATCHED, "leftMatchedTo[i] == UNMATCHED");
        if (tightEdgeCount[i] < smallest) {
          smallest = tightEdgeCount[i];
          bestNodeIndex = p;
        }
      }
      Require(bestNodeIndex != UNMATCHED, "bestNodeIndex != UNMATCHED");
      if (bestNodeIndex != 0) {
        std::swap(possibleStartingLeftNodes[bestNodeIndex],
                  possibleStartingLeftNodes[0]);
      }
    }
    const int32_t startingLeftNode = possibleStartingLeftNodes.front();
    if (trace != nullptr) {
      ++trace->attemptCount;
      trace->startingLeftNodes.push_back(startingLeftNode);
    }
    Require(startingLeftNode != UNMATCHED, "startingLeftNode != UNMATCHED");
    Require(leftNodeQueue.empty(), "leftNodeQueue.empty()");
    leftNodeQueue.push(startingLeftNode);
    leftVisited[startingLeftNode] = 1;
    int32_t freeRightNode = UNMATCHED;

    bool failed = false;
    while (true) {
      // queue pass
      while (!leftNodeQueue.empty()) {
        const int32_t i = leftNodeQueue.front();
        leftNodeQueue.pop();
        std::vector<Entry>& list = graph[i];
        if (tightEdgeCount[i] > 0) {
          for (int32_t k = 0; k < tightEdgeCount[i];) {
            const int32_t j = list[k].rightNode;
            const int32_t c = list[k].cost;
            // Node j lies before i on the same partial path, so i -> j would close a cycle. The
            // entry stays in the prefix unfollowed, and since this test precedes the tightness
            // test, it may stay there when it is no longer tight.
            if (j != LAST_NODE && pathStart[j] == pathStart[i] &&
                pathPosition[i] > pathPosition[j]) {
              ++k;
              continue;
            }
            // Dual steps lower right potentials in the tree, which can loosen tight edges of left
            // nodes outside it. Such entries leave the prefix only here, and k stays put because
            // the swap brought in an unexamined entry.
            if (c > Add(leftPotential[i], rightPotential[j])) {
              --tightEdgeCount[i];
              std::swap(list[k], list[tightEdgeCount[i]]);
              continue;
            }
            if (rightReachedFrom[j] == UNMATCHED) {
              rightReachedFrom[j] = i;
              if (rightMatchedTo[j] == UNMATCHED) {
                // The loop does not stop here, so the last free right node in the prefix of i wins
                // and the remaining entries still extend the tree.
                freeRightNode = j;
              } else if (!leftVisited[rightMatchedTo[j]]) {
                leftVisited[rightMatchedTo[j]] = 1;
                leftNodeQueue.push(rightMatchedTo[j]);
              }
            }
            ++k;
          }
        }
        if (freeRightNode != UNMATCHED) break;
        // slack scan
        for (int32_t k = tightEdgeCount[i];
             k < static_cast<int32_t>(list.size()); ++k) {
          const int32_t j = list[k].rightNode;
          const int32_t c = list[k].cost;
          if (inTree(j)) continue;
          const int32_t s = Sub(Sub(c, rightPotential[j]), leftPotential[i]);
          if (s >= slack[j]) continue;
          // The only unmatched left node in the tree is the root, and this edge leads back to the
          // start of its own path. Moving it into the prefix, whatever its reduced cost, keeps it
          // from offering a slack; the queue pass then skips it until the paths change.
          if (leftMatchedTo[i] == UNMATCHED && j != LAST_NODE &&
              pathStart[i] == j) {
            std::swap(list[k], list[tightEdgeCount[i]]);
            ++tightEdgeCount[i];
            continue;
          }
          slack[j] = s;
          slackLeftNode[j] = i;
          slackEdgeIndex[j] = k;
        }
      }
      if (freeRightNode != UNMATCHED) break;

      // dual step
      if (trace != nullptr) ++trace->dualStepCount;
      int32_t minimumSlack = 2147483647;
      int32_t minimumSlackRightNode = UNMATCHED;
      for (int32_t j = 0; j < n; ++j) {
        if (!inTree(j) && slack[j] < minimumSlack) {
          minimumSlack = slack[j];
          minimumSlackRightNode = j;
        }
      }
      // The attempt fails when no right node is left outside the tree, or when the smallest slack
      // belongs to one that no recorded edge reaches.
      if (minimumSlackRightNode == UNMATCHED ||
          slackLeftNode[minimumSlackRightNode] == UNMATCHED) {
        failed = true;
        break;
      }
      Require(minimumSlack >= 0, "minimumSlack >= 0");
      // A minimum of 0 leaves the potentials alone, but the loop after this still brings the edge
      // into the prefix and the tree. Otherwise the opposite shifts keep matched edges tight:
      // potentials 3 and 4 on cost 7 become 5 and 2 after a step of 2.
      if (minimumSlack != 0) {
        for (int32_t i = 0; i < n; ++i) {
          if (!leftVisited[i]) continue;
          leftPotential[i] = Add(leftPotential[i], minimumSlack);
          if (leftMatchedTo[i] != UNMATCHED) {
            rightPotential[leftMatchedTo[i]] =
                Sub(rightPotential[leftMatchedTo[i]], minimumSlack);
          }
        }
      }
      for (int32_t j = 0; j < n; ++j) {
        if (inTree(j)) continue;
        slack[j] = Sub(slack[j], minimumSlack);
        if (slack[j] == 0 && slackLeftNode[j] != UNMATCHED) {
          const int32_t i = slackLeftNode[j];
          const int32_t e = slackEdgeIndex[j];
          const int32_t t = tightEdgeCount[i];
          if (e >= t) {
            std::swap(graph[i][e], graph[i][t]);
            tightEdgeCount[i] = t + 1;
          }
          // Once a free right node is found, further edges that became tight still join their
          // prefixes, but the tree stops growing.
          if (freeRightNode == UNMATCHED) {
            rightReachedFrom[j] = i;
            if (rightMatchedTo[j] == UNMATCHED) {
              freeRightNode = j;
            } else {
              leftVisited[rightMatchedTo[j]] = 1;
              leftNodeQueue.push(rightMatchedTo[j]);
            }
          }
        }
      }
      if (freeRightNode != UNMATCHED) break;
    }

    if (failed) {
      // Only the queue is rotated: the changed potentials and prefixes carry over to the next
      // root.
      if (trace != nullptr) ++trace->failedAttemptCount;
      possibleStartingLeftNodes.push_back(possibleStartingLeftNodes.front());
      possibleStartingLeftNodes.pop_front();
      ++startingLeftNodesTriedWithoutSuccess;
      continue;
    }

    // augmentation
    ++currentMatchingCardinality;
    possibleStartingLeftNodes.pop_front();
    startingLeftNodesTriedWithoutSuccess = 0;
    // Walks back to the root, whose old match is UNMATCHED. If root 0 reached 5, matched from 2,
    // and 2 reached free 7, then 2 takes 7 and 0 takes 5. The old match must be read before it is
    // overwritten.
    for (int32_t j = freeRightNode; j != UNMATCHED;) {
      const int32_t i = rightReachedFrom[j];
      const int32_t next = leftMatchedTo[i];
      rightMatchedTo[j] = i;
      leftMatchedTo[i] = j;
      j = next;
    }

    // relabelling
    for (int32_t x = 0; x < n; ++x) pathStart[x] = UNMATCHED;
    // Only pathStart was cleared. Nodes on cycles keep their old pathPosition, which the queue
    // pass can still read once the budget is spent and cycles remain.
    int32_t nodesSeen = 0;
    auto label = [&](int32_t k) {
      pathStart[k] = k;
      pathPosition[k] = 0;
      ++nodesSeen;
      int32_t j = leftMatchedTo[k];
      int32_t p = 1;
      while (j != UNMATCHED && j != LAST_NODE) {
        pathStart[j] = k;
        pathPosition[j] = p;
        ++nodesSeen;
        j = leftMatchedTo[j];
        ++p;
      }
    };
    for (int32_t k = 0; k < n; ++k) {
      if (k == LAST_NODE || rightMatchedTo[k] == UNMATCHED) label(k);
    }
    // The budget is tested only here, once per augmentation. A cut loop that has begun opens every
    // remaining cycle, so the count can end above the budget; after that, cycles stay in the
    // matching.
    if (nodesSeen >= n || cycleBreakCount >= cycleBreakBudget) continue;

    // cut loop
    int32_t u = -1;
    while (true) {
      ++cycleBreakCount;
      // The sweep never has to go back, since labelled nodes stay labelled, and nodesSeen < n
      // guarantees that an unlabelled one lies ahead.
      do {
        ++u;
      } while (pathStart[u] != UNMATCHED);
      auto remembers = [&](int32_t x) {
        for (int32_t slot = 4 * x; slot < 4 * x + 4; ++slot) {
          if (recentlyCutPredecessors[slot] == UNMATCHED) return false;
          if (recentlyCutPredecessors[slot] == rightMatchedTo[x]) return true;
        }
        return false;
      };
      int32_t chosenNode = u;
      // Goes backwards round the cycle to the first node whose present predecessor is not in its
      // cut memory, so that repeated cuts fall on different links. If all are remembered, u itself
      // is cut again.
      for (int32_t x = u;;) {
        if (!remembers(x)) {
          chosenNode = x;
          break;
        }
        x = rightMatchedTo[x];
        if (x == u) {
          chosenNode = u;
          break;
        }
      }
      const int32_t chosenNodePredecessor = rightMatchedTo[chosenNode];
      for (int32_t slot = 4 * chosenNode + 3; slot > 4 * chosenNode; --slot) {
        recentlyCutPredecessors[slot] = recentlyCutPredecessors[slot - 1];
      }
      recentlyCutPredecessors[4 * chosenNode] = chosenNodePredecessor;
      Require(chosenNode < LAST_NODE, "chosenNode < LAST_NODE");
      Require(pathStart[chosenNode] == UNMATCHED,
              "pathStart[chosenNode] == UNMATCHED");
      Require(leftMatchedTo[chosenNode] != UNMATCHED &&
                  rightMatchedTo[chosenNode] != UNMATCHED,
              "leftMatchedTo[chosenNode] != UNMATCHED && "
              "rightMatchedTo[chosenNode] != UNMATCHED");
      Require(rightMatchedTo[chosenNode] == chosenNodePredecessor,
              "rightMatchedTo[chosenNode] == chosenNodePredecessor");
      Require(leftMatchedTo[chosenNodePredecessor] == chosenNode,
              "leftMatchedTo[chosenNodePredecessor] == chosenNode");
      // Opens the cycle into a path from chosenNode to its predecessor, which becomes a candidate
      // again. Cardinality and queue change together, as the check at the start of each attempt
      // demands, so an augmentation followed by cuts may gain nothing.
      leftMatchedTo[chosenNodePredecessor] = UNMATCHED;
      rightMatchedTo[chosenNode] = UNMATCHED;
      --currentMatchingCardinality;
      possibleStartingLeftNodes.push_back(chosenNodePredecessor);
      label(chosenNode);
      if (nodesSeen >= n) break;
    }
    Require(nodesSeen == n, "nodesSeen == n");
  }
  finish();
  return leftMatchedTo;
}

}  // namespace graphopt_test
