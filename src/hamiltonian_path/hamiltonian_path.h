// Minimum-weight Hamiltonian path ending at the highest-numbered node, found
// as a cycle-avoiding perfect matching of every node (as predecessor) to its
// successor.
#ifndef GRAPHOPT_HAMILTONIAN_PATH_H
#define GRAPHOPT_HAMILTONIAN_PATH_H

#include <cstdint>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "graphopt.h"

namespace graphopt {

// The state after the greedy initial matching.
struct HamiltonianPathGreedyState {
  CostGraph graph;                  // the lists with their tight prefix
                                    // at the front
  std::vector<Cost> leftPotential;  // initial potentials
  std::vector<Cost> rightPotential;
  std::vector<int32_t> tightEdgeCount;  // initial tight prefix lengths
  std::vector<int32_t> leftMatchedTo;   // greedy successor links
  std::vector<int32_t> pathStart;       // partial paths of those links
  std::vector<int32_t> pathPosition;
  int32_t currentMatchingCardinality = 0;
};

// What a call did, for tests that pin down its course and its final state.
// Filled only when the caller asks for it and the cost graph could be built
// (n > 0). When the greedy matching is complete, `final` equals `greedy`.
struct HamiltonianPathTrace {
  HamiltonianPathGreedyState greedy;
  HamiltonianPathGreedyState final;        // the same fields when the call ends
  std::vector<int32_t> startingLeftNodes;  // the root of every attempt, in
                                           // order
  std::vector<int32_t> recentlyCutPredecessors;    // final cut memory, four
                                                   // slots per node, newest
                                                   // first
  std::vector<int32_t> possibleStartingLeftNodes;  // final candidates, front
                                                   // first
  int32_t attemptCount = 0;        // attempts that chose a starting node
  int32_t failedAttemptCount = 0;  // of those, the ones without augmentation
  int64_t dualStepCount = 0;       // potential changes over all attempts,
                                   // including those by 0
  int64_t cycleBreakCount = 0;     // cycle cuts over the whole call
  int64_t cycleBreakBudget = 0;    // 32 * n
};

// Returns, for every node i, the node that directly follows it: the links
// form one cycle through all n nodes, and the Hamiltonian path is read from
// result[n - 1] (its first node) along the links to node n - 1 (its last).
// An edge (i, j, c) lets node j follow node i at cost c; self-edges and
// endpoints outside 0 .. n-1 are ignored. Returns the empty vector when no
// solution was found. Once 32 * n cycle cuts have been spent, a complete set
// of links is returned even when it forms several cycles (one of them through
// node n - 1). `edges` is taken over.
std::vector<int32_t> MinimumWeightHamiltonianPath(
    int32_t n, std::vector<Edge> edges, HamiltonianPathTrace* trace = nullptr);

}  // namespace graphopt

#endif  // GRAPHOPT_HAMILTONIAN_PATH_H
