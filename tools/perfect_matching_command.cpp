// graphopt match FILE: minimum-weight perfect matching of an assignment
// problem, in the DIMACS assignment format or the plain edge-list format.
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
};

// DIMACS assignment format: `p asn NODES ARCS`, then one `n ID` line per left
// node, then one `a SRC DST COST` line per arc from a left to a right node.
// Nodes are numbered 1 .. NODES; the nodes without an `n` line are the right
// nodes. The reader stands on the `p` line.
AssignmentProblem ReadDimacsAssignment(ProblemReader& reader) {
  reader.ExpectTokenCount(4, "p asn NODES ARCS");
  if (reader.Token(1) != "asn") {
    reader.Fail("expected problem type 'asn', found '" +
                std::string(reader.Token(1)) + "'");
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
                  std::string(kind) + "'");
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

AssignmentProblem ReadAssignment(std::string_view path) {
  ProblemReader reader(path);
  if (!reader.NextLine()) reader.FailAt(0, "no problem in the input");
  const std::string_view first = reader.Token(0);
  if (first == "p") return ReadDimacsAssignment(reader);
  const char c = first.front();
  if (!(c == '+' || c == '-' || (c >= '0' && c <= '9'))) {
    reader.Fail(
        "expected 'p asn NODES ARCS' or the node count of an edge "
        "list, found '" +
        std::string(first) + "'");
  }
  EdgeListProblem edgeList = ReadEdgeList(reader);
  AssignmentProblem problem;
  problem.n = edgeList.n;
  problem.edges = std::move(edgeList.edges);
  return problem;
}

int RunMatch(std::span<const std::string_view> arguments, std::ostream& out) {
  if (arguments.size() != 1) {
    throw UsageError("expected one FILE (or - for standard input)");
  }
  const AssignmentProblem problem = ReadAssignment(arguments[0]);
  if (problem.unbalanced) {
    out << "no perfect matching: " << *problem.unbalanced << "\n";
    return kExitNoSolution;
  }

  // every left node needs an edge of its own: fewer edges than nodes leave
  // no perfect matching, and a huge node count costs no memory for it
  if (problem.edges.size() < static_cast<std::size_t>(problem.n)) {
    out << "no perfect matching\n";
    return kExitNoSolution;
  }
  std::vector<int32_t> result(static_cast<std::size_t>(problem.n));
  if (HungarianMinimumWeightPerfectMatching(
          problem.n, static_cast<int32_t>(problem.edges.size()),
          problem.edges.data(), result.data()) == 0) {
    out << "no perfect matching\n";
    return kExitNoSolution;
  }

  // the cost of a pair is that of its cheapest edge
  std::vector<int32_t> pairCost(result.size(), INT32_MAX);
  for (const Edge& edge : problem.edges) {
    if (result[edge.leftNode] == edge.rightNode) {
      pairCost[edge.leftNode] = std::min(pairCost[edge.leftNode], edge.cost);
    }
  }
  // at most 2^31 pairs of at most 2^31 in magnitude: the total fits in 63 bits
  int64_t totalCost = 0;
  std::string text;
  for (std::size_t i = 0; i < result.size(); ++i) {
    const int64_t left = problem.leftName.empty() ? static_cast<int64_t>(i)
                                                  : problem.leftName[i];
    const int64_t right =
        problem.rightName.empty() ? result[i] : problem.rightName[result[i]];
    text += std::to_string(left) + ' ' + std::to_string(right) + ' ' +
            std::to_string(pairCost[i]) + '\n';
    totalCost += pairCost[i];
  }
  text += "total cost " + std::to_string(totalCost) + '\n';
  out << text;
  return kExitSuccess;
}

}  // namespace

extern const Command kMatchCommand = {
    "match",
    "minimum-weight perfect matching of an assignment problem",
    R"(usage: graphopt match FILE

Finds a one-to-one assignment of the left nodes to the right nodes of FILE
with the least total cost. FILE is - for standard input. The format is told
by the first line that is not a comment:

DIMACS assignment format (first line 'p'):
  p asn NODES ARCS     nodes are numbered 1 .. NODES
  n ID                 one line per left node; the other nodes are right nodes
  a SRC DST COST       an arc from left node SRC to right node DST

Edge list (first line a number):
  N                    N left and N right nodes, each numbered 0 .. N-1
  LEFT RIGHT COST      one line per edge

Costs are 32-bit signed integers; of repeated pairs the cheapest counts.
Lines whose first field is 'c' or starts with '#' are comments.

Prints one line 'LEFT RIGHT COST' per left node, in ascending order, with the
nodes named as in FILE, then 'total cost TOTAL' (exact, 64-bit).

Exit codes: 0 matched; 1 no perfect matching exists; 2 malformed input (one
line 'FILE:LINE: message' on standard error) or bad usage.
)",
    RunMatch,
};

}  // namespace graphopt_cli
