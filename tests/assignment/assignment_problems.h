// SPDX-License-Identifier: MIT
// Assignment problems as the tests build them, the four exports reached
// linked or by name in the loaded library, a brute-force oracle for small
// shapes and an optimality check for larger ones.
#ifndef GRAPHOPT_TESTS_ASSIGNMENT_PROBLEMS_H
#define GRAPHOPT_TESTS_ASSIGNMENT_PROBLEMS_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "graphopt.h"
#include "loaded_library.h"

namespace graphopt_test {

__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UnsignedWide;

inline constexpr double kInf = std::numeric_limits<double>::infinity();

// A problem: a dense rows x columns matrix and, for the sparse exports,
// which pairs have an entry. A float cost of +inf (-inf maximizing) forbids
// its pair in both forms; a pair without an entry is forbidden in the sparse
// form only, so `present` is all true for a problem that both forms share.
template <typename Cost>
struct Problem {
  int32_t rows = 0;
  int32_t columns = 0;
  std::vector<Cost> costs;  // row-major
  std::vector<char> present;
  bool maximize = false;

  Cost At(int32_t i, int32_t j) const {
    return costs[static_cast<std::size_t>(i) * columns + j];
  }
  bool Usable(int32_t i, int32_t j) const {
    if (!present[static_cast<std::size_t>(i) * columns + j]) return false;
    if constexpr (std::is_same_v<Cost, double>) {
      return std::isfinite(At(i, j));
    } else {
      return true;
    }
  }
  std::string Describe() const {
    std::ostringstream text;
    text.precision(17);
    text << "rows = " << rows << ", columns = " << columns
         << (maximize ? ", maximize" : ", minimize") << ", costs = {";
    for (int32_t i = 0; i < rows; ++i) {
      text << (i ? ", {" : "{");
      for (int32_t j = 0; j < columns; ++j) {
        text << (j ? ", " : "");
        if (present[static_cast<std::size_t>(i) * columns + j]) {
          text << At(i, j);
        } else {
          text << "absent";
        }
      }
      text << "}";
    }
    text << "}";
    return text.str();
  }
};

template <typename Cost>
Problem<Cost> MakeProblem(int32_t rows, int32_t columns,
                          std::vector<Cost> costs, bool maximize = false) {
  Problem<Cost> problem{rows, columns, std::move(costs), {}, maximize};
  problem.present.assign(problem.costs.size(), 1);
  return problem;
}

// The CSR arrays of a problem's present pairs, optionally with a costlier
// duplicate of some entries (costlier for the direction: it must not count)
// and each row's entries in shuffled order.
template <typename Cost>
struct Csr {
  std::vector<int32_t> rowStarts;
  std::vector<int32_t> columnIndices;
  std::vector<Cost> costs;
};

template <typename Cost>
Csr<Cost> ToCsr(const Problem<Cost>& problem, uint32_t seed = 0,
                bool duplicates = false) {
  std::mt19937 random(seed);
  Csr<Cost> csr;
  csr.rowStarts.push_back(0);
  for (int32_t i = 0; i < problem.rows; ++i) {
    const std::size_t first = csr.columnIndices.size();
    for (int32_t j = 0; j < problem.columns; ++j) {
      if (!problem.present[static_cast<std::size_t>(i) * problem.columns + j]) {
        continue;
      }
      const Cost cost = problem.At(i, j);
      csr.columnIndices.push_back(j);
      csr.costs.push_back(cost);
      if (duplicates && random() % 3 == 0) {
        // a worse entry of the same pair
        Cost worse = cost;
        if constexpr (std::is_same_v<Cost, double>) {
          worse = problem.maximize ? cost - 1 - std::fabs(cost)
                                   : cost + 1 + std::fabs(cost);
        } else {
          const Cost step = 1 + static_cast<Cost>(random() % 100);
          if (problem.maximize) {
            worse = cost > std::numeric_limits<Cost>::min() + step ? cost - step
                                                                   : cost;
          } else {
            worse = cost < std::numeric_limits<Cost>::max() - step ? cost + step
                                                                   : cost;
          }
        }
        csr.columnIndices.push_back(j);
        csr.costs.push_back(worse);
      }
    }
    if (seed != 0) {
      for (std::size_t k = csr.columnIndices.size(); k > first + 1; --k) {
        const std::size_t other = first + random() % (k - first);
        std::swap(csr.columnIndices[k - 1], csr.columnIndices[other]);
        std::swap(csr.costs[k - 1], csr.costs[other]);
      }
    }
    csr.rowStarts.push_back(static_cast<int32_t>(csr.columnIndices.size()));
  }
  return csr;
}

// The four exports, linked or resolved by name.
struct AssignmentExports {
  const char* route;
  decltype(&MinimumCostAssignment) dense;
  decltype(&MinimumCostSparseAssignment) sparse;
  decltype(&MinimumCostAssignmentInt64) denseInt64;
  decltype(&MinimumCostSparseAssignmentInt64) sparseInt64;
};

inline AssignmentExports LinkedExports() {
  return {"Linked", &MinimumCostAssignment, &MinimumCostSparseAssignment,
          &MinimumCostAssignmentInt64, &MinimumCostSparseAssignmentInt64};
}

inline AssignmentExports LoadedExports() {
  static const LoadedLibrary library(GRAPHOPT_LIBRARY_PATH);
  return {
      "Loaded",
      library.Resolve<std::remove_pointer_t<decltype(&MinimumCostAssignment)>>(
          "MinimumCostAssignment"),
      library.Resolve<
          std::remove_pointer_t<decltype(&MinimumCostSparseAssignment)>>(
          "MinimumCostSparseAssignment"),
      library.Resolve<
          std::remove_pointer_t<decltype(&MinimumCostAssignmentInt64)>>(
          "MinimumCostAssignmentInt64"),
      library.Resolve<
          std::remove_pointer_t<decltype(&MinimumCostSparseAssignmentInt64)>>(
          "MinimumCostSparseAssignmentInt64")};
}

// What a call gave: its return value and both buffers.
struct Answer {
  int32_t returned = 0;
  std::vector<int32_t> columnOfRow;
  std::vector<int32_t> rowOfColumn;
};

inline constexpr int32_t kUntouched = -77;

template <typename Cost>
Answer SolveDense(const AssignmentExports& exports, const Problem<Cost>& p) {
  Answer answer{0, std::vector<int32_t>(p.rows, kUntouched),
                std::vector<int32_t>(p.columns, kUntouched)};
  if constexpr (std::is_same_v<Cost, double>) {
    answer.returned =
        exports.dense(p.rows, p.columns, p.costs.data(), p.maximize,
                      answer.columnOfRow.data(), answer.rowOfColumn.data());
  } else {
    answer.returned = exports.denseInt64(p.rows, p.columns, p.costs.data(),
                                         p.maximize, answer.columnOfRow.data(),
                                         answer.rowOfColumn.data());
  }
  return answer;
}

template <typename Cost>
Answer SolveSparse(const AssignmentExports& exports, const Problem<Cost>& p,
                   const Csr<Cost>& csr) {
  Answer answer{0, std::vector<int32_t>(p.rows, kUntouched),
                std::vector<int32_t>(p.columns, kUntouched)};
  if constexpr (std::is_same_v<Cost, double>) {
    answer.returned =
        exports.sparse(p.rows, p.columns, csr.rowStarts.data(),
                       csr.columnIndices.data(), csr.costs.data(), p.maximize,
                       answer.columnOfRow.data(), answer.rowOfColumn.data());
  } else {
    answer.returned = exports.sparseInt64(
        p.rows, p.columns, csr.rowStarts.data(), csr.columnIndices.data(),
        csr.costs.data(), p.maximize, answer.columnOfRow.data(),
        answer.rowOfColumn.data());
  }
  return answer;
}

// Totals: exact for integers (128 bits), long double for floats.
template <typename Cost>
using Total =
    std::conditional_t<std::is_same_v<Cost, double>, long double, Wide>;

// What is wrong with a solved answer (empty when nothing): both buffers
// agree, every node of the shorter side is assigned, only usable pairs are
// used. `total` gets the answer's total cost.
template <typename Cost>
std::string AnswerFault(const Problem<Cost>& p, const Answer& answer,
                        Total<Cost>& total) {
  total = 0;
  int32_t assigned = 0;
  for (int32_t i = 0; i < p.rows; ++i) {
    const int32_t j = answer.columnOfRow[i];
    if (j == -1) continue;
    if (j < 0 || j >= p.columns)
      return "row " + std::to_string(i) + " gets column " + std::to_string(j);
    if (answer.rowOfColumn[j] != i)
      return "column " + std::to_string(j) + " does not name row " +
             std::to_string(i);
    if (!p.Usable(i, j))
      return "forbidden pair (" + std::to_string(i) + ", " + std::to_string(j) +
             ")";
    total += static_cast<Total<Cost>>(p.At(i, j));
    ++assigned;
  }
  for (int32_t j = 0; j < p.columns; ++j) {
    const int32_t i = answer.rowOfColumn[j];
    if (i == -1) continue;
    if (i < 0 || i >= p.rows || answer.columnOfRow[i] != j) {
      return "column " + std::to_string(j) + " names row " + std::to_string(i);
    }
  }
  const int32_t shorter = p.rows < p.columns ? p.rows : p.columns;
  if (assigned != shorter) {
    return std::to_string(assigned) + " pairs assigned, not " +
           std::to_string(shorter);
  }
  return "";
}

// The best total of a small problem by trying every assignment of the
// shorter side, or nothing when none exists.
template <typename Cost>
std::optional<Total<Cost>> BruteForceTotal(const Problem<Cost>& p) {
  const bool byRows = p.rows <= p.columns;
  const int32_t shorter = byRows ? p.rows : p.columns;
  const int32_t longer = byRows ? p.columns : p.rows;
  std::vector<char> used(longer, 0);
  std::optional<Total<Cost>> best;
  // depth-first over the partner of each node of the shorter side
  auto visit = [&](auto& self, int32_t k, Total<Cost> sum) -> void {
    if (k == shorter) {
      if (!best || (p.maximize ? sum > *best : sum < *best)) best = sum;
      return;
    }
    for (int32_t other = 0; other < longer; ++other) {
      const int32_t i = byRows ? k : other;
      const int32_t j = byRows ? other : k;
      if (used[other] || !p.Usable(i, j)) continue;
      used[other] = 1;
      self(self, k + 1, sum + static_cast<Total<Cost>>(p.At(i, j)));
      used[other] = 0;
    }
  };
  visit(visit, 0, 0);
  return best;
}

// Whether two float totals agree to relative 1e-12 of the larger.
inline bool SameTotal(long double a, long double b) {
  const long double scale =
      std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
  return std::fabs(a - b) <= 1e-12L * scale;
}
inline bool SameTotal(Wide a, Wide b) { return a == b; }

inline std::string ToString(long double value) {
  std::ostringstream text;
  text.precision(20);
  text << value;
  return text.str();
}
inline std::string ToString(Wide value) {
  const bool negative = value < 0;
  UnsignedWide magnitude = negative ? -static_cast<UnsignedWide>(value)
                                    : static_cast<UnsignedWide>(value);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return negative ? "-" + digits : digits;
}

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_ASSIGNMENT_PROBLEMS_H
