// SPDX-License-Identifier: MIT
// graphopt match FILE: minimum-weight perfect matching of an assignment
// problem, in the DIMACS assignment format or the plain edge-list format
// (HungarianMinimumWeightPerfectMatching), or as a dense cost matrix, which
// may be rectangular and hold decimal costs (MinimumCostAssignment).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "command.h"
#include "graphopt.h"
#include "json_writer.h"
#include "limits.h"
#include "link_costs.h"
#include "problem_reader.h"

namespace graphopt_cli {
namespace {

// An assignment problem as a graph, from a DIMACS file or an edge list,
// with the names under which the file knows its nodes.
struct GraphProblem {
  int32_t n = 0;
  std::vector<Edge> edges;  // left and right nodes numbered 0 .. n-1
  // Per left node, the number the file gives it; empty means i itself.
  std::vector<int64_t> leftName;
  // Per right node, the number the file gives it; empty means j itself.
  std::vector<int64_t> rightName;
  // Set when the two sides differ in size: there is no perfect matching.
  std::optional<std::string> unbalanced;
};

// A dense cost matrix: row i is left node i, column j right node j.
struct MatrixProblem {
  int32_t rows = 0;
  int32_t columns = 0;
  // rows x columns, row-major; +inf for a forbidden pair
  std::vector<double> costs;
  // every entry a 32-bit integer (or forbidden): the costs and the total are
  // printed as exact integers, else in their shortest round-trip form
  bool integer = true;
};

using AssignmentProblem = std::variant<GraphProblem, MatrixProblem>;

// DIMACS assignment format: `p asn NODES ARCS`, then one `n ID` line per left
// node, then one `a SRC DST COST` line per arc from a left to a right node.
// Nodes are numbered 1 .. NODES; the nodes without an `n` line are the right
// nodes. The reader stands on the `p` line.
GraphProblem ReadDimacsAssignment(ProblemReader& reader) {
  reader.ExpectTokenCount(4, "p asn NODES ARCS");
  if (reader.Token(1) != "asn") {
    reader.Fail("expected problem type 'asn', found '" +
                Shown(reader.Token(1)) + "'");
  }
  const int64_t problemLine = reader.LineNumber();
  const int64_t nodeCount = reader.Integer(2, 0, kInt32Max, "the node count");
  const int64_t arcCount = reader.Integer(3, 0, kInt32Max, "the arc count");

  // the left nodes' numbers with their lines, sorted once the arcs begin
  std::vector<std::pair<int64_t, int64_t>> leftNodes;
  bool arcsBegun = false;
  GraphProblem problem;
  // 0-based index of a right node: its number less one, less the left nodes
  // numbered below it
  auto leftIndex = [&problem](int64_t id) -> int64_t {
    const auto it =
        std::lower_bound(problem.leftName.begin(), problem.leftName.end(), id);
    return it != problem.leftName.end() && *it == id
               ? it - problem.leftName.begin()
               : -1;
  };
  auto beginArcs = [&]() {
    if (arcsBegun) return;
    arcsBegun = true;
    std::sort(leftNodes.begin(), leftNodes.end());
    for (std::size_t k = 1; k < leftNodes.size(); ++k) {
      if (leftNodes[k].first == leftNodes[k - 1].first) {
        reader.FailAt(std::max(leftNodes[k].second, leftNodes[k - 1].second),
                      "node " + std::to_string(leftNodes[k].first) +
                          " is listed twice as a left node");
      }
    }
    problem.leftName.reserve(leftNodes.size());
    for (const auto& node : leftNodes) problem.leftName.push_back(node.first);
  };

  while (reader.NextLine()) {
    const std::string_view kind = reader.Token(0);
    if (kind == "n") {
      if (arcsBegun) reader.Fail("node line after the first arc line");
      reader.ExpectTokenCount(2, "n ID");
      leftNodes.emplace_back(reader.Integer(1, 1, nodeCount, "the node"),
                             reader.LineNumber());
    } else if (kind == "a") {
      beginArcs();
      reader.ExpectTokenCount(4, "a SRC DST COST");
      if (static_cast<int64_t>(problem.edges.size()) >= arcCount) {
        reader.Fail("more arcs than the " + std::to_string(arcCount) +
                    " of the problem line");
      }
      const int64_t source = reader.Integer(1, 1, nodeCount, "the arc source");
      const int64_t target = reader.Integer(2, 1, nodeCount, "the arc target");
      const int64_t cost = reader.Integer(3, kInt32Min, kInt32Max, "the cost");
      const int64_t left = leftIndex(source);
      if (left < 0) {
        reader.Fail("the arc source " + std::to_string(source) +
                    " is not a left node (no 'n " + std::to_string(source) +
                    "' line)");
      }
      if (leftIndex(target) >= 0) {
        reader.Fail("the arc target " + std::to_string(target) +
                    " is a left node");
      }
      const auto below = std::lower_bound(problem.leftName.begin(),
                                          problem.leftName.end(), target);
      const int64_t right = target - 1 - (below - problem.leftName.begin());
      problem.edges.push_back(Edge{static_cast<int32_t>(left),
                                   static_cast<int32_t>(right),
                                   static_cast<int32_t>(cost)});
    } else if (kind == "p") {
      reader.Fail("a second problem line");
    } else {
      reader.Fail("expected a line 'n ID' or 'a SRC DST COST', found '" +
                  Shown(kind) + "'");
    }
  }
  beginArcs();
  if (static_cast<int64_t>(problem.edges.size()) != arcCount) {
    reader.FailAt(problemLine, "the problem line announces " +
                                   std::to_string(arcCount) +
                                   " arcs, the file has " +
                                   std::to_string(problem.edges.size()));
  }

  const int64_t leftCount = static_cast<int64_t>(problem.leftName.size());
  const int64_t rightCount = nodeCount - leftCount;
  if (leftCount != rightCount) {
    problem.unbalanced = std::to_string(leftCount) + " left and " +
                         std::to_string(rightCount) + " right nodes";
    return problem;
  }
  problem.n = static_cast<int32_t>(leftCount);
  problem.rightName.reserve(static_cast<std::size_t>(rightCount));
  std::size_t nextLeft = 0;
  for (int64_t id = 1; id <= nodeCount; ++id) {
    if (nextLeft < problem.leftName.size() &&
        problem.leftName[nextLeft] == id) {
      ++nextLeft;
    } else {
      problem.rightName.push_back(id);
    }
  }
  return problem;
}

// A dense cost matrix: a line `ROWS COLS`, then ROWS lines of COLS entries
// each, an entry a number or `-` for a forbidden pair. The reader stands on
// the `ROWS COLS` line. The matrix grows with what the file holds.
MatrixProblem ReadCostMatrix(ProblemReader& reader) {
  MatrixProblem problem;
  problem.rows =
      static_cast<int32_t>(reader.Integer(0, 0, kInt32Max, "the row count"));
  problem.columns =
      static_cast<int32_t>(reader.Integer(1, 0, kInt32Max, "the column count"));
  const int64_t shapeLine = reader.LineNumber();
  int64_t row = 0;
  while (reader.NextLine()) {
    if (row == problem.rows) {
      reader.Fail("more than the " + std::to_string(problem.rows) +
                  " rows of the matrix");
    }
    if (static_cast<int64_t>(reader.TokenCount()) != problem.columns) {
      reader.Fail("expected " + std::to_string(problem.columns) +
                  " entries (a cost or -) in row " + std::to_string(row) +
                  ", found " + std::to_string(reader.TokenCount()));
    }
    for (std::size_t k = 0; k < reader.TokenCount(); ++k) {
      const std::string_view token = reader.Token(k);
      if (token == "-") {
        problem.costs.push_back(std::numeric_limits<double>::infinity());
        continue;
      }
      const char* first = token.data();
      const char* last = token.data() + token.size();
      if (token.size() > 1 && token.front() == '+') ++first;
      int64_t integer = 0;
      const auto [integerEnd, integerError] =
          std::from_chars(first, last, integer);
      if (integerError == std::errc() && integerEnd == last &&
          integer >= kInt32Min && integer <= kInt32Max) {
        problem.costs.push_back(static_cast<double>(integer));
        continue;
      }
      double decimal = 0;
      const auto [end, error] = std::from_chars(first, last, decimal);
      if (error != std::errc() || end != last || !std::isfinite(decimal)) {
        reader.Fail("the cost must be a finite number or -, found '" +
                    Shown(token) + "'");
      }
      problem.costs.push_back(decimal);
      problem.integer = false;
    }
    ++row;
  }
  // rows of no entries are blank lines, which the reader skips: a matrix of
  // no columns is its shape line alone
  if (row != problem.rows && !(problem.columns == 0 && row == 0)) {
    reader.FailAt(shapeLine, "expected " + std::to_string(problem.rows) +
                                 " rows of " + std::to_string(problem.columns) +
                                 " entries, the input has " +
                                 std::to_string(row));
  }
  return problem;
}

AssignmentProblem ReadAssignment(std::string_view path) {
  ProblemReader reader(path);
  reader.FirstLine();
  switch (SniffForm(reader)) {
    case ProblemForm::kDimacs:
      return ReadDimacsAssignment(reader);
    case ProblemForm::kKeyword:
      reader.Fail(
          "expected 'p asn NODES ARCS' (DIMACS), 'N' (an edge list) or "
          "'ROWS COLS' (a cost matrix), found '" +
          Shown(reader.Token(0)) + "'");
    case ProblemForm::kNumbers:
      break;
  }
  if (reader.TokenCount() == 2) return ReadCostMatrix(reader);
  if (reader.TokenCount() != 1) {
    reader.Fail(
        "expected 'N' (an edge list) or 'ROWS COLS' (a cost matrix), "
        "found " +
        std::to_string(reader.TokenCount()) + " fields");
  }
  EdgeListProblem edgeList = ReadEdgeList(reader);
  GraphProblem problem;
  problem.n = edgeList.n;
  problem.edges = std::move(edgeList.edges);
  return problem;
}

// One pair of the matching as the file names it, with its cost.
struct Pair {
  int64_t left = 0;
  int64_t right = 0;
  double cost = 0;  // an int32 cost of an integer problem is exact in double
};

// What `match` found: the pairs, in ascending order of the left node, or
// the message that says why there are none.
struct Matching {
  std::optional<std::vector<Pair>> pairs;
  std::string failure;
  bool integer = true;  // the costs are integers: print them exactly
};

// The right node of every left node of a least-cost (most costly with
// `maximize`) perfect matching over `problem`'s edges, or nothing. A
// minimum is HungarianMinimumWeightPerfectMatching's, whose output the
// tool keeps; a maximum is the sparse assignment's with maximize set.
std::optional<std::vector<int32_t>> MatchGraph(const GraphProblem& problem,
                                               bool maximize) {
  if (problem.edges.size() > static_cast<std::size_t>(kInt32Max)) {
    throw InputError("the problem has more than 2147483647 edges");
  }
  const std::size_t n = static_cast<std::size_t>(problem.n);
  // every left node needs an edge of its own: fewer edges than nodes leave
  // no perfect matching, and a huge node count costs no memory for it
  if (problem.edges.size() < n) return std::nullopt;
  std::vector<int32_t> columnOfRow(n);
  if (!maximize) {
    if (n > 0 && HungarianMinimumWeightPerfectMatching(
                     problem.n, static_cast<int32_t>(problem.edges.size()),
                     problem.edges.data(), columnOfRow.data()) == 0) {
      return std::nullopt;
    }
    return columnOfRow;
  }
  // the edges as rows of a sparse matrix: counted, then placed
  std::vector<int32_t> rowStarts(n + 1, 0);
  for (const Edge& edge : problem.edges) ++rowStarts[edge.leftNode + 1];
  for (std::size_t i = 0; i < n; ++i) rowStarts[i + 1] += rowStarts[i];
  std::vector<int32_t> next(rowStarts.begin(), rowStarts.end() - 1);
  std::vector<int32_t> columns(problem.edges.size());
  std::vector<int64_t> costs(problem.edges.size());
  for (const Edge& edge : problem.edges) {
    const int32_t slot = next[edge.leftNode]++;
    columns[slot] = edge.rightNode;
    costs[slot] = edge.cost;
  }
  std::vector<int32_t> rowOfColumn(n);
  const int32_t code = MinimumCostSparseAssignmentInt64(
      problem.n, problem.n, rowStarts.data(), columns.data(), costs.data(), 1,
      columnOfRow.data(), rowOfColumn.data());
  if (code == GRAPHOPT_ASSIGNMENT_OUT_OF_MEMORY) throw std::bad_alloc();
  if (code != GRAPHOPT_ASSIGNMENT_SOLVED) return std::nullopt;
  return columnOfRow;
}

Matching SolveGraph(const GraphProblem& problem, bool maximize) {
  Matching result;
  result.failure = "no perfect matching";
  if (problem.unbalanced) {
    result.failure += ": " + *problem.unbalanced;
    return result;
  }
  const std::optional<std::vector<int32_t>> match =
      MatchGraph(problem, maximize);
  if (!match) return result;
  const std::vector<int64_t> cost =
      LinkCosts(problem.edges, *match, LinkKind::kPair, maximize);
  result.pairs.emplace();
  for (std::size_t i = 0; i < match->size(); ++i) {
    const int32_t right = (*match)[i];
    Pair pair;
    pair.left = problem.leftName.empty() ? static_cast<int64_t>(i)
                                         : problem.leftName[i];
    pair.right = problem.rightName.empty() ? right : problem.rightName[right];
    pair.cost = static_cast<double>(cost[i]);
    result.pairs->push_back(pair);
  }
  return result;
}

Matching SolveMatrix(MatrixProblem& problem, bool maximize) {
  Matching result;
  result.integer = problem.integer;
  const int32_t rows = problem.rows;
  const int32_t columns = problem.columns;
  result.failure = rows == columns
                       ? std::string("no perfect matching")
                       : "no matching covers all " +
                             std::to_string(std::min(rows, columns)) +
                             (rows < columns ? " rows" : " columns");
  if (maximize) {
    // a forbidden pair is -inf when the greatest total is sought
    for (double& cost : problem.costs) {
      if (std::isinf(cost)) cost = -cost;
    }
  }
  if (rows == 0 || columns == 0) {
    // the empty matching: nothing to allocate for the longer side
    result.pairs.emplace();
    return result;
  }
  std::vector<int32_t> columnOfRow(static_cast<std::size_t>(rows));
  std::vector<int32_t> rowOfColumn(static_cast<std::size_t>(columns));
  const int32_t code = MinimumCostAssignment(
      rows, columns, problem.costs.data(), maximize ? 1 : 0, columnOfRow.data(),
      rowOfColumn.data());
  if (code == GRAPHOPT_ASSIGNMENT_OUT_OF_MEMORY) throw std::bad_alloc();
  if (code != GRAPHOPT_ASSIGNMENT_SOLVED) return result;
  result.pairs.emplace();
  for (int32_t row = 0; row < rows; ++row) {
    const int32_t column = columnOfRow[static_cast<std::size_t>(row)];
    if (column < 0) continue;
    result.pairs->push_back(
        Pair{row, column,
             problem.costs[static_cast<std::size_t>(row) * columns + column]});
  }
  return result;
}

// Writes the pairs (or a "no solution" answer) in the chosen format.
int WriteMatching(const Invocation& invocation, Output& out,
                  const Matching& matching) {
  if (!matching.pairs) {
    return WriteNoSolution(invocation, out, matching.failure);
  }
  // An integer total is summed in 64 bits: at most 2^31 pairs of at most
  // 2^31 in magnitude fit in 63 bits. A decimal one in double, in the
  // order of the pairs.
  int64_t integerTotal = 0;
  double decimalTotal = 0;
  for (const Pair& pair : *matching.pairs) {
    if (matching.integer) {
      integerTotal += static_cast<int64_t>(pair.cost);
    } else {
      decimalTotal += pair.cost;
    }
  }
  const auto costText = [&matching](double cost) {
    return matching.integer ? std::to_string(static_cast<int64_t>(cost))
                            : ShortestText(cost);
  };
  const std::string total = matching.integer ? std::to_string(integerTotal)
                                             : ShortestText(decimalTotal);
  switch (invocation.format) {
    case OutputFormat::kText:
      for (const Pair& pair : *matching.pairs) {
        out << pair.left << ' ' << pair.right << ' ' << costText(pair.cost)
            << '\n';
      }
      out << "total cost " << total << '\n';
      break;
    case OutputFormat::kCsv:
      out << "left,right,cost\n";
      for (const Pair& pair : *matching.pairs) {
        out << pair.left << ',' << pair.right << ',' << costText(pair.cost)
            << '\n';
      }
      break;
    case OutputFormat::kJson: {
      JsonWriter json(out);
      json.BeginObject();
      json.Key("status");
      json.String("solved");
      json.Key("pairs");
      json.BeginArray();
      for (const Pair& pair : *matching.pairs) {
        json.BeginObject();
        json.Key("left");
        json.Integer(pair.left);
        json.Key("right");
        json.Integer(pair.right);
        json.Key("cost");
        if (matching.integer) {
          json.Integer(static_cast<int64_t>(pair.cost));
        } else {
          json.Number(pair.cost);
        }
        json.EndObject();
      }
      json.EndArray();
      json.Key("total_cost");
      if (matching.integer) {
        json.Integer(integerTotal);
      } else {
        json.Number(decimalTotal);
      }
      json.EndObject();
      break;
    }
  }
  return kExitSuccess;
}

int RunPerfectMatching(const Invocation& invocation, Output& out) {
  AssignmentProblem problem = ReadAssignment(invocation.file);
  invocation.clock->EndPhase();
  const bool maximize = invocation.Has("--maximize");
  const Matching matching =
      std::holds_alternative<GraphProblem>(problem)
          ? SolveGraph(std::get<GraphProblem>(problem), maximize)
          : SolveMatrix(std::get<MatrixProblem>(problem), maximize);
  invocation.clock->EndPhase();
  return WriteMatching(invocation, out, matching);
}

constexpr Option kPerfectMatchingOptions[] = {{"--maximize"}};

}  // namespace

extern const Command kPerfectMatchingCommand = {
    "match",
    "minimum-weight perfect matching of an assignment problem",
    R"(usage: graphopt match [OPTIONS] FILE

Finds a one-to-one assignment of the left nodes to the right nodes of FILE
with the least total cost. FILE is - for standard input. The format is told
by the first line that is not a comment:

DIMACS assignment format (first line 'p'):
  p asn NODES ARCS     nodes are numbered 1 .. NODES
  n ID                 one line per left node; the other nodes are right nodes
  a SRC DST COST       an arc from left node SRC to right node DST

Edge list (first line one number):
  N                    N left and N right nodes, each numbered 0 .. N-1
  LEFT RIGHT COST      one line per edge

  Costs are 32-bit signed integers; of repeated pairs the cheapest counts
  (the dearest with --maximize). Solved by
  HungarianMinimumWeightPerfectMatching (include/graphopt.h).

Cost matrix (first line two numbers):
  ROWS COLS            rows are left nodes 0 .. ROWS-1, columns right nodes
                       0 .. COLS-1
  COST COST ...        ROWS lines of COLS entries; - forbids the pair
  An entry is a 32-bit integer or any finite decimal number (0.25, 1e-9).
  The matrix may be rectangular: then every node of the shorter side is
  matched, and nodes of the longer side are left over. Solved by
  MinimumCostAssignment (include/graphopt.h), exactly in double precision.

A problem without nodes is solved by the empty matching (total cost 0).
Lines whose first field is 'c' or starts with '#' are comments.

Options:
  --maximize           the greatest total instead of the least
  --format text|json|csv
                       text (the default): one line 'LEFT RIGHT COST' per
                       matched pair, in ascending order of LEFT, nodes named
                       as in FILE, then 'total cost TOTAL'; integer costs and
                       totals are exact (64-bit), decimal ones are written in
                       the shortest form that reads back as the same double;
                       json: {"status": "solved", "pairs": [{"left": ..,
                       "right": .., "cost": ..}, ...], "total_cost": ..};
                       csv: the header 'left,right,cost' and one line per pair
  --timing             print the read, solve and write times on standard error
An option's value follows it after a space or '=' (--format json,
--format=json).

Without a solution, text and json say so on standard output, csv on standard
error.

Exit codes: 0 matched; 1 no perfect matching exists; 2 malformed input (one
line 'FILE:LINE: message' on standard error) or bad usage; 3 out of memory;
4 standard output could not be written (a message on standard error).
)",
    kPerfectMatchingOptions,
    RunPerfectMatching,
};

}  // namespace graphopt_cli
