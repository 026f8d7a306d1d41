// SPDX-License-Identifier: MIT
// graphopt sequence FILE: an order of all nodes that keeps precedences, from
// a TSPLIB sequential ordering (SOP), asymmetric (ATSP) or symmetric (TSP)
// file, or an edge list with a list of precedences; found by
// ImproveHamiltonianPath, given the edges and the precedences as they are.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "graphopt.h"
#include "hamiltonian_path_obstacle.h"
#include "json_writer.h"
#include "limits.h"
#include "link_costs.h"
#include "problem_reader.h"
#include "tsplib_reader.h"

namespace graphopt_cli {
namespace {

struct SequencingProblem {
  int32_t n = 0;
  std::vector<Edge> edges;
  // Kept flat, two entries per pair, because ImproveHamiltonianPath takes a plain pointer and a
  // number of pairs. The number of pairs is therefore always size() / 2.
  std::vector<int32_t> precedences;  // pairs (before, after)
  int64_t firstName = 0;             // TSPLIB numbers its nodes from 1
};

// The edge list of `graphopt path`, then a line PRECEDENCES and one line
// BEFORE AFTER per precedence.
SequencingProblem ReadEdgesAndPrecedences(ProblemReader& reader) {
  // The word given here ends the edges, and the reader is then left on its line. Without that line
  // the problem has no precedences and is solved as a plain path.
  EdgeListProblem edgeList = ReadEdgeList(reader, "PRECEDENCES");
  SequencingProblem problem;
  problem.n = edgeList.n;
  problem.edges = std::move(edgeList.edges);
  if (reader.TokenCount() == 0) return problem;  // the input ended
  reader.ExpectTokenCount(1, "PRECEDENCES");
  // Widened before the subtraction. With n = 0 it is -1, so the range 0 .. -1 below is empty and
  // admits no node.
  const int64_t lastNode = static_cast<int64_t>(problem.n) - 1;
  while (reader.NextLine()) {
    reader.ExpectTokenCount(2, "BEFORE AFTER");
    // The number of pairs is later passed to the library as an int32_t. Checking before the push
    // keeps it from growing past what that type holds.
    if (problem.precedences.size() / 2 >= static_cast<std::size_t>(kInt32Max)) {
      reader.Fail("more than 2147483647 precedences");
    }
    const int64_t before = reader.Integer(0, 0, lastNode, "the earlier node");
    const int64_t after = reader.Integer(1, 0, lastNode, "the later node");
    // PrecedenceObstacle would call such a pair a cycle, but only here can the message point at
    // the line that holds it.
    if (before == after) {
      reader.Fail("node " + std::to_string(before) +
                  " cannot come before itself");
    }
    // The casts lose nothing, since both numbers were read within 0 .. n-1 and n is an int32_t.
    problem.precedences.push_back(static_cast<int32_t>(before));
    problem.precedences.push_back(static_cast<int32_t>(after));
  }
  return problem;
}

// Both forms end in the same 0-based problem. An edge list keeps firstName at 0, and a TSPLIB file
// sets it to 1 for the names in messages and output.
SequencingProblem ReadSequencingProblem(std::string_view path) {
  ProblemReader reader(path);
  reader.FirstLine();
  if (SniffForm(reader) == ProblemForm::kNumbers) {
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

// The effort of --effort, else the default.
int32_t EffortOption(const Invocation& invocation) {
  int32_t effort = GRAPHOPT_DEFAULT_EFFORT;
  for (const auto& [name, value] : invocation.options) {
    // The value is used without a test because kSequenceOptions declares --effort as kRequired. If
    // it became optional, this would need a default. A repeated --effort overwrites the earlier
    // one.
    if (name == "--effort") effort = EffortValue(name, *value);
  }
  return effort;
}

// The order found, or the message that says why there is none.
struct SequenceResult {
  // While this is set, the other fields do not describe an order and must not be written out.
  std::optional<std::string> failure;
  std::vector<int32_t> order;      // the nodes first to last
  std::vector<int32_t> successor;  // per node, the next; n-1's is the first
  std::vector<int64_t> linkCost;   // per node, the cost of its link
  std::size_t kept = 0;            // precedences the order keeps
};

// Looks for an obstacle, calls the library, and turns the successor links into an order from first
// to last, on which the precedences are then counted.
SequenceResult SolveSequence(const SequencingProblem& problem, int32_t effort) {
  SequenceResult result;
  const int32_t n = problem.n;
  // the precedences first, which tell contradictory pairs as a cycle, then
  // the edges; neither check allocates in proportion to n
  std::optional<std::string> obstacle =
      PrecedenceObstacle(n, problem.precedences, problem.firstName);
  // The edges are looked at only when the precedences show nothing, so a problem with both kinds
  // of obstacle reports the one in its precedences.
  if (!obstacle) {
    obstacle = HamiltonianPathObstacle(n, problem.edges, problem.firstName);
  }
  if (obstacle) {
    result.failure = "no order: " + *obstacle;
    return result;
  }
  // Set in advance for the returns below, and cleared only once the library has found an order.
  result.failure = "no order found that keeps every precedence";
  // Reached with n = 0 only, since n = 1 was reported as an obstacle. Without it, successor[n - 1]
  // below would be read outside the array.
  if (n < 2) return result;
  // No heuristic runs first here, unlike in graphopt path, so the improvement is handed an array
  // of -1, which names no node, and not a set of links to start from.
  result.successor.assign(static_cast<std::size_t>(n), -1);
  if (ImproveHamiltonianPath(
          n, static_cast<int32_t>(problem.edges.size()), problem.edges.data(),
          static_cast<int32_t>(problem.precedences.size() / 2),
          problem.precedences.data(), effort, result.successor.data()) == 0) {
    return result;
  }
  result.failure.reset();
  std::vector<int32_t> position(static_cast<std::size_t>(n));
  // Builds order and its inverse in one walk that begins after the last node and ends on it.
  // Successor {2, 3, 1, 0} gives the order 0, 2, 1, 3 and the positions {0, 2, 1, 3}, so a pair
  // (2, 1) is kept, as 1 < 2.
  for (int32_t x = result.successor[n - 1];; x = result.successor[x]) {
    position[x] = static_cast<int32_t>(result.order.size());
    result.order.push_back(x);
    if (x == n - 1) break;
  }
  result.linkCost =
      LinkCosts(problem.edges, result.successor, LinkKind::kSuccession);
  // the precedences the order keeps, counted here once more
  for (std::size_t k = 0; k + 1 < problem.precedences.size(); k += 2) {
    // Counted from the order itself, not taken from the library's word. A pair listed twice counts
    // twice, here and in the total printed beside it.
    if (position[problem.precedences[k]] <
        position[problem.precedences[k + 1]]) {
      ++result.kept;
    }
  }
  return result;
}

// A failure goes to WriteNoSolution and ends the command. Otherwise the three formats show the
// same cost and counts, worked out once before the switch.
int WriteSequence(const Invocation& invocation, Output& out,
                  const SequencingProblem& problem,
                  const SequenceResult& result) {
  if (result.failure) return WriteNoSolution(invocation, out, *result.failure);
  // n links of at most 2^31 in magnitude: the sum fits 63 bits
  int64_t cost = 0;
  // linkCost has an entry for the last node too, so the sum includes the link back to the first
  // node. In a SOP file that link costs 0, as the help text says.
  for (const int64_t link : result.linkCost) cost += link;
  const int64_t pairs = static_cast<int64_t>(problem.precedences.size() / 2);
  const int64_t kept = static_cast<int64_t>(result.kept);
  const auto name = [&problem](int32_t node) {
    return int64_t{node} + problem.firstName;
  };
  switch (invocation.format) {
    case OutputFormat::kText:
      out << "order";
      for (const int32_t x : result.order) out << ' ' << name(x);
      out << "\ncost " << cost << "\nprecedences kept " << kept << " of "
          << pairs << '\n';
      break;
    case OutputFormat::kJson: {
      JsonWriter json(out);
      json.BeginObject();
      json.Key("status");
      json.String("solved");
      json.Key("order");
      json.BeginArray();
      for (const int32_t x : result.order) json.Integer(name(x));
      json.EndArray();
      json.Key("cost");
      json.Integer(cost);
      json.Key("precedences_kept");
      json.Integer(kept);
      json.Key("precedences");
      json.Integer(pairs);
      json.EndObject();
      break;
    }
    case OutputFormat::kCsv:
      // the links in order, the last row the link back to the first node;
      // every row ends with the counts of the text's last line
      out << "from,to,cost,precedences_kept,precedences\n";
      // Follows order, so the last row starts at the last node, whose successor is the first. The
      // order 0, 2, 1, 3 with names from 1 gives links 1 to 3, 3 to 2, 2 to 4 and 4 to 1.
      for (const int32_t x : result.order) {
        out << name(x) << ',' << name(result.successor[x]) << ','
            << result.linkCost[x] << ',' << kept << ',' << pairs << '\n';
      }
      break;
  }
  return kExitSuccess;
}

// The effort is read before the file, so a bad value is reported without reading the input. Each
// EndPhase closes the phase just done, reading and then solving.
int RunSequence(const Invocation& invocation, Output& out) {
  const int32_t effort = EffortOption(invocation);
  const SequencingProblem problem = ReadSequencingProblem(invocation.file);
  invocation.clock->EndPhase();
  const SequenceResult result = SolveSequence(problem, effort);
  invocation.clock->EndPhase();
  return WriteSequence(invocation, out, problem, result);
}

// EffortOption depends on kRequired here, as it uses the value unchecked.
constexpr Option kSequenceOptions[] = {{"--effort", OptionValue::kRequired}};

}  // namespace

// Made extern because a const object at namespace scope is otherwise private to its source file.
// The help text describes what WriteSequence prints and must change along with it.
extern const Command kSequenceCommand = {
    "sequence",
    "order of all nodes that keeps precedences, at low cost",
    R"(usage: graphopt sequence [OPTIONS] FILE

Orders all nodes of FILE into one path that ends at the last node, keeps
every precedence (a node that must come before another does) and costs
little. FILE is - for standard input. The order is ImproveHamiltonianPath's,
given the edges and the precedences as they are (what it promises is in
include/graphopt.h). The search is a heuristic: the order is not always the
cheapest, and an order may exist when none is found. The format is told by
the first line that is not a comment:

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
  --effort EFFORT      the work of the improvement, an integer >= 0 (default
                       GRAPHOPT_DEFAULT_EFFORT, 12)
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
An option's value follows it after a space or '=' (--effort 20,
--effort=20).

When no order is found, text and json say so on standard output (and why,
when the input shows it: a cycle of precedences, the last node before
another, a node without an edge out or in), csv on standard error.

Exit codes: 0 found; 1 no order found; 2 malformed input (one line
'FILE:LINE: message' on standard error) or bad usage; 3 out of memory;
4 standard output could not be written (a message on standard error).
)",
    kSequenceOptions,
    RunSequence,
};

}  // namespace graphopt_cli
