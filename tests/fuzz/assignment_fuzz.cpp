// SPDX-License-Identifier: MIT
// Fuzz target of the four assignment exports: on top of the call contract
// (fuzz_support.h), a call must answer -1 exactly for invalid costs, and a
// solved answer must be a valid assignment of the shorter side whose total
// is the least. The oracle is independent of the library: the matrix padded
// to a square with zero costs, forbidden pairs at a penalty above every
// feasible total, solved by the O(n^3) Hungarian method in long double (for
// float64 costs) or 128-bit integers (int64 costs, exact).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "fuzz_support.h"

namespace {

using graphopt_fuzz::AssignmentCase;
__extension__ typedef __int128 Wide;

// Whether the call must return -1 for its costs: NaN, or the infinity of
// the wrong sign, among the costs the export reads.
bool InvalidCosts(const AssignmentCase& input) {
  if (input.Integer()) return false;
  const double wrong = input.maximize
                           ? std::numeric_limits<double>::infinity()
                           : -std::numeric_limits<double>::infinity();
  const std::vector<double>& read =
      input.Sparse() ? input.entryFloatCosts : input.floatCosts;
  return std::any_of(read.begin(), read.end(), [wrong](double cost) {
    return std::isnan(cost) || cost == wrong;
  });
}

// The cost of pair (i, j) as the solver minimizes it (negated when
// maximizing), or nothing for a forbidden pair: the cheapest of the
// sparse entries.
template <typename Value>
bool PairCost(const AssignmentCase& input, int32_t i, int32_t j, Value& cost) {
  const auto read = [&](std::size_t k, Value& value) {
    if constexpr (std::is_same_v<Value, Wide>) {
      value =
          input.Sparse() ? input.entryIntegerCosts[k] : input.integerCosts[k];
    } else {
      const double entry =
          input.Sparse() ? input.entryFloatCosts[k] : input.floatCosts[k];
      if (!std::isfinite(entry)) return false;
      value = entry;
    }
    if (input.maximize) value = -value;
    return true;
  };
  if (!input.Sparse()) {
    return read(static_cast<std::size_t>(i) * input.columns + j, cost);
  }
  bool found = false;
  for (int32_t k = input.rowStarts[i]; k < input.rowStarts[i + 1]; ++k) {
    Value value{};
    if (input.columnIndices[k] != j || !read(k, value)) continue;
    if (!found || value < cost) cost = value;
    found = true;
  }
  return found;
}

// The least total of an assignment of the shorter side, or false when none
// exists.
template <typename Value>
bool LeastTotal(const AssignmentCase& input, Value& least) {
  const int32_t n = std::max(input.rows, input.columns);
  std::vector<Value> cost(static_cast<std::size_t>(n) * n, Value{0});
  std::vector<char> usable(cost.size(), 1);
  Value magnitudes = 1;
  for (int32_t i = 0; i < input.rows; ++i) {
    for (int32_t j = 0; j < input.columns; ++j) {
      Value value{};
      const std::size_t k = static_cast<std::size_t>(i) * n + j;
      if (PairCost(input, i, j, value)) {
        cost[k] = value;
        magnitudes += value < 0 ? -value : value;
      } else {
        usable[k] = 0;
      }
    }
  }
  // every feasible total lies below `magnitudes` in size; one forbidden pair
  // takes a total above penalty - magnitudes
  const Value penalty = 4 * magnitudes;
  for (std::size_t k = 0; k < cost.size(); ++k) {
    if (!usable[k]) cost[k] = penalty;
  }
  // shortest augmenting paths with potentials, rows 1 .. n, columns 1 .. n
  const Value infinity = 8 * static_cast<Value>(n + 1) * penalty;
  std::vector<Value> u(n + 1, 0), v(n + 1, 0);
  std::vector<int32_t> p(n + 1, 0), way(n + 1, 0);
  for (int32_t i = 1; i <= n; ++i) {
    p[0] = i;
    int32_t j0 = 0;
    std::vector<Value> minv(n + 1, infinity);
    std::vector<char> used(n + 1, 0);
    do {
      used[j0] = 1;
      const int32_t i0 = p[j0];
      Value delta = infinity;
      int32_t j1 = 0;
      for (int32_t j = 1; j <= n; ++j) {
        if (used[j]) continue;
        const Value current =
            cost[static_cast<std::size_t>(i0 - 1) * n + (j - 1)] - u[i0] - v[j];
        if (current < minv[j]) {
          minv[j] = current;
          way[j] = j0;
        }
        if (minv[j] < delta) {
          delta = minv[j];
          j1 = j;
        }
      }
      for (int32_t j = 0; j <= n; ++j) {
        if (used[j]) {
          u[p[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      }
      j0 = j1;
    } while (p[j0] != 0);
    do {
      const int32_t j1 = way[j0];
      p[j0] = p[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  least = 0;
  bool feasible = true;
  for (int32_t j = 1; j <= n; ++j) {
    const std::size_t k = static_cast<std::size_t>(p[j] - 1) * n + (j - 1);
    feasible = feasible && usable[k];
    least += cost[k];
  }
  return feasible;
}

std::string Text(long double value) { return std::to_string(value); }
std::string Text(Wide value) {
  return std::to_string(static_cast<long double>(value));
}

template <typename Value>
void CheckAnswer(const AssignmentCase& input, int32_t returned,
                 const std::vector<int32_t>& columnOfRow,
                 const std::vector<int32_t>& rowOfColumn, const uint8_t* data,
                 std::size_t size) {
  Value least{};
  const bool feasible = LeastTotal(input, least);
  if (returned == 0) {
    if (feasible) {
      graphopt_fuzz::Fail(
          "returned 0, but an assignment of total " + Text(least) + " exists",
          input.Describe(), data, size);
    }
    return;
  }
  if (!feasible) {
    graphopt_fuzz::Fail("returned 1, but no assignment exists",
                        input.Describe(), data, size);
  }
  Value total = 0;
  Value magnitudes = 0;
  int32_t assigned = 0;
  for (int32_t i = 0; i < input.rows; ++i) {
    const int32_t j = columnOfRow[i];
    if (j == -1) continue;
    Value cost{};
    if (j < 0 || j >= input.columns || rowOfColumn[j] != i ||
        !PairCost(input, i, j, cost)) {
      graphopt_fuzz::Fail("row " + std::to_string(i) + " gets column " +
                              std::to_string(j) +
                              ", not an assigned usable pair",
                          input.Describe(), data, size);
    }
    total += cost;
    magnitudes += cost < 0 ? -cost : cost;
    ++assigned;
  }
  for (int32_t j = 0; j < input.columns; ++j) {
    const int32_t i = rowOfColumn[j];
    if (i != -1 && (i < 0 || i >= input.rows || columnOfRow[i] != j)) {
      graphopt_fuzz::Fail(
          "column " + std::to_string(j) + " names row " + std::to_string(i),
          input.Describe(), data, size);
    }
  }
  if (assigned != std::min(input.rows, input.columns)) {
    graphopt_fuzz::Fail(std::to_string(assigned) + " pairs assigned",
                        input.Describe(), data, size);
  }
  bool same = total == least;
  if constexpr (!std::is_same_v<Value, Wide>) {
    // float64 arithmetic on the costs, against the oracle's long double:
    // agreement to a relative 1e-9 of the magnitudes summed, or of the
    // largest cost of the matrix when its magnitudes differ widely
    Value scale = magnitudes + std::fabs(least);
    if (input.mixedMagnitudes) {
      for (int32_t i = 0; i < input.rows; ++i) {
        for (int32_t j = 0; j < input.columns; ++j) {
          Value cost{};
          if (PairCost(input, i, j, cost)) {
            scale =
                std::max(scale, std::fabs(cost) * 64 *
                                    (std::min(input.rows, input.columns) + 8));
          }
        }
      }
    }
    same = std::fabs(total - least) <= 1e-9L * scale;
  }
  if (!same) {
    graphopt_fuzz::Fail(
        "total " + Text(total) + ", the least is " + Text(least),
        input.Describe(), data, size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  graphopt_fuzz::Library();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const AssignmentCase input = graphopt_fuzz::DecodeAssignment(data, size);
  std::vector<int32_t> columnOfRow;
  std::vector<int32_t> rowOfColumn;
  const int32_t returned = graphopt_fuzz::CallAssignmentExport(
      input, columnOfRow, rowOfColumn, data, size);
  std::vector<int32_t> columnsAgain;
  std::vector<int32_t> rowsAgain;
  if (graphopt_fuzz::CallAssignmentExport(input, columnsAgain, rowsAgain, data,
                                          size) != returned ||
      columnsAgain != columnOfRow || rowsAgain != rowOfColumn) {
    graphopt_fuzz::Fail("a second identical call answered differently",
                        input.Describe(), data, size);
  }
  if (input.hostile) return 0;
  const bool invalid = InvalidCosts(input);
  if ((returned == -1) != invalid) {
    graphopt_fuzz::Fail("returned " + std::to_string(returned) + " for " +
                            (invalid ? "invalid" : "valid") + " costs",
                        input.Describe(), data, size);
  }
  if (invalid) return 0;
  if (input.Integer()) {
    CheckAnswer<Wide>(input, returned, columnOfRow, rowOfColumn, data, size);
  } else {
    CheckAnswer<long double>(input, returned, columnOfRow, rowOfColumn, data,
                             size);
  }
  return 0;
}
