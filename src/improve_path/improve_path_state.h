// SPDX-License-Identifier: MIT
// The path improvement with a record of what the call did, for code that
// follows a call (tests and benchmarks). ImprovePath runs the same code and
// drops the record.
#ifndef GRAPHOPT_IMPROVE_PATH_STATE_H
#define GRAPHOPT_IMPROVE_PATH_STATE_H

#include <cstdint>
#include <span>
#include <vector>

#include "graphopt.h"
#include "vocabulary.h"

namespace graphopt {

// What a call did.
struct PathImprovementTrace {
  bool startWasValidPath = false;      // `start` was a path the result may not
                                       // be worse than
  Cost startCost = 0;                  // its cost, when it was
  int64_t cyclesPatched = 0;           // merges of two cycles into one
  bool precedencesRepaired = false;    // the start was reordered to keep them
  Cost localOptimumCost = 0;           // after the first descent
  int64_t localOptimumInfeasible = 0;  // its missing links and broken
                                       // precedences
  bool forcedPath = false;             // the forcing search gave the tour
  Cost deepChainsGain = 0;             // what the deep chains took off the
                                       // tour's cost
  int64_t kicks = 0;                   // kicks applied
  int64_t acceptedKicks = 0;           // of those, the ones kept
  Cost lateChainsGain = 0;             // what the deep chains after the
                                       // kicks took off (after merges)
  Cost finalCost = 0;
};

// ImprovePath (improve_path.h), filling `trace` when it returns a path.
std::vector<int32_t> ImprovePathTraced(
    int32_t n, std::span<const Edge> edges,
    const std::vector<int32_t>& precedencePairs, int32_t effort,
    const std::vector<int32_t>& start, PathImprovementTrace& trace);

}  // namespace graphopt

#endif  // GRAPHOPT_IMPROVE_PATH_STATE_H
