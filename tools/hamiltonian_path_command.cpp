// SPDX-License-Identifier: MIT
// graphopt path FILE: a Hamiltonian path of low cost that ends at the last
// node, from a TSPLIB file (explicit weights or coordinates) or the plain
// edge-list format.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "command.h"
#include "graphopt.h"
#include "hamiltonian_path_obstacle.h"
#include "problem_reader.h"
#include "tsplib_reader.h"

namespace graphopt_cli {
namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// A directed problem ready for the library, with the number under which the
// file knows node 0.
struct HamiltonianPathProblem {
  int32_t n = 0;
  std::vector<Edge> edges;
  int64_t firstName = 0;  // TSPLIB numbers its nodes from 1
};

HamiltonianPathProblem ReadHamiltonianPathProblem(std::string_view path) {
  ProblemReader reader(path);
  reader.FirstLine();
  const char c = reader.Token(0).front();
  if (c == '+' || c == '-' || (c >= '0' && c <= '9')) {
    EdgeListProblem edgeList = ReadEdgeList(reader);
    HamiltonianPathProblem problem;
    problem.n = edgeList.n;
    problem.edges = std::move(edgeList.edges);
    return problem;
  }
  constexpr std::string_view kTypes[] = {"ATSP", "TSP"};
  TsplibProblem tsplib = ReadTsplib(reader, kTypes);
  HamiltonianPathProblem problem;
  problem.n = tsplib.n;
  problem.edges = std::move(tsplib.edges);
  problem.firstName = 1;
  return problem;
}

// The effort of --improve or --improve=EFFORT, or nothing without either.
std::optional<int32_t> ImproveOption(const Invocation& invocation) {
  std::optional<int32_t> effort;
  for (const std::string_view flag : invocation.flags) {
    if (flag == "--improve") {
      effort = GRAPHOPT_DEFAULT_EFFORT;
    } else if (flag.starts_with("--improve=")) {
      effort = EffortValue("--improve", flag.substr(10));
    }
  }
  return effort;
}

// The total cost of `successor` when its links form one cycle of edges
// through all nodes, each link at its cheapest edge; nothing otherwise.
std::optional<int64_t> CycleCost(const HamiltonianPathProblem& problem,
                                 const std::vector<int32_t>& successor) {
  const std::size_t n = static_cast<std::size_t>(problem.n);
  std::vector<int64_t> linkCost(n, kInt32Max + 1);
  for (const Edge& edge : problem.edges) {
    if (edge.leftNode != edge.rightNode &&
        successor[edge.leftNode] == edge.rightNode) {
      linkCost[edge.leftNode] =
          std::min<int64_t>(linkCost[edge.leftNode], edge.cost);
    }
  }
  int64_t total = 0;
  std::size_t length = 0;
  for (int32_t x = successor[problem.n - 1];; x = successor[x]) {
    if (linkCost[x] > kInt32Max) return std::nullopt;
    total += linkCost[x];
    ++length;
    if (x == problem.n - 1 || length > n) break;
  }
  if (length != n) return std::nullopt;
  return total;
}

int RunHamiltonianPath(const Invocation& invocation, std::ostream& out) {
  const HamiltonianPathProblem problem =
      ReadHamiltonianPathProblem(invocation.file);
  invocation.clock->EndPhase();
  if (const std::optional<std::string> obstacle = HamiltonianPathObstacle(
          problem.n, problem.edges, problem.firstName)) {
    invocation.clock->EndPhase();
    return WriteNoSolution(invocation, out,
                           "no Hamiltonian path: " + *obstacle);
  }
  const std::optional<int32_t> effort = ImproveOption(invocation);
  const std::size_t n = static_cast<std::size_t>(problem.n);
  std::vector<int32_t> successor(n, -1);
  const int32_t found = HungarianMinimumWeightHamiltonianPath(
      problem.n, static_cast<int32_t>(problem.edges.size()),
      problem.edges.data(), successor.data());
  // with --improve: the cost of the path found first, when it is one, and
  // the improvement of it (or of a start of the library's own)
  std::optional<int64_t> costBeforeImprovement;
  if (effort) {
    if (found == 1) costBeforeImprovement = CycleCost(problem, successor);
    if (ImproveHamiltonianPath(
            problem.n, static_cast<int32_t>(problem.edges.size()),
            problem.edges.data(), 0, nullptr, *effort, successor.data()) == 0) {
      invocation.clock->EndPhase();
      return WriteNoSolution(invocation, out, "no Hamiltonian path found");
    }
  } else if (found == 0) {
    invocation.clock->EndPhase();
    return WriteNoSolution(invocation, out, "no Hamiltonian path found");
  }
  invocation.clock->EndPhase();

  // the cost of a link is that of its cheapest edge
  std::vector<int64_t> linkCost(n, kInt32Max);
  for (const Edge& edge : problem.edges) {
    if (successor[edge.leftNode] == edge.rightNode) {
      linkCost[edge.leftNode] =
          std::min<int64_t>(linkCost[edge.leftNode], edge.cost);
    }
  }

  const int32_t lastNode = problem.n - 1;
  std::vector<bool> onPath(n, false);
  std::size_t pathLength = 1;
  onPath[lastNode] = true;
  for (int32_t x = successor[lastNode]; x != lastNode; x = successor[x]) {
    onPath[x] = true;
    ++pathLength;
  }
  if (pathLength < n) {
    // the library stopped cutting cycles: count the others
    int64_t cycles = 1;
    for (std::size_t x = 0; x < n; ++x) {
      if (onPath[x]) continue;
      ++cycles;
      for (std::size_t y = x; !onPath[y]; y = successor[y]) onPath[y] = true;
    }
    return WriteNoSolution(
        invocation, out,
        "no Hamiltonian path: the links form " + std::to_string(cycles) +
            " cycles, and the one through the last node holds " +
            std::to_string(pathLength) + " of the " + std::to_string(n) +
            " nodes");
  }

  // at most 2^31 links of at most 2^31 in magnitude: every sum fits 63 bits
  int64_t pathCost = 0;
  for (int32_t x = successor[lastNode]; x != lastNode; x = successor[x]) {
    pathCost += linkCost[x];
  }
  const int64_t closingCost = linkCost[lastNode];
  const auto name = [&problem](int32_t node) {
    return std::to_string(node + problem.firstName);
  };
  std::string text;
  switch (invocation.format) {
    case OutputFormat::kText:
      text = "path";
      for (int32_t x = successor[lastNode];; x = successor[x]) {
        text += ' ' + name(x);
        if (x == lastNode) break;
      }
      text += "\npath cost " + std::to_string(pathCost) +
              "\nclosing link cost " + std::to_string(closingCost) +
              "\ntotal cost " + std::to_string(pathCost + closingCost) + '\n';
      if (effort) {
        text += "cost before improvement " +
                (costBeforeImprovement ? std::to_string(*costBeforeImprovement)
                                       : std::string("none")) +
                '\n';
      }
      break;
    case OutputFormat::kJson:
      text = "{\"status\": \"solved\", \"path\": [";
      for (int32_t x = successor[lastNode];; x = successor[x]) {
        text += name(x);
        if (x == lastNode) break;
        text += ", ";
      }
      text += "], \"path_cost\": " + std::to_string(pathCost) +
              ", \"closing_link_cost\": " + std::to_string(closingCost) +
              ", \"total_cost\": " + std::to_string(pathCost + closingCost);
      if (effort) {
        text += ", \"cost_before_improvement\": " +
                (costBeforeImprovement ? std::to_string(*costBeforeImprovement)
                                       : std::string("null"));
      }
      text += "}\n";
      break;
    case OutputFormat::kCsv:
      // the links in path order; the last row closes the cycle
      text = "from,to,cost\n";
      for (int32_t x = successor[lastNode];; x = successor[x]) {
        text += name(x) + ',' + name(successor[x]) + ',' +
                std::to_string(linkCost[x]) + '\n';
        if (x == lastNode) break;
      }
      break;
  }
  out << text;
  return kExitSuccess;
}

constexpr std::string_view kHamiltonianPathFlags[] = {"--improve",
                                                      "--improve="};

}  // namespace

extern const Command kHamiltonianPathCommand = {
    "path",
    "Hamiltonian path of low cost that ends at the last node",
    R"(usage: graphopt path [OPTIONS] FILE

Looks for an order of all nodes of FILE into one path of low total cost that
ends at the last node: a cycle through every node, closed by a link from the
last node to the first node of the path. FILE is - for standard input. The
search is a heuristic: the path is not always the cheapest, and a path may
exist when none is found. The format is told by the first line that is not a
comment:

TSPLIB (first line a keyword): TYPE: ATSP or TSP, DIMENSION: N, nodes
numbered 1 .. N; NAME and COMMENT are read over, and so is a
DISPLAY_DATA_SECTION. The costs come in one of two ways:
  EDGE_WEIGHT_TYPE: EXPLICIT, then EDGE_WEIGHT_SECTION with the entries of
    EDGE_WEIGHT_FORMAT, row by row: FULL_MATRIX (entry (i, j) is the cost of
    node j directly after node i; the diagonal is ignored), or one triangle
    of a symmetric matrix, UPPER_ROW, LOWER_ROW, UPPER_DIAG_ROW or
    LOWER_DIAG_ROW.
  EDGE_WEIGHT_TYPE: EUC_2D, CEIL_2D, GEO or ATT, then NODE_COORD_SECTION
    with one line 'ID X Y' per node; the costs are the distances, rounded
    as TSPLIB defines them (EUC_2D to the nearest integer, CEIL_2D up, GEO
    in whole kilometres on TSPLIB's sphere from DDD.MM latitude and
    longitude, ATT pseudo-Euclidean).

Edge list (first line a number):
  N                    N nodes, numbered 0 .. N-1; the last one is N-1
  LEFT RIGHT COST      node RIGHT may directly follow node LEFT at COST

Costs are 32-bit signed integers; of repeated pairs the cheapest counts, and
edges from a node to itself are no links. Lines whose first field is 'c' or
starts with '#' are comments.

Options:
  --improve[=EFFORT]   improve the path with ImproveHamiltonianPath at
                       EFFORT (an integer >= 0; default
                       GRAPHOPT_DEFAULT_EFFORT, 12), starting from the path
                       found, or, when that is none or several cycles, from
                       a start of its own; the output then ends with the
                       cost before improvement ('cost before improvement
                       TOTAL' or 'none'; json "cost_before_improvement")
  --format text|json|csv
                       text (the default): 'path' and the nodes in order,
                       named as in FILE, from the successor of the last node
                       to the last node; then 'path cost' (its links),
                       'closing link cost' (the link from the last node back
                       to the first) and 'total cost' (the cycle), all exact;
                       json: {"status": "solved", "path": [...], "path_cost":
                       .., "closing_link_cost": .., "total_cost": ..};
                       csv: the header 'from,to,cost' and the links in path
                       order, the last one the closing link
  --timing             print the read, solve and write times on standard error

When no path is found, text and json say so on standard output (and why,
when the input shows it: a node without an edge out or in), csv on standard
error.

Exit codes: 0 found; 1 no path found, or the links form several cycles
(with --improve: no path found after the improvement);
2 malformed input (one line 'FILE:LINE: message' on standard error) or bad
usage; 3 out of memory.
)",
    kHamiltonianPathFlags,
    RunHamiltonianPath,
};

}  // namespace graphopt_cli
