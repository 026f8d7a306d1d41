// SPDX-License-Identifier: MIT
// Fuzz target of IdentifyPotentialSuccessorsFromTopologicalConstraints. Any
// matrix, cyclic ones included: the routine writes only the value 1, never on
// the diagonal, never outside the n x n output, and reads nothing past the
// n x n input. For acyclic matrices the marks are checked against the
// transitive closure: every pair (i, j) that can be adjacent in some order
// satisfying all constraints is marked, and no pair where j must come before
// i.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"

using graphopt_fuzz::Fail;
using graphopt_fuzz::kUntouchedSentinel;
using graphopt_fuzz::MatrixCase;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  graphopt_fuzz::Library();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static auto* const identify =
      graphopt_fuzz::Export<graphopt_fuzz::SuccessorsExport>(
          "IdentifyPotentialSuccessorsFromTopologicalConstraints");
  const MatrixCase input = graphopt_fuzz::DecodeMatrix(data, size);
  if (input.hostile) {
    identify(input.n, nullptr, nullptr);
    return 0;
  }
  const int32_t n = input.n;
  const std::size_t cells = static_cast<std::size_t>(n) * n;
  const int32_t prefill = input.sentinelPrefill ? kUntouchedSentinel : 0;

  // exactly n x n elements each, so that AddressSanitizer sees any access
  // past them; null when n = 0
  std::vector<int32_t> constraints = input.constraints;
  std::vector<int32_t> successors(cells, prefill);
  identify(n, n > 0 ? constraints.data() : nullptr,
           n > 0 ? successors.data() : nullptr);
  if (constraints != input.constraints) {
    Fail("the call wrote into `constraints`", input.Describe(), data, size);
  }
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      const int32_t value = successors[static_cast<std::size_t>(i) * n + j];
      if (value != prefill && value != 1) {
        Fail("wrote " + std::to_string(value) + " at (" + std::to_string(i) +
                 ", " + std::to_string(j) + ")",
             input.Describe(), data, size);
      }
      if (i == j && value != prefill) {
        Fail("marked node " + std::to_string(i) + " as its own successor",
             input.Describe(), data, size);
      }
    }
  }

  std::vector<int32_t> again(cells, prefill);
  identify(n, n > 0 ? constraints.data() : nullptr,
           n > 0 ? again.data() : nullptr);
  if (again != successors) {
    Fail("a second identical call marked differently", input.Describe(), data,
         size);
  }
  if (!input.acyclic) return 0;

  // reaches[i * n + j]: j can be reached from i along one or more constraints
  std::vector<char> reaches(cells, 0);
  for (std::size_t cell = 0; cell < cells; ++cell) {
    reaches[cell] = input.constraints[cell] != 0;
  }
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t i = 0; i < n; ++i) {
      if (reaches[static_cast<std::size_t>(i) * n + k] == 0) continue;
      for (int32_t j = 0; j < n; ++j) {
        if (reaches[static_cast<std::size_t>(k) * n + j] != 0) {
          reaches[static_cast<std::size_t>(i) * n + j] = 1;
        }
      }
    }
  }
  auto reach = [&](int32_t from, int32_t to) {
    return reaches[static_cast<std::size_t>(from) * n + to] != 0;
  };
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      if (i == j) continue;
      const bool marked = successors[static_cast<std::size_t>(i) * n + j] == 1;
      std::string pair = "(";  // not "(" + ...: GCC 12 warns -Wrestrict there
      pair += std::to_string(i) + ", " + std::to_string(j) + ")";
      if (reach(j, i)) {
        if (marked) {
          Fail("marked " + pair + " although " + std::to_string(j) +
                   " must come before " + std::to_string(i),
               input.Describe(), data, size);
        }
        continue;
      }
      bool throughThird = false;
      for (int32_t k = 0; k < n && !throughThird; ++k) {
        throughThird = k != i && k != j && reach(i, k) && reach(k, j);
      }
      if (!throughThird && !marked) {
        Fail("missed " + pair + ": " + std::to_string(j) +
                 " can come directly after " + std::to_string(i),
             input.Describe(), data, size);
      }
    }
  }
  return 0;
}
