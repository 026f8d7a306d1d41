// The optimality certificate of a finished matching: with the final
// potentials no entry has a negative reduced cost and every matched pair is
// tight, so the matching's cost equals the sum of the potentials, a lower
// bound on every perfect matching.
#ifndef GRAPHOPT_TESTS_MATCHING_CERTIFICATE_H
#define GRAPHOPT_TESTS_MATCHING_CERTIFICATE_H

#include <cstdint>
#include <string>
#include <vector>

#include "hungarian/hungarian.h"

namespace graphopt_test {

// An empty string when the certificate holds, else what is wrong.
inline std::string CertificateFault(const graphopt::MatchingTrace& trace,
                                    const std::vector<int32_t>& result) {
  for (std::size_t i = 0; i < trace.graph.size(); ++i) {
    for (const graphopt::Entry& entry : trace.graph[i]) {
      const graphopt::Cost reducedCost = entry.cost - trace.leftPotential[i] -
                                         trace.rightPotential[entry.rightNode];
      if (reducedCost < 0) {
        return "entry (" + std::to_string(i) + ", " +
               std::to_string(entry.rightNode) + ") has reduced cost " +
               std::to_string(reducedCost);
      }
      if (entry.rightNode == result[i] && reducedCost != 0) {
        return "matched pair (" + std::to_string(i) + ", " +
               std::to_string(entry.rightNode) + ") is not tight";
      }
    }
  }
  return "";
}

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_MATCHING_CERTIFICATE_H
