// SPDX-License-Identifier: MIT
// The contract of every export at the C boundary, as one table of calls: what
// each call returns, what it writes into the caller's output buffer, and that
// nothing before or after the buffer's n elements (and nothing at all when it
// gives no result) is touched. The table runs twice: against the linked
// library and against the library loaded from its file, each export resolved
// by name as a host does. The names the library answers to by name are
// checked here as well.
//
// A new export gets its rows in Rows() (with a builder like GraphCall when
// its arguments differ from those below) and one line in LinkedExports().
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "exported_names.h"
#include "graphopt.h"
#include "instance.h"
#include "loaded_library.h"

namespace {

using graphopt_test::FOUR_NODE_PATH_RUN;
using graphopt_test::FOUR_NODE_PATH_SUCCESSORS;
using graphopt_test::LoadedLibrary;

using MatchingExport = decltype(HungarianMinimumWeightPerfectMatching);
using PathExport = decltype(HungarianMinimumWeightHamiltonianPath);
using SuccessorsExport =
    decltype(IdentifyPotentialSuccessorsFromTopologicalConstraints);
using MagicExport = decltype(GetMagicNumber);
using ImproveExport = decltype(ImproveHamiltonianPath);
using DenseAssignmentExport = decltype(MinimumCostAssignment);
using SparseAssignmentExport = decltype(MinimumCostSparseAssignment);
using DenseInt64AssignmentExport = decltype(MinimumCostAssignmentInt64);
using SparseInt64AssignmentExport = decltype(MinimumCostSparseAssignmentInt64);
// An export of any type, cast back to its own type by the row that calls it.
using AnyFunction = void();

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kGuard = 0x5A5A5A5A;
// guard elements on each side of the caller's buffer
constexpr std::size_t kSideGuards = 4;

// One call of one export. The runner hands `call` the export and a buffer of
// `room` elements, all kGuard, inside more guard elements; `written` is what
// the buffer must hold after the call.
struct Row {
  std::string exportName;
  std::string name;
  std::string input;  // the arguments, pasteable
  std::size_t room = 0;
  std::optional<int32_t> returned;  // none: the export returns nothing
  std::vector<int32_t> written;
  std::function<int32_t(AnyFunction*, int32_t*)> call;
};

// A call of a graph export: (n, edgeCount, edges, result).
struct GraphCall {
  int32_t n = 0;
  std::vector<Edge> edges{};
  std::optional<int32_t> edgeCount{};  // default: the number of `edges`
  bool nullEdges = false;              // also null whenever `edges` is empty
  int32_t returned = 0;
  std::vector<int32_t> result{};  // written on 1
};

template <typename Export>
Row GraphRow(const char* exportName, std::string name, GraphCall c) {
  Row row;
  row.exportName = exportName;
  row.name = std::move(name);
  const int32_t edgeCount =
      c.edgeCount.value_or(static_cast<int32_t>(c.edges.size()));
  const bool nullEdges = c.nullEdges || c.edges.empty();
  row.input = graphopt_test::Pasteable({c.n, c.edges}) +
              ", edgeCount = " + std::to_string(edgeCount) +
              (nullEdges ? ", edges = nullptr" : "");
  // a buffer of n elements; a few for an n that no host buffer holds (the
  // call must not write at all then)
  row.room = c.n > 0 && c.n <= 4096 ? static_cast<std::size_t>(c.n) : 4;
  row.returned = c.returned;
  row.written.assign(row.room, kGuard);
  std::copy(c.result.begin(), c.result.end(), row.written.begin());
  row.call = [c = std::move(c), edgeCount, nullEdges](AnyFunction* function,
                                                      int32_t* result) {
    return reinterpret_cast<Export*>(function)(
        c.n, edgeCount, nullEdges ? nullptr : c.edges.data(), result);
  };
  return row;
}

Row MatchingRow(std::string name, GraphCall c) {
  return GraphRow<MatchingExport>("HungarianMinimumWeightPerfectMatching",
                                  std::move(name), std::move(c));
}

Row PathRow(std::string name, GraphCall c) {
  return GraphRow<PathExport>("HungarianMinimumWeightHamiltonianPath",
                              std::move(name), std::move(c));
}

// A call of the successors export on an n x n constraint matrix, given as
// its nonzero entries; `marks` are the pairs it sets to 1. The output buffer
// holds n x n guard values, so anything but a mark shows.
struct SuccessorsCall {
  int32_t n = 0;
  std::vector<std::pair<std::pair<int32_t, int32_t>, int32_t>> nonzero{};
  bool allOnes = false;
  bool nullArrays = false;  // null pointers for both matrices
  std::vector<std::pair<int32_t, int32_t>> marks{};
};

Row SuccessorsRow(std::string name, SuccessorsCall c) {
  Row row;
  row.exportName = "IdentifyPotentialSuccessorsFromTopologicalConstraints";
  row.name = std::move(name);
  const std::size_t cells =
      c.n > 0 ? static_cast<std::size_t>(c.n) * static_cast<std::size_t>(c.n)
              : 4;
  std::vector<int32_t> constraints(cells, c.allOnes ? 1 : 0);
  row.input = "n = " + std::to_string(c.n) + ", constraints = {";
  for (const auto& [at, value] : c.nonzero) {
    constraints[static_cast<std::size_t>(at.first) * c.n + at.second] = value;
    row.input += '(';
    row.input += std::to_string(at.first) + ", " + std::to_string(at.second) +
                 ") = " + std::to_string(value) + " ";
  }
  row.input += c.allOnes ? "all 1}" : "}";
  if (c.nullArrays) row.input += ", both matrices nullptr";
  row.room = cells;
  row.written.assign(cells, kGuard);
  for (const auto& [i, j] : c.marks) {
    row.written[static_cast<std::size_t>(i) * c.n + j] = 1;
  }
  row.call = [n = c.n, nullArrays = c.nullArrays,
              constraints = std::move(constraints)](AnyFunction* function,
                                                    int32_t* successors) {
    reinterpret_cast<SuccessorsExport*>(function)(
        n, nullArrays ? nullptr : constraints.data(),
        nullArrays ? nullptr : successors);
    return 0;
  };
  return row;
}

// A call of the path improvement: (n, edgeCount, edges, precedenceCount,
// precedences, effort, successors). The buffer holds `start` when the call
// begins (guard values where `start` is empty: no permutation), and must
// hold `result` after a 1 and `start` after a 0.
struct ImproveCall {
  int32_t n = 0;
  std::vector<Edge> edges{};
  std::vector<int32_t> precedences{};        // pairs (before, after)
  std::optional<int32_t> edgeCount{};        // default: the number of `edges`
  std::optional<int32_t> precedenceCount{};  // default: the number of pairs
  int32_t effort = GRAPHOPT_DEFAULT_EFFORT;
  std::vector<int32_t> start{};
  int32_t returned = 0;
  std::vector<int32_t> result{};
};

Row ImproveRow(std::string name, ImproveCall c) {
  Row row;
  row.exportName = "ImproveHamiltonianPath";
  row.name = std::move(name);
  const int32_t edgeCount =
      c.edgeCount.value_or(static_cast<int32_t>(c.edges.size()));
  const int32_t precedenceCount = c.precedenceCount.value_or(
      static_cast<int32_t>(c.precedences.size() / 2));
  row.input = graphopt_test::Pasteable({c.n, c.edges}) +
              ", edgeCount = " + std::to_string(edgeCount) +
              ", precedences = {";
  for (std::size_t k = 0; k < c.precedences.size(); ++k) {
    row.input += (k ? ", " : "") + std::to_string(c.precedences[k]);
  }
  row.input += "}, precedenceCount = " + std::to_string(precedenceCount) +
               ", effort = " + std::to_string(c.effort) + ", successors = {";
  for (std::size_t k = 0; k < c.start.size(); ++k) {
    row.input += (k ? ", " : "") + std::to_string(c.start[k]);
  }
  row.input += "}";
  row.room = c.n > 0 && c.n <= 4096 ? static_cast<std::size_t>(c.n) : 4;
  row.returned = c.returned;
  row.written.assign(row.room, kGuard);
  const std::vector<int32_t>& after = c.returned == 1 ? c.result : c.start;
  std::copy(after.begin(), after.end(), row.written.begin());
  row.call = [c = std::move(c), edgeCount, precedenceCount](
                 AnyFunction* function, int32_t* successors) {
    std::copy(c.start.begin(), c.start.end(), successors);
    return reinterpret_cast<ImproveExport*>(function)(
        c.n, edgeCount, c.edges.empty() ? nullptr : c.edges.data(),
        precedenceCount, c.precedences.empty() ? nullptr : c.precedences.data(),
        c.effort, successors);
  };
  return row;
}

// A call of an assignment export: (rows, columns, costs, maximize,
// columnOfRow, rowOfColumn) for the dense ones, with rowStarts and
// columnIndices before the costs for the sparse ones. The runner's buffer
// holds columnOfRow, kAssignmentGap guard elements, then rowOfColumn, so a
// write past either shows.
constexpr std::size_t kAssignmentGap = 2;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

struct AssignmentCall {
  int32_t rows = 0;
  int32_t columns = 0;
  std::vector<double> costs{};        // the float64 exports'
  std::vector<int64_t> int64Costs{};  // the int64 exports'
  bool int64 = false;
  bool sparse = false;
  std::vector<int32_t> rowStarts{};      // sparse only
  std::vector<int32_t> columnIndices{};  // sparse only
  int32_t maximize = 0;
  // null pointers in place of these arrays (an empty array is null too)
  bool nullCosts = false;
  bool nullRowStarts = false;
  bool nullColumnOfRow = false;
  bool nullRowOfColumn = false;
  int32_t returned = 0;
  std::vector<int32_t> columnOfRow{};  // written on 1
  std::vector<int32_t> rowOfColumn{};
};

template <typename Value>
std::string ListText(const std::vector<Value>& values) {
  std::string text = "{";
  for (std::size_t k = 0; k < values.size(); ++k) {
    std::ostringstream value;
    value.precision(17);
    value << values[k];
    text += (k ? ", " : "") + value.str();
  }
  return text + "}";
}

template <typename Value>
const Value* DataOrNull(const std::vector<Value>& values, bool null) {
  return null || values.empty() ? nullptr : values.data();
}

Row AssignmentRow(std::string name, AssignmentCall c) {
  Row row;
  row.exportName = c.sparse ? (c.int64 ? "MinimumCostSparseAssignmentInt64"
                                       : "MinimumCostSparseAssignment")
                            : (c.int64 ? "MinimumCostAssignmentInt64"
                                       : "MinimumCostAssignment");
  row.name = std::move(name);
  row.input =
      "rows = " + std::to_string(c.rows) +
      ", columns = " + std::to_string(c.columns) +
      (c.sparse ? ", rowStarts = " + ListText(c.rowStarts) +
                      ", columnIndices = " + ListText(c.columnIndices)
                : std::string()) +
      ", costs = " + (c.int64 ? ListText(c.int64Costs) : ListText(c.costs)) +
      ", maximize = " + std::to_string(c.maximize) +
      (c.nullCosts ? ", costs = nullptr" : "") +
      (c.nullRowStarts ? ", rowStarts = nullptr" : "") +
      (c.nullColumnOfRow ? ", columnOfRow = nullptr" : "") +
      (c.nullRowOfColumn ? ", rowOfColumn = nullptr" : "");
  // room for both buffers when the sizes are small; a few elements each for
  // a size no host buffer holds (the call must not write at all then)
  const auto room = [](int32_t size) {
    return size >= 0 && size <= 4096 ? static_cast<std::size_t>(size) : 4;
  };
  const std::size_t rowRoom = room(c.rows);
  const std::size_t columnRoom = room(c.columns);
  row.room = rowRoom + kAssignmentGap + columnRoom;
  row.returned = c.returned;
  row.written.assign(row.room, kGuard);
  if (c.returned == 1) {
    std::copy(c.columnOfRow.begin(), c.columnOfRow.end(), row.written.begin());
    std::copy(c.rowOfColumn.begin(), c.rowOfColumn.end(),
              row.written.begin() +
                  static_cast<std::ptrdiff_t>(rowRoom + kAssignmentGap));
  }
  row.call = [c = std::move(c), rowRoom](AnyFunction* function,
                                         int32_t* buffer) {
    int32_t* columnOfRow = c.nullColumnOfRow ? nullptr : buffer;
    int32_t* rowOfColumn =
        c.nullRowOfColumn ? nullptr : buffer + rowRoom + kAssignmentGap;
    const int32_t* rowStarts = DataOrNull(c.rowStarts, c.nullRowStarts);
    const int32_t* columnIndices = DataOrNull(c.columnIndices, false);
    if (c.sparse && c.int64) {
      return reinterpret_cast<SparseInt64AssignmentExport*>(function)(
          c.rows, c.columns, rowStarts, columnIndices,
          DataOrNull(c.int64Costs, c.nullCosts), c.maximize, columnOfRow,
          rowOfColumn);
    }
    if (c.sparse) {
      return reinterpret_cast<SparseAssignmentExport*>(function)(
          c.rows, c.columns, rowStarts, columnIndices,
          DataOrNull(c.costs, c.nullCosts), c.maximize, columnOfRow,
          rowOfColumn);
    }
    if (c.int64) {
      return reinterpret_cast<DenseInt64AssignmentExport*>(function)(
          c.rows, c.columns, DataOrNull(c.int64Costs, c.nullCosts), c.maximize,
          columnOfRow, rowOfColumn);
    }
    return reinterpret_cast<DenseAssignmentExport*>(function)(
        c.rows, c.columns, DataOrNull(c.costs, c.nullCosts), c.maximize,
        columnOfRow, rowOfColumn);
  };
  return row;
}

// The rows every assignment export shares, in its own cost type and form.
// `sparse` turns each dense matrix into CSR arrays of all its entries.
void AddAssignmentRows(std::vector<Row>& rows, bool sparse, bool int64) {
  auto call = [sparse, int64](int32_t r, int32_t c,
                              const std::vector<double>& costs) {
    AssignmentCall assignment{
        .rows = r, .columns = c, .int64 = int64, .sparse = sparse};
    if (int64) {
      for (const double cost : costs)
        assignment.int64Costs.push_back(static_cast<int64_t>(cost));
    } else {
      assignment.costs = costs;
    }
    if (sparse && r >= 0 && c >= 0) {
      assignment.rowStarts.push_back(0);
      for (int32_t i = 0; i < r; ++i) {
        for (int32_t j = 0; j < c; ++j) assignment.columnIndices.push_back(j);
        assignment.rowStarts.push_back(assignment.rowStarts.back() + c);
      }
    }
    return assignment;
  };
  const std::string form =
      std::string(sparse ? "sparse" : "dense") + (int64 ? " int64" : "");
  auto add = [&rows, &form](const std::string& name, AssignmentCall c) {
    rows.push_back(AssignmentRow(form + ": " + name, std::move(c)));
  };
  // the unique optimum assigns row 0 to column 1 and row 1 to column 0
  AssignmentCall wide = call(2, 3, {4, 1, 4, 2, 0, 5});
  wide.returned = 1;
  wide.columnOfRow = {1, 0};
  wide.rowOfColumn = {1, 0, -1};
  add("wide: every row assigned, one column free", wide);
  AssignmentCall tall = call(3, 2, {4, 2, 1, 0, 4, 5});
  tall.returned = 1;
  tall.columnOfRow = {1, 0, -1};
  tall.rowOfColumn = {1, 0};
  add("tall: every column assigned, one row free", tall);
  AssignmentCall maximum = call(2, 2, {1, 2, 3, 9});
  maximum.maximize = 1;
  maximum.returned = 1;
  maximum.columnOfRow = {0, 1};
  maximum.rowOfColumn = {0, 1};
  add("maximize", maximum);
  AssignmentCall anyMaximize = maximum;
  anyMaximize.maximize = -5;
  add("any nonzero maximize", anyMaximize);
  AssignmentCall single = call(1, 1, {-7});
  single.returned = 1;
  single.columnOfRow = {0};
  single.rowOfColumn = {0};
  add("one entry", single);
  AssignmentCall empty = call(0, 0, {});
  empty.returned = 1;
  add("no rows, no columns", empty);
  AssignmentCall noRows = call(0, 3, {});
  noRows.returned = 1;
  noRows.rowOfColumn = {-1, -1, -1};
  add("no rows", noRows);
  AssignmentCall noColumns = call(2, 0, {});
  noColumns.returned = 1;
  noColumns.columnOfRow = {-1, -1};
  add("no columns", noColumns);
  AssignmentCall nullOutputs = call(0, 0, {});
  nullOutputs.nullColumnOfRow = nullOutputs.nullRowOfColumn = true;
  nullOutputs.returned = 1;
  add("empty with null outputs", nullOutputs);
  for (const auto& [name, r, c] :
       {std::tuple{"negative rows", -1, 2},
        std::tuple{"negative columns", 2, -1},
        std::tuple{"most negative rows", kMin, 2},
        std::tuple{"most negative columns", 2, kMin}}) {
    AssignmentCall negative = call(r, c, {1, 2, 3, 4});
    negative.returned = -1;
    add(name, negative);
  }
  AssignmentCall nullCosts = call(2, 2, {1, 2, 3, 4});
  nullCosts.nullCosts = true;
  nullCosts.returned = -1;
  add("null costs", nullCosts);
  AssignmentCall nullColumnOfRow = call(2, 2, {1, 2, 3, 4});
  nullColumnOfRow.nullColumnOfRow = true;
  nullColumnOfRow.returned = -1;
  add("null columnOfRow", nullColumnOfRow);
  AssignmentCall nullRowOfColumn = call(2, 2, {1, 2, 3, 4});
  nullRowOfColumn.nullRowOfColumn = true;
  nullRowOfColumn.returned = -1;
  add("null rowOfColumn", nullRowOfColumn);
  if (int64) {
    AssignmentCall ends = call(2, 2, {});
    ends.int64Costs = {kMin64, kMax64, kMax64, kMin64};
    ends.returned = 1;
    ends.columnOfRow = {0, 1};
    ends.rowOfColumn = {0, 1};
    add("int64 ends", ends);
    ends.maximize = 1;
    ends.columnOfRow = {1, 0};
    ends.rowOfColumn = {1, 0};
    add("int64 ends, maximize", ends);
  } else {
    AssignmentCall forbidden = call(2, 2, {kInf, 1, 1, kInf});
    forbidden.returned = 1;
    forbidden.columnOfRow = {1, 0};
    forbidden.rowOfColumn = {1, 0};
    add("+inf forbids a pair", forbidden);
    AssignmentCall forbiddenMax = call(2, 2, {-kInf, 1, 1, -kInf});
    forbiddenMax.maximize = 1;
    forbiddenMax.returned = 1;
    forbiddenMax.columnOfRow = {1, 0};
    forbiddenMax.rowOfColumn = {1, 0};
    add("-inf forbids a pair when maximizing", forbiddenMax);
    AssignmentCall infeasible = call(2, 3, {kInf, 1, kInf, kInf, 2, kInf});
    add("two rows with one usable column", infeasible);
    for (const auto& [name, value, maximize] :
         {std::tuple{"NaN", kNaN, 0}, std::tuple{"NaN, maximize", kNaN, 1},
          std::tuple{"-inf when minimizing", -kInf, 0},
          std::tuple{"+inf when maximizing", kInf, 1}}) {
      AssignmentCall invalid = call(2, 2, {1, value, 3, 4});
      invalid.maximize = maximize;
      invalid.returned = -1;
      add(name, invalid);
    }
  }
  if (!sparse) return;
  auto entries = [int64](AssignmentCall c, std::vector<double> costs) {
    if (int64) {
      for (const double cost : costs)
        c.int64Costs.push_back(static_cast<int64_t>(cost));
    } else {
      c.costs = std::move(costs);
    }
    return c;
  };
  const AssignmentCall base{
      .rows = 2, .columns = 3, .int64 = int64, .sparse = true};
  // row 0: (0, 5), (2, 1), (2, 9) a costlier repeat; row 1: (2, 0), (0, 3)
  AssignmentCall repeated = base;
  repeated.rowStarts = {0, 3, 5};
  repeated.columnIndices = {0, 2, 2, 2, 0};
  repeated = entries(repeated, {5, 9, 1, 0, 3});
  repeated.returned = 1;
  repeated.columnOfRow = {2, 0};
  repeated.rowOfColumn = {1, -1, 0};
  add("repeated entries: the cheapest counts", repeated);
  AssignmentCall repeatedMax = repeated;
  repeatedMax.maximize = 1;
  repeatedMax.int64Costs.clear();
  // row 0: (0, 5), (2, -9) and (2, 1), which counts; 5 + 0 beats 1 + 3
  repeatedMax = entries(repeatedMax, {5, -9, 1, 0, 3});
  repeatedMax.columnOfRow = {0, 2};
  repeatedMax.rowOfColumn = {0, -1, 1};
  add("repeated entries: the largest counts when maximizing", repeatedMax);
  AssignmentCall emptyRow = base;
  emptyRow.rowStarts = {0, 2, 2};
  emptyRow.columnIndices = {0, 1};
  emptyRow = entries(emptyRow, {1, 2});
  add("a row without entries", emptyRow);
  AssignmentCall shared = base;
  shared.rowStarts = {0, 1, 2};
  shared.columnIndices = {1, 1};
  shared = entries(shared, {1, 2});
  add("two rows whose only column is one", shared);
  const AssignmentCall square{
      .rows = 2, .columns = 2, .int64 = int64, .sparse = true};
  AssignmentCall emptyColumn = square;
  emptyColumn.rowStarts = {0, 1, 2};
  emptyColumn.columnIndices = {0, 0};
  emptyColumn = entries(emptyColumn, {1, 2});
  add("a column without entries", emptyColumn);
  AssignmentCall nullStarts = base;
  nullStarts.rows = 0;
  nullStarts.nullRowStarts = true;
  nullStarts.returned = 1;
  nullStarts.rowOfColumn = {-1, -1, -1};
  add("no rows, null rowStarts", nullStarts);
  AssignmentCall oneStart = nullStarts;
  oneStart.nullRowStarts = false;
  oneStart.rowStarts = {0};
  add("no rows, rowStarts {0}", oneStart);
  AssignmentCall badStart = oneStart;
  badStart.rowStarts = {3};
  badStart.returned = -1;
  add("no rows, rowStarts {3}", badStart);
  AssignmentCall missingStarts = repeated;
  missingStarts.nullRowStarts = true;
  missingStarts.returned = -1;
  add("null rowStarts", missingStarts);
  AssignmentCall noColumnsEmpty{
      .rows = 2, .columns = 0, .int64 = int64, .sparse = true};
  noColumnsEmpty.rowStarts = {0, 0, 0};
  noColumnsEmpty.returned = 1;
  noColumnsEmpty.columnOfRow = {-1, -1};
  add("no columns, no entries", noColumnsEmpty);
  AssignmentCall noColumnsEntry = noColumnsEmpty;
  noColumnsEntry.rowStarts = {0, 1, 1};
  noColumnsEntry.columnIndices = {0};
  noColumnsEntry = entries(noColumnsEntry, {1});
  noColumnsEntry.returned = -1;
  add("no columns, an entry", noColumnsEntry);
  for (const auto& [name, starts, indices] :
       {std::tuple{"first row start 1", std::vector<int32_t>{1, 3, 5},
                   std::vector<int32_t>{0, 2, 2, 2, 0}},
        std::tuple{"first row start -1", std::vector<int32_t>{-1, 3, 5},
                   std::vector<int32_t>{0, 2, 2, 2, 0}},
        std::tuple{"decreasing row starts", std::vector<int32_t>{0, 3, 2},
                   std::vector<int32_t>{0, 2, 2, 2, 0}},
        std::tuple{"column index = columns", std::vector<int32_t>{0, 3, 5},
                   std::vector<int32_t>{0, 2, 3, 2, 0}},
        std::tuple{"negative column index", std::vector<int32_t>{0, 3, 5},
                   std::vector<int32_t>{0, -1, 2, 2, 0}},
        std::tuple{"most negative column index", std::vector<int32_t>{0, 3, 5},
                   std::vector<int32_t>{0, kMin, 2, 2, 0}}}) {
    AssignmentCall invalid = repeated;
    invalid.rowStarts = starts;
    invalid.columnIndices = indices;
    invalid.returned = -1;
    add(name, invalid);
  }
  AssignmentCall nullIndices = repeated;
  nullIndices.columnIndices.clear();
  nullIndices.returned = -1;
  add("null columnIndices", nullIndices);
  AssignmentCall nullEntryCosts = repeated;
  nullEntryCosts.nullCosts = true;
  nullEntryCosts.returned = -1;
  add("null costs with entries", nullEntryCosts);
  if (!int64) {
    AssignmentCall forbiddenEntries = repeated;
    forbiddenEntries.costs = {5, kInf, kInf, 0, 3};
    forbiddenEntries.returned = 1;
    forbiddenEntries.columnOfRow = {0, 2};
    forbiddenEntries.rowOfColumn = {0, -1, 1};
    add("+inf entries forbid their pair", forbiddenEntries);
  }
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const bool sparse : {false, true}) {
    for (const bool int64 : {false, true})
      AddAssignmentRows(rows, sparse, int64);
  }

  // matching: records enough for every edgeCount below that is read at all
  const std::vector<Edge> four = {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
  rows.push_back(MatchingRow(
      "success writes exactly the first n entries",
      {.n = 3,
       .edges =
           {{0, 1, 5}, {1, 0, 7}, {1, 1, 1}, {1, 2, 4}, {2, 0, 9}, {2, 1, 2}},
       .returned = 1,
       .result = {1, 2, 0}}));
  rows.push_back(MatchingRow(
      "single edge",
      {.n = 1, .edges = {{0, 0, 5}}, .returned = 1, .result = {0}}));
  // the unique optimum pairs 0 with 1 and 1 with 0 (cost 3 against 20)
  rows.push_back(
      MatchingRow("unique optimum",
                  {.n = 2,
                   .edges = {{0, 0, 10}, {0, 1, 1}, {1, 0, 2}, {1, 1, 10}},
                   .returned = 1,
                   .result = {1, 0}}));
  rows.push_back(MatchingRow("zero nodes, no edges", {.n = 0}));
  rows.push_back(MatchingRow("zero nodes, edges", {.n = 0, .edges = four}));
  rows.push_back(MatchingRow("null edges, one node", {.n = 1}));
  rows.push_back(MatchingRow("null edges, three nodes", {.n = 3}));
  rows.push_back(MatchingRow("negative n", {.n = -1, .edges = four}));
  rows.push_back(MatchingRow("most negative n", {.n = kMin, .edges = four}));
  rows.push_back(MatchingRow("negative edgeCount",
                             {.n = 2, .edges = four, .edgeCount = -1}));
  rows.push_back(MatchingRow("most negative edgeCount",
                             {.n = 2, .edges = four, .edgeCount = kMin}));
  rows.push_back(
      MatchingRow("both negative", {.n = -5, .edges = four, .edgeCount = -5}));
  rows.push_back(MatchingRow("node without an edge", {.n = 3, .edges = four}));
  // left nodes 0 and 1 both have only right node 0
  rows.push_back(MatchingRow(
      "no perfect matching",
      {.n = 3,
       .edges = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {2, 1, 1}, {2, 2, 1}}}));
  // a host that passes a huge n by mistake gets 0 at once: fewer usable
  // edges than nodes decide it before anything of size n is allocated (the
  // allocation sweep measures that no large block is requested)
  const std::vector<Edge> diagonal = {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}};
  rows.push_back(
      MatchingRow("huge n, few edges", {.n = kMax, .edges = diagonal}));
  rows.push_back(MatchingRow("half the largest n, few edges",
                             {.n = kMax / 2, .edges = diagonal}));

  // Hamiltonian path
  rows.push_back(
      PathRow("no nodes", {.n = 0, .edges = {{0, 1, 1}, {1, 0, 1}}}));
  rows.push_back(PathRow("no nodes, no edges", {.n = 0}));
  // the only possible edge joins node 0 to itself
  rows.push_back(
      PathRow("one node, self-edge", {.n = 1, .edges = {{0, 0, 5}}}));
  rows.push_back(PathRow("two nodes", {.n = 2,
                                       .edges = {{0, 1, 1}, {1, 0, 1}},
                                       .returned = 1,
                                       .result = {1, 0}}));
  // node 0 has no incoming edge and node 1 no outgoing one
  rows.push_back(
      PathRow("two nodes, one edge", {.n = 2, .edges = {{0, 1, 1}}}));
  rows.push_back(PathRow("no edges", {.n = 3}));
  // node 1 has only an incoming edge
  rows.push_back(
      PathRow("inner node without outgoing edge",
              {.n = 3, .edges = {{0, 1, 1}, {0, 2, 1}, {2, 0, 1}, {1, 1, 0}}}));
  // the last node has no outgoing edge: no node could begin the path
  rows.push_back(PathRow("last node without outgoing edge",
                         {.n = 3, .edges = {{0, 1, 1}, {1, 2, 1}, {1, 0, 1}}}));
  // the last node has no incoming edge: the path cannot end there
  rows.push_back(PathRow("last node without incoming edge",
                         {.n = 3, .edges = {{0, 1, 1}, {1, 0, 1}, {2, 0, 1}}}));
  // the records naming node 1's successor lie outside 0 .. n-1
  rows.push_back(
      PathRow("only out-of-range outgoing edges",
              {.n = 2, .edges = {{0, 1, 1}, {1, 2, 1}, {1, -1, 1}}}));
  rows.push_back(
      PathRow("negative n", {.n = -1, .edges = {{0, 1, 1}, {1, 0, 1}}}));
  rows.push_back(
      PathRow("negative edgeCount",
              {.n = 2, .edges = {{0, 1, 1}, {1, 0, 1}}, .edgeCount = -1}));
  rows.push_back(
      PathRow("the four-node run", {.n = FOUR_NODE_PATH_RUN.n,
                                    .edges = FOUR_NODE_PATH_RUN.edges,
                                    .returned = 1,
                                    .result = FOUR_NODE_PATH_SUCCESSORS}));

  // path improvement. The square: the cycles 0 -> 1 -> 2 -> 3 and its
  // reverse, each link at cost 1; with node 3 last its paths are 0, 1, 2, 3
  // and 2, 1, 0, 3.
  const std::vector<Edge> square = {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 0, 1},
                                    {1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {0, 3, 1}};
  // the four-node run has one path only: 1, 0, 2, 3
  rows.push_back(ImproveRow("the four-node run's path stays",
                            {.n = FOUR_NODE_PATH_RUN.n,
                             .edges = FOUR_NODE_PATH_RUN.edges,
                             .start = FOUR_NODE_PATH_SUCCESSORS,
                             .returned = 1,
                             .result = FOUR_NODE_PATH_SUCCESSORS}));
  rows.push_back(ImproveRow("no permutation: a start of its own",
                            {.n = FOUR_NODE_PATH_RUN.n,
                             .edges = FOUR_NODE_PATH_RUN.edges,
                             .start = {3, 3, -1, 9},
                             .returned = 1,
                             .result = FOUR_NODE_PATH_SUCCESSORS}));
  rows.push_back(ImproveRow("two cycles patched into one",
                            {.n = FOUR_NODE_PATH_RUN.n,
                             .edges = FOUR_NODE_PATH_RUN.edges,
                             .start = {2, 3, 0, 1},
                             .returned = 1,
                             .result = FOUR_NODE_PATH_SUCCESSORS}));
  rows.push_back(
      ImproveRow("a precedence reorders the start", {.n = 4,
                                                     .edges = square,
                                                     .precedences = {2, 0},
                                                     .effort = 0,
                                                     .start = {1, 2, 3, 0},
                                                     .returned = 1,
                                                     .result = {3, 0, 1, 2}}));
  rows.push_back(ImproveRow("precedences on both ends hold",
                            {.n = 4,
                             .edges = square,
                             .precedences = {0, 3, 0, 1, 1, 2},
                             .start = {1, 2, 3, 0},
                             .returned = 1,
                             .result = {1, 2, 3, 0}}));
  rows.push_back(ImproveRow("no nodes", {.n = 0, .edges = square}));
  rows.push_back(ImproveRow("one node, self-edge",
                            {.n = 1, .edges = {{0, 0, 5}}, .start = {0}}));
  rows.push_back(ImproveRow("no edges", {.n = 3, .start = {1, 2, 0}}));
  // 0 <-> 1 and 2 <-> 3: every node has edges, no cycle passes all
  rows.push_back(
      ImproveRow("no Hamiltonian cycle",
                 {.n = 4,
                  .edges = {{0, 1, 1}, {1, 0, 1}, {2, 3, 1}, {3, 2, 1}},
                  .start = {1, 0, 3, 2}}));
  rows.push_back(
      ImproveRow("precedences form a cycle", {.n = 4,
                                              .edges = square,
                                              .precedences = {0, 1, 1, 2, 2, 0},
                                              .start = {1, 2, 3, 0}}));
  rows.push_back(ImproveRow(
      "precedence beyond the last node",
      {.n = 4, .edges = square, .precedences = {0, 4}, .start = {1, 2, 3, 0}}));
  rows.push_back(
      ImproveRow("precedence on a negative node", {.n = 4,
                                                   .edges = square,
                                                   .precedences = {-1, 2},
                                                   .start = {1, 2, 3, 0}}));
  rows.push_back(ImproveRow(
      "precedence naming one node twice",
      {.n = 4, .edges = square, .precedences = {1, 1}, .start = {1, 2, 3, 0}}));
  rows.push_back(ImproveRow(
      "the last node before another",
      {.n = 4, .edges = square, .precedences = {3, 0}, .start = {1, 2, 3, 0}}));
  // 0 before 2 before 1 is no walk along the square ending at node 3
  rows.push_back(ImproveRow("precedences the edges cannot keep",
                            {.n = 4,
                             .edges = square,
                             .precedences = {0, 2, 2, 1},
                             .start = {1, 2, 3, 0}}));
  rows.push_back(ImproveRow("negative n", {.n = -4, .edges = square}));
  rows.push_back(ImproveRow("most negative n", {.n = kMin, .edges = square}));
  rows.push_back(ImproveRow(
      "negative edgeCount",
      {.n = 4, .edges = square, .edgeCount = -1, .start = {1, 2, 3, 0}}));
  rows.push_back(ImproveRow(
      "negative precedenceCount",
      {.n = 4, .edges = square, .precedenceCount = -1, .start = {1, 2, 3, 0}}));
  rows.push_back(ImproveRow(
      "negative effort",
      {.n = 4, .edges = square, .effort = -1, .start = {1, 2, 3, 0}}));
  rows.push_back(ImproveRow(
      "most negative effort",
      {.n = 4, .edges = square, .effort = kMin, .start = {1, 2, 3, 0}}));
  // fewer usable edges than nodes: 0 before `successors` is read, so a
  // buffer of four elements is enough for any n
  rows.push_back(
      ImproveRow("huge n, few edges",
                 {.n = kMax, .edges = square, .start = {1, 2, 3, 0}}));

  // potential successors: n = 4 with 0 -> 2, 1 -> 2, 2 -> 3; any nonzero
  // value is a constraint
  rows.push_back(SuccessorsRow(
      "a join", {.n = 4,
                 .nonzero = {{{0, 2}, 1}, {{1, 2}, -1}, {{2, 3}, 5}},
                 .marks = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 3}}}));
  // the all-ones matrix forms no chain at all: nothing is written
  rows.push_back(
      SuccessorsRow("every column constrained", {.n = 6, .allOnes = true}));
  // no nodes, or a negative count: nothing is read or written
  rows.push_back(
      SuccessorsRow("no nodes, null matrices", {.n = 0, .nullArrays = true}));
  rows.push_back(SuccessorsRow("negative n", {.n = -3}));
  rows.push_back(SuccessorsRow("most negative n", {.n = kMin}));

  Row magic;
  magic.exportName = "GetMagicNumber";
  magic.name = "the fixed number";
  magic.input = "()";
  magic.returned = GRAPHOPT_MAGIC_NUMBER;
  magic.call = [](AnyFunction* function, int32_t*) {
    return reinterpret_cast<MagicExport*>(function)();
  };
  rows.push_back(std::move(magic));
  return rows;
}

const std::vector<Row>& Table() {
  static const std::vector<Row> rows = Rows();
  return rows;
}

const std::map<std::string, AnyFunction*>& LinkedExports() {
  static const std::map<std::string, AnyFunction*> exports = {
      {"HungarianMinimumWeightPerfectMatching",
       reinterpret_cast<AnyFunction*>(&HungarianMinimumWeightPerfectMatching)},
      {"HungarianMinimumWeightHamiltonianPath",
       reinterpret_cast<AnyFunction*>(&HungarianMinimumWeightHamiltonianPath)},
      {"IdentifyPotentialSuccessorsFromTopologicalConstraints",
       reinterpret_cast<AnyFunction*>(
           &IdentifyPotentialSuccessorsFromTopologicalConstraints)},
      {"GetMagicNumber", reinterpret_cast<AnyFunction*>(&GetMagicNumber)},
      {"ImproveHamiltonianPath",
       reinterpret_cast<AnyFunction*>(&ImproveHamiltonianPath)},
      {"MinimumCostAssignment",
       reinterpret_cast<AnyFunction*>(&MinimumCostAssignment)},
      {"MinimumCostSparseAssignment",
       reinterpret_cast<AnyFunction*>(&MinimumCostSparseAssignment)},
      {"MinimumCostAssignmentInt64",
       reinterpret_cast<AnyFunction*>(&MinimumCostAssignmentInt64)},
      {"MinimumCostSparseAssignmentInt64",
       reinterpret_cast<AnyFunction*>(&MinimumCostSparseAssignmentInt64)},
  };
  return exports;
}

const LoadedLibrary& Library() {
  static const LoadedLibrary library(GRAPHOPT_LIBRARY_PATH);
  return library;
}

// One way of reaching the exports: the export `name`, or null.
struct Route {
  const char* name;
  AnyFunction* (*find)(const std::string& name);
};

const Route kRoutes[] = {
    {"Linked",
     [](const std::string& name) -> AnyFunction* {
       const auto found = LinkedExports().find(name);
       return found == LinkedExports().end() ? nullptr : found->second;
     }},
    {"Loaded",
     [](const std::string& name) {
       return Library().Resolve<AnyFunction>(name.c_str());
     }},
};

void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

// What one call left: its value and the whole buffer, guards included.
struct Outcome {
  int32_t returned;
  std::vector<int32_t> buffer;
};

Outcome CallOnce(const Row& row, AnyFunction* function) {
  Outcome outcome{0, std::vector<int32_t>(row.room + 2 * kSideGuards, kGuard)};
  outcome.returned = row.call(function, outcome.buffer.data() + kSideGuards);
  return outcome;
}

class Boundary : public testing::TestWithParam<Route> {
 protected:
  void SetUp() override {
    if (std::string(GetParam().name) == "Loaded") {
      ASSERT_TRUE(Library().loaded())
          << GRAPHOPT_LIBRARY_PATH << ": " << Library().error();
    }
  }
};

TEST_P(Boundary, EveryCallWritesWhatTheContractSays) {
  for (const Row& row : Table()) {
    SCOPED_TRACE(row.exportName + ": " + row.name + "; " + row.input);
    AnyFunction* function = GetParam().find(row.exportName);
    ASSERT_NE(function, nullptr) << "no export " << row.exportName;
    const Outcome outcome = CallOnce(row, function);
    if (row.returned) {
      EXPECT_EQ(outcome.returned, *row.returned);
    }
    for (std::size_t k = 0; k < kSideGuards; ++k) {
      EXPECT_EQ(outcome.buffer[k], kGuard) << "written before the buffer";
      EXPECT_EQ(outcome.buffer[outcome.buffer.size() - 1 - k], kGuard)
          << "written past the buffer's " << row.room << " elements";
    }
    const std::vector<int32_t> written(
        outcome.buffer.begin() + kSideGuards,
        outcome.buffer.end() - static_cast<std::ptrdiff_t>(kSideGuards));
    EXPECT_EQ(written, row.written);
    // no state between calls: the same call again gives the same
    const Outcome again = CallOnce(row, function);
    EXPECT_EQ(again.returned, outcome.returned);
    EXPECT_EQ(again.buffer, outcome.buffer);
  }
}

INSTANTIATE_TEST_SUITE_P(Routes, Boundary, testing::ValuesIn(kRoutes),
                         [](const testing::TestParamInfo<Route>& test) {
                           return std::string(test.param.name);
                         });

// Every function the header declares has rows in the table, so a new export
// cannot go without its boundary contract.
TEST(BoundaryTable, CoversEveryDeclaredExport) {
  for (const char* name : kExportedNames) {
    EXPECT_TRUE(
        std::any_of(Table().begin(), Table().end(),
                    [name](const Row& row) { return row.exportName == name; }))
        << "no row calls " << name;
  }
}

// The host's view of the loaded file: every declared export resolves by
// name, and nothing else does.
TEST(LoadedByName, EveryDeclaredFunctionResolves) {
  ASSERT_TRUE(Library().loaded())
      << GRAPHOPT_LIBRARY_PATH << ": " << Library().error();
  for (const char* name : kExportedNames) {
    EXPECT_NE(Library().Resolve<AnyFunction>(name), nullptr)
        << "export not found by name: " << name;
  }
}

// names of the library's own routines, and decorated or miscased forms of
// the exports, must not resolve: the host sees the plain C names only
TEST(LoadedByName, NoOtherNameResolves) {
  ASSERT_TRUE(Library().loaded())
      << GRAPHOPT_LIBRARY_PATH << ": " << Library().error();
  for (const char* name :
       {"MinimumWeightPerfectMatching", "MinimumWeightHamiltonianPath",
        "IdentifyPotentialSuccessors", "ImprovePath", "BuildCostGraph",
        "BuildPrecedences", "SolveDenseAssignment", "SolveSparseAssignment",
        "_GetMagicNumber", "GetMagicNumber@0", "getmagicnumber",
        "GETMAGICNUMBER"}) {
    EXPECT_EQ(Library().Resolve<AnyFunction>(name), nullptr)
        << "unexpected name resolves: " << name;
  }
}

}  // namespace
