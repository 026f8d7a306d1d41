// SPDX-License-Identifier: MIT
// The perfect matching solver run into a state that the caller keeps, for
// code that reads what a call leaves behind besides its result (tests and
// benchmarks). MinimumWeightPerfectMatching runs the same code.
#ifndef GRAPHOPT_HUNGARIAN_STATE_H
#define GRAPHOPT_HUNGARIAN_STATE_H

#include <cstdint>
#include <span>
#include <vector>

#include "augmenting_search/matching_state.h"
#include "graphopt.h"

namespace graphopt {

struct PerfectMatchingState : MatchingState {
  int32_t searchCount = 0;  // augmenting searches started
};

// Solves the problem into `state`, which must be freshly made. Returns
// whether a perfect matching was found; it is then state.leftMatchedTo. The
// state holds the lists, potentials and prefixes as the call left them
// whenever the cost graph could be built with n > 0, else it stays empty.
bool SolvePerfectMatching(int32_t n, std::span<const Edge> edges,
                          PerfectMatchingState& state);

}  // namespace graphopt

#endif  // GRAPHOPT_HUNGARIAN_STATE_H
