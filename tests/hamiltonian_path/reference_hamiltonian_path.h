// SPDX-License-Identifier: MIT
// A plain transcription of the Hamiltonian path algorithm in 32-bit
// arithmetic, without any of the solver's shortcuts (full resets, a linear
// pass for the minimum slack and for every slack update, a deque of
// candidates). Tests compare the solver with it on every input on which it
// stays inside the int32 range.
#ifndef GRAPHOPT_TESTS_REFERENCE_HAMILTONIAN_PATH_H
#define GRAPHOPT_TESTS_REFERENCE_HAMILTONIAN_PATH_H

#include <cstdint>
#include <vector>

#include "graphopt.h"
#include "path_record.h"

namespace graphopt_test {

// Fills `trace` (when given) with the same fields RecordHamiltonianPath
// fills. Throws std::overflow_error when a value would leave the int32 range
// and std::logic_error when one of its invariant checks fails
// (transcription.h).
std::vector<int32_t> ReferenceHamiltonianPath(int32_t n,
                                              const std::vector<Edge>& edges,
                                              PathRecord* trace = nullptr);

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_REFERENCE_HAMILTONIAN_PATH_H
