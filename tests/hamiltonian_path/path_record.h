// SPDX-License-Identifier: MIT
// What a Hamiltonian path run did and left behind, recorded the same way for
// the solver (followed phase by phase through its state header) and for the
// plain transcription, so that tests compare the two field by field.
#ifndef GRAPHOPT_TESTS_PATH_RECORD_H
#define GRAPHOPT_TESTS_PATH_RECORD_H

#include <cstdint>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "graphopt.h"
#include "hamiltonian_path/hamiltonian_path_state.h"

namespace graphopt_test {

// The state shared by the phases at one moment.
struct PathStateRecord {
  graphopt::CostGraph graph;  // the lists in their order then
  std::vector<int64_t> leftPotential;
  std::vector<int64_t> rightPotential;
  std::vector<int32_t> tightEdgeCount;
  std::vector<int32_t> leftMatchedTo;
  std::vector<int32_t> pathStart;
  std::vector<int32_t> pathPosition;
  int32_t currentMatchingCardinality = 0;
};

// Filled only when the cost graph could be built (n > 0). When the greedy
// matching is complete, `final` equals `greedy`.
struct PathRecord {
  PathStateRecord greedy;                          // after the greedy matching
  PathStateRecord final;                           // when the call ends
  std::vector<int32_t> startingLeftNodes;          // the root of every attempt
  std::vector<int32_t> recentlyCutPredecessors;    // final cut memory
  std::vector<int32_t> possibleStartingLeftNodes;  // final candidates,
                                                   // front first
  int32_t attemptCount = 0;
  int32_t failedAttemptCount = 0;
  int64_t dualStepCount = 0;
  int64_t cycleBreakCount = 0;
  int64_t cycleBreakBudget = 0;  // 32 * n
};

inline PathStateRecord RecordOf(const graphopt::PathState& state) {
  return PathStateRecord{
      state.graph,          state.leftPotential,
      state.rightPotential, state.tightEdgeCount,
      state.leftMatchedTo,  state.pathStart,
      state.pathPosition,   state.currentMatchingCardinality};
}

// Runs the solver phase by phase, as MinimumWeightHamiltonianPath does, and
// records what it did; returns its result.
inline std::vector<int32_t> RecordHamiltonianPath(
    int32_t n, const std::vector<Edge>& edges, PathRecord& record) {
  graphopt::HamiltonianPathState state;
  if (!graphopt::StartHamiltonianPath(n, edges, state)) return {};
  record.greedy = RecordOf(state);
  record.cycleBreakBudget = int64_t{32} * n;
  if (state.currentMatchingCardinality == n) {
    record.final = record.greedy;
    return state.leftMatchedTo;
  }
  graphopt::EnterMainLoop(state);
  bool solved = true;
  while (state.currentMatchingCardinality < n) {
    const graphopt::AttemptOutcome outcome = graphopt::RunAttempt(state);
    if (outcome == graphopt::AttemptOutcome::kNoUntriedCandidate) {
      solved = false;
      break;
    }
    record.startingLeftNodes.push_back(state.startingLeftNode);
    if (outcome == graphopt::AttemptOutcome::kOutOfRange) {
      solved = false;
      break;
    }
  }
  record.final = RecordOf(state);
  record.recentlyCutPredecessors = state.cuts.recentlyCutPredecessors;
  record.possibleStartingLeftNodes = state.possibleStartingLeftNodes.ToVector();
  record.attemptCount = state.attemptCount;
  record.failedAttemptCount = state.failedAttemptCount;
  record.dualStepCount = state.dualStepCount;
  record.cycleBreakCount = state.cuts.cycleBreakCount;
  if (!solved) return {};
  return state.leftMatchedTo;
}

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_PATH_RECORD_H
