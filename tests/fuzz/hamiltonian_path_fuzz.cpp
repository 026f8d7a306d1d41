// SPDX-License-Identifier: MIT
// Fuzz target of HungarianMinimumWeightHamiltonianPath. The solver is a
// heuristic, so 0 proves nothing about the graph; what every answer of 1 must
// be is a successor of every node, all distinct, each over a given edge
// between two different nodes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  graphopt_fuzz::Library();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static auto* const solve = graphopt_fuzz::Export<graphopt_fuzz::GraphExport>(
      "HungarianMinimumWeightHamiltonianPath");
  const graphopt_fuzz::GraphCase input = graphopt_fuzz::DecodeGraph(data, size);
  std::vector<int32_t> result;
  // also checks that the same call again gives the same answer
  const int32_t returned =
      graphopt_fuzz::CallGraphExportTwice(solve, input, result, data, size);
  if (returned == 1) {
    graphopt_fuzz::CheckPermutationOverEdges(input, result, false, data, size);
  }
  return 0;
}
