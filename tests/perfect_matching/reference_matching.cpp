// SPDX-License-Identifier: MIT
#include "reference_matching.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <stdexcept>

#include "transcription.h"

namespace graphopt_test {
namespace {

// Solves the assignment problem with the primal-dual (Hungarian) method. Potentials start from the
// cheapest edges, a greedy pass matches along tight edges, whose cost equals the sum of their two
// potentials, and each search then grows a tree from one unmatched left node until it meets a free
// right node, which adds one pair. Every adjacency list keeps its tight entries in front, counted
// by tightEdgeCount; potential changes can leave stale entries in that prefix until the next scan
// of the node drops them. SolveReferenceMatching wraps Solve and turns an overflow into a flag.
constexpr int32_t UNMATCHED = -1;
constexpr int32_t INFINITE_COST = std::numeric_limits<int32_t>::max();

using graphopt::Entry;

void Solve(int32_t n, const std::vector<Edge>& edges, ReferenceMatching& out) {
  // cost graph
  std::optional<graphopt::CostGraph> built =
      TranscribedCostGraph(n, edges, graphopt::SelfEdges::kKeep);
  // Returning here leaves out at its defaults, so built stays false and the result empty.
  if (!built) return;
  graphopt::CostGraph& lists = *built;
  auto enters = [n](const Edge& e) {
    return e.leftNode >= 0 && e.leftNode < n && e.rightNode >= 0 &&
           e.rightNode < n;
  };
  out.built = true;
  if (n == 0) return;

  std::vector<int32_t> leftPotential(n);
  std::vector<int32_t> rightPotential(n, INFINITE_COST);
  std::vector<int32_t> tightEdgeCount(n);
  std::vector<int32_t> leftMatchedTo(n, UNMATCHED);
  std::vector<int32_t> rightMatchedTo(n, UNMATCHED);
  int32_t currentMatchingCardinality = 0;
  // Copies lists, potentials and counts but not the matching, so an exit that only records still
  // reports an empty result.
  auto record = [&]() {
    out.lists = lists;
    out.leftPotential = leftPotential;
    out.rightPotential = rightPotential;
    out.tightEdgeCount = tightEdgeCount;
  };

  // 1. left potentials
  for (int32_t i = 0; i < n; ++i) {
    // Reads the first entry unguarded: a built graph must give every left node at least one entry.
    int32_t smallest = lists[i][0].cost;
    for (const Entry& entry : lists[i])
      smallest = std::min(smallest, entry.cost);
    leftPotential[i] = smallest;
  }
  // 2. right potentials, from the input edges
  for (const Edge& e : edges) {
    // These are the raw input records, whose ends may lie outside the graph and would index past
    // the potentials.
    if (!enters(e)) continue;
    const int32_t d = Sub(e.cost, leftPotential[e.leftNode]);
    if (d < rightPotential[e.rightNode]) rightPotential[e.rightNode] = d;
  }
  // 3. tight prefixes
  for (int32_t i = 0; i < n; ++i) {
    std::vector<Entry>& list = lists[i];
    int32_t w = 0;
    for (int32_t k = 0; k < static_cast<int32_t>(list.size()); ++k) {
      if (Sub(list[k].cost, rightPotential[list[k].rightNode]) ==
          leftPotential[i]) {
        // Tight entries keep their relative order, the others may not: with entries 1 and 3 of
        // four tight, a b c d becomes b a c d, then b d c a.
        if (k != w) std::swap(list[k], list[w]);
        ++w;
      }
    }
    tightEdgeCount[i] = w;
  }
  // 4. greedy matching
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t k = 0; k < tightEdgeCount[i]; ++k) {
      const int32_t j = lists[i][k].rightNode;
      if (rightMatchedTo[j] == UNMATCHED) {
        leftMatchedTo[i] = j;
        rightMatchedTo[j] = i;
        ++currentMatchingCardinality;
        break;
      }
    }
  }
  if (currentMatchingCardinality == n) {
    record();
    out.result = leftMatchedTo;
    return;
  }

  // search state
  std::vector<int32_t> leftVisited(n, 0);
  std::vector<int32_t> rightReachedFrom(n, UNMATCHED);
  std::vector<int32_t> slack(n, INFINITE_COST);
  std::vector<int32_t> slackLeftNode(n, UNMATCHED);
  std::vector<int32_t> slackEdgeIndex(n, 0);
  std::deque<int32_t> leftNodeQueue;
  // A right node is in the tree through its matched left node, so a free right node never is.
  auto inTree = [&](int32_t j) {
    return rightMatchedTo[j] != UNMATCHED &&
           leftVisited[rightMatchedTo[j]] == 1;
  };
  auto fail = [&]() { record(); };

  while (currentMatchingCardinality < n) {
    // A. reset
    for (int32_t j = 0; j < n; ++j) {
      slack[j] = INFINITE_COST;
      slackLeftNode[j] = UNMATCHED;
      rightReachedFrom[j] = UNMATCHED;
    }
    for (int32_t i = 0; i < n; ++i) leftVisited[i] = 0;
    leftNodeQueue.clear();

    // B. starting node
    int32_t startingLeftNode = UNMATCHED;
    int32_t fewest = INFINITE_COST;
    for (int32_t i = 0; i < n; ++i) {
      // The strict comparison gives ties to the lowest index.
      if (leftMatchedTo[i] == UNMATCHED && tightEdgeCount[i] < fewest) {
        fewest = tightEdgeCount[i];
        startingLeftNode = i;
      }
    }
    Require(startingLeftNode != UNMATCHED, "startingLeftNode != UNMATCHED");
    Require(leftNodeQueue.empty(), "leftNodeQueue.empty()");
    ++out.searchCount;
    leftNodeQueue.push_back(startingLeftNode);
    leftVisited[startingLeftNode] = 1;
    int32_t freeRightNode = UNMATCHED;

    while (true) {
      // C. scanning
      while (!leftNodeQueue.empty()) {
        const int32_t i = leftNodeQueue.front();
        leftNodeQueue.pop_front();
        std::vector<Entry>& list = lists[i];
        if (tightEdgeCount[i] > 0) {
          // C1
          int32_t k = 0;
          while (k < tightEdgeCount[i]) {
            const int32_t j = list[k].rightNode;
            const int32_t c = list[k].cost;
            Require(Sub(Sub(c, leftPotential[i]), rightPotential[j]) >= 0,
                    "edge.cost - leftPotential[i] - rightPotential[j] >= 0");
            // The prefix is scanned to its end even after a free right node turns up, so the last
            // free one found becomes the end of the path.
            if (c <= Add(leftPotential[i], rightPotential[j])) {
              if (rightReachedFrom[j] == UNMATCHED) {
                rightReachedFrom[j] = i;
                if (rightMatchedTo[j] == UNMATCHED) {
                  freeRightNode = j;
                } else if (leftVisited[rightMatchedTo[j]] == 0) {
                  leftVisited[rightMatchedTo[j]] = 1;
                  leftNodeQueue.push_back(rightMatchedTo[j]);
                }
              }
              ++k;
            } else {
              // The entry went stale when an earlier change lowered rightPotential[j] while i was
              // outside the tree. k stays put because the swap brings in an unchecked entry: with
              // potentials 1 and -1, an entry of cost 1 exceeds their sum 0 and leaves the prefix.
              tightEdgeCount[i] -= 1;
              std::swap(list[k], list[tightEdgeCount[i]]);
            }
          }
        }
        // C2
        if (freeRightNode != UNMATCHED) break;
        // C3
        for (int32_t k = tightEdgeCount[i];
             k < static_cast<int32_t>(list.size()); ++k) {
          const int32_t j = list[k].rightNode;
          if (inTree(j)) continue;
          const int32_t reducedCost =
              Sub(Sub(list[k].cost, rightPotential[j]), leftPotential[i]);
          Require(reducedCost >= 0, "reducedCost >= 0");
          // On equal slack the left node scanned first stays recorded.
          if (reducedCost < slack[j]) {
            slack[j] = reducedCost;
            slackLeftNode[j] = i;
            slackEdgeIndex[j] = k;
          }
        }
      }
      if (freeRightNode != UNMATCHED) break;

      // D. minimum slack
      ++out.dualStepCount;
      // The minimum can be 0, when a tight entry lies outside its prefix; the potentials then stay
      // as they are, but the tree still grows.
      int32_t minimumSlack = INFINITE_COST;
      int32_t minimumSlackRightNode = UNMATCHED;
      for (int32_t j = 0; j < n; ++j) {
        if (!inTree(j) && slack[j] < minimumSlack) {
          minimumSlack = slack[j];
          minimumSlackRightNode = j;
        }
      }
      // After one change, unrecorded slacks have dropped below INFINITE_COST and can win the
      // minimum, so the missing left node must be tested too. Either way no edge leaves the tree
      // and no perfect matching exists. The failed attempt is already counted in dualStepCount.
      if (minimumSlackRightNode == UNMATCHED ||
          slackLeftNode[minimumSlackRightNode] == UNMATCHED) {
        fail();
        return;
      }

      // E. potential change
      for (int32_t i = 0; i < n; ++i) {
        // Raising visited left nodes and lowering their partners keeps edges inside the tree
        // tight, while edges from the tree to outside right nodes lose minimumSlack of reduced
        // cost. This must precede the growth below, which marks further left nodes as visited that
        // must not be shifted.
        if (leftVisited[i] == 1) {
          leftPotential[i] = Add(leftPotential[i], minimumSlack);
          if (leftMatchedTo[i] != UNMATCHED) {
            rightPotential[leftMatchedTo[i]] =
                Sub(rightPotential[leftMatchedTo[i]], minimumSlack);
          }
        }
      }

      // F. slack update and growth
      for (int32_t j = 0; j < n; ++j) {
        if (inTree(j)) continue;
        slack[j] = Sub(slack[j], minimumSlack);
        if (slack[j] != 0) continue;
        const int32_t i = slackLeftNode[j];
        // an unrecorded slack reaches 0 only outside the int32 range
        if (i == UNMATCHED) throw std::overflow_error("int32");
        const int32_t k = slackEdgeIndex[j];
        const int32_t t = tightEdgeCount[i];
        if (k != t) std::swap(lists[i][k], lists[i][t]);
        tightEdgeCount[i] = t + 1;
        // Once a free right node is found the tree stops growing, but later slacks that reach 0
        // still extend their prefixes, which affects the counts that choose the next start.
        if (freeRightNode == UNMATCHED) {
          rightReachedFrom[j] = i;
          if (rightMatchedTo[j] == UNMATCHED) {
            freeRightNode = j;
          } else {
            leftVisited[rightMatchedTo[j]] = 1;
            leftNodeQueue.push_back(rightMatchedTo[j]);
          }
        }
      }
      if (freeRightNode != UNMATCHED) break;
    }

    // G. augmentation
    ++currentMatchingCardinality;
    int32_t j = freeRightNode;
    while (true) {
      const int32_t i = rightReachedFrom[j];
      // The old partner is read before it is overwritten, as it is the next right node on the way
      // back to the start, the only left node on the path without one. If left node 1 reached
      // right node 0, and its partner 0 reached free right node 1, the walk sets 0 -> 1, then 1 ->
      // 0.
      const int32_t next = leftMatchedTo[i];
      rightMatchedTo[j] = i;
      leftMatchedTo[i] = j;
      if (next == UNMATCHED) break;
      j = next;
    }
  }
  record();
  out.result = leftMatchedTo;
}

}  // namespace

ReferenceMatching SolveReferenceMatching(int32_t n,
                                         const std::vector<Edge>& edges) {
  ReferenceMatching out;
  try {
    Solve(n, edges, out);
  } catch (const std::overflow_error&) {
    // Solve fills out as it goes, so built and the counters may already be set; a fresh object
    // drops them. A std::logic_error from a failed check is not caught here and reaches the
    // caller.
    out = ReferenceMatching{};
    out.outOfRange = true;
  }
  return out;
}

}  // namespace graphopt_test
