// SPDX-License-Identifier: MIT
// graphopt sequence FILE: an order of all nodes that keeps precedences, from
// a TSPLIB sequential ordering (SOP), asymmetric (ATSP) or symmetric (TSP)
// file, or an edge list with a list of precedences; found by the library's
// whole pipeline: the potential successors, the path over the edges they
// allow, and the improvement of that path with the precedences.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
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
// Up to this many nodes the path starts from the edges that the potential
// successors allow (an n x n matrix of each kind, 32 MiB at most); beyond,
// from every edge.
constexpr int32_t kLargestFilteredProblem = 2048;

struct SequencingProblem {
  int32_t n = 0;
  std::vector<Edge> edges;
  std::vector<int32_t> precedences;  // pairs (before, after)
  int64_t firstName = 0;             // TSPLIB numbers its nodes from 1
};

// The edge list of `graphopt path`, then a line PRECEDENCES and one line
// BEFORE AFTER per precedence.
SequencingProblem ReadEdgesAndPrecedences(ProblemReader& reader) {
  EdgeListProblem edgeList = ReadEdgeList(reader, "PRECEDENCES");
  SequencingProblem problem;
  problem.n = edgeList.n;
  problem.edges = std::move(edgeList.edges);
  if (reader.TokenCount() == 0) return problem;  // the input ended
  reader.ExpectTokenCount(1, "PRECEDENCES");
  const int64_t lastNode = static_cast<int64_t>(problem.n) - 1;
  while (reader.NextLine()) {
    reader.ExpectTokenCount(2, "BEFORE AFTER");
    if (problem.precedences.size() / 2 >= static_cast<std::size_t>(kInt32Max)) {
      reader.Fail("more than 2147483647 precedences");
    }
    const int64_t before = reader.Integer(0, 0, lastNode, "the earlier node");
    const int64_t after = reader.Integer(1, 0, lastNode, "the later node");
    if (before == after) {
      reader.Fail("node " + std::to_string(before) +
                  " cannot come before itself");
    }
    problem.precedences.push_back(static_cast<int32_t>(before));
    problem.precedences.push_back(static_cast<int32_t>(after));
  }
  return problem;
}

SequencingProblem ReadSequencingProblem(std::string_view path) {
  ProblemReader reader(path);
  reader.FirstLine();
  const char c = reader.Token(0).front();
  if (c == '+' || c == '-' || (c >= '0' && c <= '9')) {
    return ReadEdgesAndPrecedences(reader);
  }
  constexpr std::string_view kTypes[] = {"SOP", "ATSP", "TSP"};
  TsplibProblem tsplib = ReadTsplib(reader, kTypes);
  SequencingProblem problem;
  problem.n = tsplib.n;
  problem.edges = std::move(tsplib.edges);
  problem.precedences = std::move(tsplib.precedences);
  problem.firstName = 1;
  return problem;
}

// Why no order can keep the precedences, when they alone show it: the last
// node put before another, or a cycle.
std::optional<std::string> PrecedenceObstacle(
    const SequencingProblem& problem) {
  const int32_t n = problem.n;
  const auto name = [&problem](int32_t node) {
    return "node " + std::to_string(node + problem.firstName);
  };
  std::vector<std::vector<int32_t>> later(static_cast<std::size_t>(n));
  std::vector<int64_t> waiting(static_cast<std::size_t>(n), 0);
  for (std::size_t k = 0; k + 1 < problem.precedences.size(); k += 2) {
    const int32_t before = problem.precedences[k];
    const int32_t after = problem.precedences[k + 1];
    if (before == n - 1) {
      return "the last node ends the order, but must come before " +
             name(after);
    }
    later[before].push_back(after);
    ++waiting[after];
  }
  std::vector<int32_t> ready;
  for (int32_t x = 0; x < n; ++x) {
    if (waiting[x] == 0) ready.push_back(x);
  }
  for (std::size_t k = 0; k < ready.size(); ++k) {
    for (const int32_t y : later[ready[k]]) {
      if (--waiting[y] == 0) ready.push_back(y);
    }
  }
  if (static_cast<int32_t>(ready.size()) < n) {
    return "the precedences form a cycle";
  }
  return std::nullopt;
}

// The effort of --effort=E, else the default.
int32_t EffortOption(const Invocation& invocation) {
  int32_t effort = GRAPHOPT_DEFAULT_EFFORT;
  for (const std::string_view flag : invocation.flags) {
    constexpr std::string_view kPrefix = "--effort=";
    if (!flag.starts_with(kPrefix)) continue;
    effort = EffortValue("--effort", flag.substr(kPrefix.size()));
  }
  return effort;
}

// The edges the potential successors allow (every edge out of the last node
// kept, as the closing links): a direct succession that no order keeping
// the precedences has is no use to the path nor to its improvement. All
// edges when the problem is large or has no precedences.
std::vector<Edge> AllowedEdges(const SequencingProblem& problem) {
  const int32_t n = problem.n;
  std::vector<Edge> edges;
  if (!problem.precedences.empty() && n <= kLargestFilteredProblem) {
    const std::size_t cells = static_cast<std::size_t>(n) * n;
    std::vector<int32_t> constraints(cells, 0);
    for (std::size_t k = 0; k + 1 < problem.precedences.size(); k += 2) {
      constraints[static_cast<std::size_t>(problem.precedences[k]) * n +
                  problem.precedences[k + 1]] = 1;
    }
    std::vector<int32_t> marks(cells, 0);
    IdentifyPotentialSuccessorsFromTopologicalConstraints(n, constraints.data(),
                                                          marks.data());
    for (const Edge& edge : problem.edges) {
      if (edge.leftNode == n - 1 ||
          marks[static_cast<std::size_t>(edge.leftNode) * n + edge.rightNode] ==
              1) {
        edges.push_back(edge);
      }
    }
  } else {
    edges = problem.edges;
  }
  return edges;
}

int RunSequence(const Invocation& invocation, std::ostream& out) {
  const int32_t effort = EffortOption(invocation);
  const SequencingProblem problem = ReadSequencingProblem(invocation.file);
  invocation.clock->EndPhase();
  const int32_t n = problem.n;
  // the edges first: they show most impossible inputs without anything in
  // proportion to n, which the precedences' check needs
  std::optional<std::string> obstacle =
      HamiltonianPathObstacle(n, problem.edges, problem.firstName);
  if (!obstacle) obstacle = PrecedenceObstacle(problem);
  if (obstacle) {
    invocation.clock->EndPhase();
    return WriteNoSolution(invocation, out, "no order: " + *obstacle);
  }
  std::vector<int32_t> successors;
  int32_t found = 0;
  if (n >= 2) {
    // the improvement starts from the path over the allowed edges: given
    // no permutation, it runs HungarianMinimumWeightHamiltonianPath on its
    // edges itself, so the path is searched for once
    const std::vector<Edge> edges = AllowedEdges(problem);
    successors.assign(static_cast<std::size_t>(n), -1);
    found = ImproveHamiltonianPath(
        n, static_cast<int32_t>(edges.size()), edges.data(),
        static_cast<int32_t>(problem.precedences.size() / 2),
        problem.precedences.data(), effort, successors.data());
  }
  invocation.clock->EndPhase();
  if (found == 0) {
    return WriteNoSolution(invocation, out,
                           "no order found that keeps every precedence");
  }

  // the order, the cost of each link (its cheapest edge) and the
  // precedences it keeps, checked here once more
  std::vector<int32_t> order;
  std::vector<int32_t> position(static_cast<std::size_t>(n));
  for (int32_t x = successors[n - 1];; x = successors[x]) {
    position[x] = static_cast<int32_t>(order.size());
    order.push_back(x);
    if (x == n - 1) break;
  }
  std::vector<int64_t> linkCost(static_cast<std::size_t>(n), kInt32Max);
  for (const Edge& edge : problem.edges) {
    if (edge.leftNode != edge.rightNode &&
        successors[edge.leftNode] == edge.rightNode) {
      linkCost[edge.leftNode] =
          std::min<int64_t>(linkCost[edge.leftNode], edge.cost);
    }
  }
  // n links of at most 2^31 in magnitude: the sum fits 63 bits
  int64_t cost = 0;
  for (const int64_t link : linkCost) cost += link;
  const std::size_t pairs = problem.precedences.size() / 2;
  std::size_t kept = 0;
  for (std::size_t k = 0; k < pairs; ++k) {
    if (position[problem.precedences[2 * k]] <
        position[problem.precedences[2 * k + 1]]) {
      ++kept;
    }
  }
  const auto name = [&problem](int32_t node) {
    return std::to_string(node + problem.firstName);
  };
  std::string text;
  switch (invocation.format) {
    case OutputFormat::kText:
      text = "order";
      for (const int32_t x : order) text += ' ' + name(x);
      text += "\ncost " + std::to_string(cost) + "\nprecedences kept " +
              std::to_string(kept) + " of " + std::to_string(pairs) + '\n';
      break;
    case OutputFormat::kJson:
      text = "{\"status\": \"solved\", \"order\": [";
      for (std::size_t k = 0; k < order.size(); ++k) {
        text += (k ? ", " : "") + name(order[k]);
      }
      text += "], \"cost\": " + std::to_string(cost) +
              ", \"precedences_kept\": " + std::to_string(kept) +
              ", \"precedences\": " + std::to_string(pairs) + "}\n";
      break;
    case OutputFormat::kCsv: {
      // the links in order, the last row the link back to the first node;
      // every row ends with the counts of the text's last line
      const std::string counts =
          ',' + std::to_string(kept) + ',' + std::to_string(pairs) + '\n';
      text = "from,to,cost,precedences_kept,precedences\n";
      for (const int32_t x : order) {
        text += name(x) + ',' + name(successors[x]) + ',' +
                std::to_string(linkCost[x]) + counts;
      }
      break;
    }
  }
  out << text;
  return kExitSuccess;
}

constexpr std::string_view kSequenceFlags[] = {"--effort="};

}  // namespace

extern const Command kSequenceCommand = {
    "sequence",
    "order of all nodes that keeps precedences, at low cost",
    R"(usage: graphopt sequence [OPTIONS] FILE

Orders all nodes of FILE into one path that ends at the last node, keeps
every precedence (a node that must come before another does) and costs
little. FILE is - for standard input. The order comes from the library's
pipeline: the potential successors of the precedences (up to 2048 nodes),
the Hamiltonian path over the edges where a direct succession is possible,
and ImproveHamiltonianPath with the precedences. The search is a heuristic:
the order is not always the cheapest, and an order may exist when none is
found. The format is told by the first line that is not a comment:

TSPLIB (first line a keyword): TYPE: SOP, ATSP or TSP, DIMENSION: N, and
the costs in any form that graphopt path reads (EXPLICIT with
EDGE_WEIGHT_FORMAT FULL_MATRIX, UPPER_ROW, LOWER_ROW, UPPER_DIAG_ROW or
LOWER_DIAG_ROW; EUC_2D, CEIL_2D, GEO or ATT coordinates; see graphopt path
--help); nodes are numbered 1 .. N. In a SOP file the EDGE_WEIGHT_SECTION
begins with N once more, and an entry -1 at (i, j) says that node j must
come before node i; the path has no closing link, so links from the last
node to every other one are added at cost 0. An ATSP or TSP file has no
precedences, and its cost is the tour's.

Edge list with precedences (first line a number):
  N                    N nodes, numbered 0 .. N-1; the last one is N-1
  LEFT RIGHT COST      node RIGHT may directly follow node LEFT at COST
  PRECEDENCES          a line with this word ends the edges
  BEFORE AFTER         node BEFORE must come somewhere before node AFTER
The link from the last node back to the first is costed like any other:
give the last node edges at cost 0 to the nodes that may begin the order.

Costs are 32-bit signed integers; of repeated pairs the cheapest counts, and
edges from a node to itself are no links. Lines whose first field is 'c' or
starts with '#' are comments.

Options:
  --effort=EFFORT      the work of the improvement, an integer >= 0 (default
                       GRAPHOPT_DEFAULT_EFFORT, 12): 0 stops at the first
                       local optimum, each unit adds max(N, 256) perturbations
  --format text|json|csv
                       text (the default): 'order' and the nodes, named as in
                       FILE, first to last; 'cost', the sum of the N links
                       with the one from the last node back to the first; and
                       'precedences kept K of P', checked on the order;
                       json: {"status": "solved", "order": [...], "cost": ..,
                       "precedences_kept": K, "precedences": P};
                       csv: the header
                       'from,to,cost,precedences_kept,precedences' and the
                       links in order, the last one back to the first node,
                       each with K and P
  --timing             print the read, solve and write times on standard error

When no order is found, text and json say so on standard output (and why,
when the input shows it: a node without an edge out or in, a cycle of
precedences, or the last node before another), csv on standard error.

Exit codes: 0 found; 1 no order found; 2 malformed input (one line
'FILE:LINE: message' on standard error) or bad usage; 3 out of memory.
)",
    kSequenceFlags,
    RunSequence,
};

}  // namespace graphopt_cli
