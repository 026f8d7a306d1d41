// SPDX-License-Identifier: MIT
// graphopt match FILE: minimum-weight perfect matching of an assignment
// problem, in the DIMACS assignment format, the plain edge-list format or as
// a dense cost matrix, which may be rectangular.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "command.h"
#include "graphopt.h"
#include "problem_reader.h"

namespace graphopt_cli {
namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// An assignment problem ready for the library, with the names under which
// the file knows its nodes.
struct AssignmentProblem {
  int32_t n = 0;
  std::vector<Edge> edges;  // left and right nodes numbered 0 .. n-1
  // Per left node, the number the file gives it; empty means i itself.
  std::vector<int64_t> leftName;
  // Per right node, the number the file gives it; empty means j itself.
  std::vector<int64_t> rightName;
  // Set when the two sides differ in size: there is no perfect matching.
  std::optional<std::string> unbalanced;
  // Set for a cost matrix: its shape. The edges join row i (left node i) to
  // column j (right node j); rows and columns may differ in number.
  std::optional<std::pair<int64_t, int64_t>> shape;
};

// DIMACS assignment format: `p asn NODES ARCS`, then one `n ID` line per left
// node, then one `a SRC DST COST` line per arc from a left to a right node.
// Nodes are numbered 1 .. NODES; the nodes without an `n` line are the right
// nodes. The reader stands on the `p` line.
AssignmentProblem ReadDimacsAssignment(ProblemReader& reader) {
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
  AssignmentProblem problem;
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
// each, an entry a 32-bit cost or `-` for a forbidden pair. The reader
// stands on the `ROWS COLS` line. The matrix grows with what the file holds.
AssignmentProblem ReadCostMatrix(ProblemReader& reader) {
  const int64_t rows = reader.Integer(0, 0, kInt32Max, "the row count");
  const int64_t columns = reader.Integer(1, 0, kInt32Max, "the column count");
  const int64_t shapeLine = reader.LineNumber();
  AssignmentProblem problem;
  problem.shape = {rows, columns};
  int64_t row = 0;
  while (reader.NextLine()) {
    if (row == rows) {
      reader.Fail("more than the " + std::to_string(rows) +
                  " rows of the matrix");
    }
    if (static_cast<int64_t>(reader.TokenCount()) != columns) {
      reader.Fail("expected " + std::to_string(columns) +
                  " entries (a cost or -) in row " + std::to_string(row) +
                  ", found " + std::to_string(reader.TokenCount()));
    }
    for (std::size_t k = 0; k < reader.TokenCount(); ++k) {
      if (reader.Token(k) == "-") continue;
      const int64_t cost = reader.Integer(k, kInt32Min, kInt32Max, "the cost");
      problem.edges.push_back(Edge{static_cast<int32_t>(row),
                                   static_cast<int32_t>(k),
                                   static_cast<int32_t>(cost)});
    }
    ++row;
  }
  if (row != rows) {
    reader.FailAt(shapeLine, "expected " + std::to_string(rows) + " rows of " +
                                 std::to_string(columns) +
                                 " entries, the input has " +
                                 std::to_string(row));
  }
  return problem;
}

AssignmentProblem ReadAssignment(std::string_view path) {
  ProblemReader reader(path);
  reader.FirstLine();
  const std::string_view first = reader.Token(0);
  if (first == "p") return ReadDimacsAssignment(reader);
  const char c = first.front();
  if (!(c == '+' || c == '-' || (c >= '0' && c <= '9'))) {
    reader.Fail(
        "expected 'p asn NODES ARCS' or the node count of an edge "
        "list, found '" +
        Shown(first) + "'");
  }
  if (reader.TokenCount() == 2) return ReadCostMatrix(reader);
  if (reader.TokenCount() != 1) {
    reader.Fail(
        "expected 'N' (an edge list) or 'ROWS COLS' (a cost matrix), "
        "found " +
        std::to_string(reader.TokenCount()) + " fields");
  }
  EdgeListProblem edgeList = ReadEdgeList(reader);
  AssignmentProblem problem;
  problem.n = edgeList.n;
  problem.edges = std::move(edgeList.edges);
  return problem;
}

// Maximising a total is minimising its negation. Every perfect matching has
// the same number of edges, so the negated costs may be shifted by one
// constant: cost -> INT32_MIN + (largest - cost) maps [smallest, largest]
// onto [INT32_MIN, INT32_MIN + (largest - smallest)], which int32 holds since
// the spread of int32 values is at most 2^32 - 1.
void NegateForMaximum(std::vector<Edge>& edges) {
  int64_t largest = kInt32Min;
  for (const Edge& edge : edges)
    largest = std::max<int64_t>(largest, edge.cost);
  for (Edge& edge : edges) {
    edge.cost = static_cast<int32_t>(kInt32Min + (largest - edge.cost));
  }
}

// The right node matched to every left node of a perfect matching of least
// cost over `edges`, or nothing when there is none.
std::optional<std::vector<int32_t>> MatchSquare(
    int64_t n, const std::vector<Edge>& edges) {
  if (edges.size() > static_cast<std::size_t>(kInt32Max)) {
    throw InputError("the problem has more than 2147483647 edges");
  }
  // every left node needs an edge of its own: fewer edges than nodes leave
  // no perfect matching, and a huge node count costs no memory for it
  if (edges.size() < static_cast<std::size_t>(n)) return std::nullopt;
  std::vector<int32_t> result(static_cast<std::size_t>(n));
  if (HungarianMinimumWeightPerfectMatching(static_cast<int32_t>(n),
                                            static_cast<int32_t>(edges.size()),
                                            edges.data(), result.data()) == 0) {
    return std::nullopt;
  }
  return result;
}

// A matching of all `small` nodes of the short side into the `large` nodes
// of the long side (edges from short to long), of least cost, through one
// perfect matching of a square graph; nothing when there is none.
//
// A least-cost matching of the short side never needs an edge that is not
// among the `small` cheapest of its short node: were one used, one of those
// cheapest edges would lead to a long node that no other short node uses,
// and the swap costs no more. So each short node keeps its `small` cheapest
// edges, the long nodes no kept edge reaches are dropped, and the graph is
// squared, whichever needs fewer edges: by dummy short nodes joined to every
// kept long node at cost 0, or by a mirror copy (every long node's copy
// joined to the copy of each short node at the cost of their edge, and to
// its own long node at cost 0). Every perfect matching of the squared graph
// uses the same number of real edges, and the real edges of a least-cost
// one form a least-cost matching of the short side.
std::optional<std::vector<int32_t>> MatchShortSide(int64_t small,
                                                   std::vector<Edge> edges) {
  // each short node's edges, cheapest first; ties by the long node
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
    if (a.leftNode != b.leftNode) return a.leftNode < b.leftNode;
    if (a.cost != b.cost) return a.cost < b.cost;
    return a.rightNode < b.rightNode;
  });
  std::vector<Edge> kept;
  std::vector<int32_t> longNodes;
  std::size_t k = 0;
  for (int64_t node = 0; node < small; ++node) {
    const std::size_t first = k;
    while (k < edges.size() && edges[k].leftNode == node) {
      if (static_cast<int64_t>(k - first) < small) {
        kept.push_back(edges[k]);
        longNodes.push_back(edges[k].rightNode);
      }
      ++k;
    }
    if (k == first) return std::nullopt;  // a short node without any edge
  }
  edges.clear();
  edges.shrink_to_fit();
  std::sort(longNodes.begin(), longNodes.end());
  longNodes.erase(std::unique(longNodes.begin(), longNodes.end()),
                  longNodes.end());
  const int64_t used = static_cast<int64_t>(longNodes.size());
  if (used < small) return std::nullopt;
  for (Edge& edge : kept) {
    edge.rightNode = static_cast<int32_t>(
        std::lower_bound(longNodes.begin(), longNodes.end(), edge.rightNode) -
        longNodes.begin());
  }

  // both ways of squaring in 64 bits: used <= small^2 < 2^62
  const int64_t realEdges = static_cast<int64_t>(kept.size());
  const int64_t dummyEdges = realEdges + (used - small) * used;
  const int64_t mirrorEdges = 2 * realEdges + used;
  if (std::min(dummyEdges, mirrorEdges) > kInt32Max) {
    throw InputError("the problem has more than 2147483647 edges");
  }
  std::vector<Edge> square;
  int64_t n = 0;
  if (dummyEdges <= mirrorEdges) {
    n = used;
    square.reserve(static_cast<std::size_t>(dummyEdges));
    square = kept;
    for (int64_t dummy = small; dummy < used; ++dummy) {
      for (int64_t node = 0; node < used; ++node) {
        square.push_back(
            Edge{static_cast<int32_t>(dummy), static_cast<int32_t>(node), 0});
      }
    }
  } else {
    // left: the short nodes, then the copies of the long nodes; right: the
    // long nodes, then the copies of the short nodes
    n = small + used;
    square.reserve(static_cast<std::size_t>(mirrorEdges));
    square = kept;
    for (const Edge& edge : kept) {
      square.push_back(Edge{static_cast<int32_t>(small + edge.rightNode),
                            static_cast<int32_t>(used + edge.leftNode),
                            edge.cost});
    }
    for (int64_t node = 0; node < used; ++node) {
      square.push_back(Edge{static_cast<int32_t>(small + node),
                            static_cast<int32_t>(node), 0});
    }
  }
  std::optional<std::vector<int32_t>> result = MatchSquare(n, square);
  if (!result) return std::nullopt;
  result->resize(static_cast<std::size_t>(small));
  for (int32_t& node : *result) node = longNodes[node];
  return result;
}

// One pair of the matching as the file names it.
struct Pair {
  int64_t left = 0;
  int64_t right = 0;
  int32_t cost = 0;
};

// Writes the pairs (or a "no solution" answer) in the chosen format.
int WritePerfectMatching(const Invocation& invocation, std::ostream& out,
                         const std::optional<std::vector<Pair>>& pairs,
                         const std::string& failure) {
  const OutputFormat format = invocation.format;
  if (!pairs) return WriteNoSolution(invocation, out, failure);
  // at most 2^31 pairs of at most 2^31 in magnitude: the total fits in 63 bits
  int64_t totalCost = 0;
  std::string text;
  if (format == OutputFormat::kJson)
    text = "{\"status\": \"solved\", \"pairs\": [";
  if (format == OutputFormat::kCsv) text = "left,right,cost\n";
  bool firstPair = true;
  for (const Pair& pair : *pairs) {
    const std::string left = std::to_string(pair.left);
    const std::string right = std::to_string(pair.right);
    const std::string cost = std::to_string(pair.cost);
    if (format == OutputFormat::kText) {
      text += left + ' ' + right + ' ' + cost + '\n';
    } else if (format == OutputFormat::kCsv) {
      text += left + ',' + right + ',' + cost + '\n';
    } else {
      text += firstPair ? "" : ", ";
      text += "{\"left\": " + left + ", \"right\": " + right +
              ", \"cost\": " + cost + "}";
    }
    firstPair = false;
    totalCost += pair.cost;
  }
  if (format == OutputFormat::kText) {
    text += "total cost " + std::to_string(totalCost) + '\n';
  } else if (format == OutputFormat::kJson) {
    text += "], \"total_cost\": " + std::to_string(totalCost) + "}\n";
  }
  out << text;
  return kExitSuccess;
}

int RunPerfectMatching(const Invocation& invocation, std::ostream& out) {
  const AssignmentProblem problem = ReadAssignment(invocation.file);
  invocation.clock->EndPhase();
  const bool maximize = invocation.Has("--maximize");
  if (problem.unbalanced) {
    invocation.clock->EndPhase();
    return WritePerfectMatching(invocation, out, std::nullopt,
                                "no perfect matching: " + *problem.unbalanced);
  }

  // match[i]: the right node of left node i, or -1 for a row left over
  std::optional<std::vector<int32_t>> match;
  std::string failure = "no perfect matching";
  const auto [rows, columns] =
      problem.shape.value_or(std::pair<int64_t, int64_t>(problem.n, problem.n));
  if (problem.shape && std::min(rows, columns) == 0) {
    // a matrix without rows or columns: the empty matching covers the short
    // side
    match = std::vector<int32_t>(0);
  } else if (rows != columns) {
    const bool wide = rows < columns;
    const int64_t small = std::min(rows, columns);
    failure = "no matching covers all " + std::to_string(small) +
              (wide ? " rows" : " columns");
    std::vector<Edge> edges = problem.edges;
    if (maximize) NegateForMaximum(edges);
    if (!wide) {
      for (Edge& edge : edges) std::swap(edge.leftNode, edge.rightNode);
    }
    const std::optional<std::vector<int32_t>> shortSide =
        MatchShortSide(small, std::move(edges));
    if (shortSide && wide) {
      match = *shortSide;
    } else if (shortSide) {
      match = std::vector<int32_t>(static_cast<std::size_t>(rows), -1);
      for (std::size_t column = 0; column < shortSide->size(); ++column) {
        (*match)[(*shortSide)[column]] = static_cast<int32_t>(column);
      }
    }
  } else if (maximize) {
    std::vector<Edge> edges = problem.edges;
    NegateForMaximum(edges);
    match = MatchSquare(rows, edges);
  } else {
    match = MatchSquare(rows, problem.edges);
  }
  invocation.clock->EndPhase();
  if (!match)
    return WritePerfectMatching(invocation, out, std::nullopt, failure);

  // the cost of a pair is that of its cheapest edge (its dearest when
  // maximising)
  constexpr int64_t kNone = std::numeric_limits<int64_t>::min();
  std::vector<int64_t> pairCost(match->size(), kNone);
  for (const Edge& edge : problem.edges) {
    if ((*match)[edge.leftNode] != edge.rightNode) continue;
    int64_t& cost = pairCost[edge.leftNode];
    if (cost == kNone || (maximize ? edge.cost > cost : edge.cost < cost)) {
      cost = edge.cost;
    }
  }
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < match->size(); ++i) {
    const int32_t right = (*match)[i];
    if (right < 0) continue;
    Pair pair;
    pair.left = problem.leftName.empty() ? static_cast<int64_t>(i)
                                         : problem.leftName[i];
    pair.right = problem.rightName.empty() ? right : problem.rightName[right];
    pair.cost = static_cast<int32_t>(pairCost[i]);
    pairs.push_back(pair);
  }
  return WritePerfectMatching(invocation, out, pairs, failure);
}

constexpr std::string_view kPerfectMatchingFlags[] = {"--maximize"};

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

Cost matrix (first line two numbers):
  ROWS COLS            rows are left nodes 0 .. ROWS-1, columns right nodes
                       0 .. COLS-1
  COST COST ...        ROWS lines of COLS entries; - forbids the pair
  The matrix may be rectangular: then every node of the shorter side is
  matched, and nodes of the longer side are left over.

Costs are 32-bit signed integers; of repeated pairs the cheapest counts.
Lines whose first field is 'c' or starts with '#' are comments.

Options:
  --maximize           the greatest total instead of the least (of repeated
                       pairs, the dearest counts)
  --format text|json|csv
                       text (the default): one line 'LEFT RIGHT COST' per
                       matched pair, in ascending order of LEFT, nodes named
                       as in FILE, then 'total cost TOTAL' (exact, 64-bit);
                       json: {"status": "solved", "pairs": [{"left": ..,
                       "right": .., "cost": ..}, ...], "total_cost": ..};
                       csv: the header 'left,right,cost' and one line per pair
  --timing             print the read, solve and write times on standard error

Without a solution, text and json say so on standard output, csv on standard
error.

Exit codes: 0 matched; 1 no perfect matching exists; 2 malformed input (one
line 'FILE:LINE: message' on standard error) or bad usage; 3 out of memory.
)",
    kPerfectMatchingFlags,
    RunPerfectMatching,
};

}  // namespace graphopt_cli
