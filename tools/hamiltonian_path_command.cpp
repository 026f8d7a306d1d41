// SPDX-License-Identifier: MIT
// graphopt path FILE: a Hamiltonian path of low cost that ends at the last
// node, from a TSPLIB file (explicit weights or coordinates) or the plain
// edge-list format.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command.h"
#include "graphopt.h"
#include "hamiltonian_path_obstacle.h"
#include "json_writer.h"
#include "link_costs.h"
#include "problem_reader.h"
#include "tsplib_reader.h"

namespace graphopt_cli {
namespace {

// A directed problem ready for the library, with the number under which the
// file knows node 0.
struct HamiltonianPathProblem {
  int32_t n = 0;
  std::vector<Edge> edges;
  int64_t firstName = 0;  // TSPLIB numbers its nodes from 1
};

// Whichever format the file has, nodes are numbered from 0 inside the program. Only the output and
// the messages add firstName: an edge list keeps it at 0, while node 0 of a TSPLIB file is shown
// as node 1.
HamiltonianPathProblem ReadHamiltonianPathProblem(std::string_view path) {
  ProblemReader reader(path);
  reader.FirstLine();
  HamiltonianPathProblem problem;
  // The form is told from the line already read, and both branches go on with the same reader.
  // That lets FILE be standard input, which could not be read a second time.
  if (SniffForm(reader) == ProblemForm::kNumbers) {
    EdgeListProblem edgeList = ReadEdgeList(reader);
    problem.n = edgeList.n;
    problem.edges = std::move(edgeList.edges);
    return problem;
  }
  // SOP is not among the types given to the reader: this command has no place for precedences and
  // passes none to ImproveHamiltonianPath.
  constexpr std::string_view kTypes[] = {"ATSP", "TSP"};
  TsplibProblem tsplib = ReadTsplib(reader, kTypes);
  problem.n = tsplib.n;
  problem.edges = std::move(tsplib.edges);
  problem.firstName = 1;
  return problem;
}

// What the command does: the heuristic alone, or the heuristic and the
// improvement at an effort.
struct PathRequest {
  bool heuristicOnly = false;
  int32_t effort = GRAPHOPT_DEFAULT_EFFORT;
};

// Each option overwrites what an earlier one set, so the last effort counts: --effort=20 followed
// by a bare --improve ends at the default again.
PathRequest ReadRequest(const Invocation& invocation) {
  PathRequest request;
  bool effortGiven = false;
  for (const auto& [name, value] : invocation.options) {
    if (name == "--heuristic-only") {
      request.heuristicOnly = true;
    } else if (name == "--effort" || name == "--improve") {
      // --improve is the older spelling; without a value, the default
      request.effort =
          value ? EffortValue(name, *value) : GRAPHOPT_DEFAULT_EFFORT;
      // The value alone cannot tell whether an effort was given, since --effort may name the
      // default itself, so a flag keeps track of it.
      effortGiven = true;
    }
  }
  // Tested after the loop, so the conflict is found in whichever order the two options come.
  if (request.heuristicOnly && effortGiven) {
    throw UsageError(
        "--heuristic-only runs no improvement, so takes no effort");
  }
  return request;
}

// kSeveralCycles arises only with --heuristic-only. When the improvement runs, a heuristic result
// in several cycles is just its start, and the outcome is kPath or kNoPath.
enum class PathOutcome {
  kPath,           // successor holds one path through every node
  kNoPath,         // none exists, or none was found: `message` says which
  kSeveralCycles,  // the heuristic's links form several cycles (`message`)
};

// The default outcome is a failure, so a return before the end of SolveHamiltonianPath needs only
// a message. linkCost is filled for kPath alone, and for the other outcomes successor must not be
// read as a path.
struct PathResult {
  PathOutcome outcome = PathOutcome::kNoPath;
  std::string message;
  std::vector<int32_t> successor;  // per node, the next; n-1's is the first
  std::vector<int64_t> linkCost;   // per node, the cost of its link
  // Set as soon as the improvement is about to run, whether or not it finds a path. The writer
  // uses it to decide if a cost before improvement is shown at all.
  bool improved = false;
  // improved: the cost of the heuristic's path, or nothing when its links
  // formed several cycles or it found none
  std::optional<int64_t> heuristicCost;
};

// The number of cycles the links of `successor` form, and the number of
// nodes on the one through the last node.
std::pair<int64_t, std::size_t> CountCycles(
    const std::vector<int32_t>& successor) {
  // Needs at least one node, and a successor that is a permutation of 0 .. n-1. For {1, 4, 3, 2,
  // 0} the walk from node 4 visits 0 and 1, so pathLength is 3; nodes 2 and 3 form a second cycle,
  // and the result is {2, 3}.
  const std::size_t n = successor.size();
  const int32_t lastNode = static_cast<int32_t>(n) - 1;
  std::vector<bool> seen(n, false);
  std::size_t pathLength = 1;
  seen[lastNode] = true;
  // The walk has no bound of its own. It ends because in a permutation following the links from a
  // node leads back to that node.
  for (int32_t x = successor[lastNode]; x != lastNode; x = successor[x]) {
    seen[x] = true;
    ++pathLength;
  }
  int64_t cycles = 1;
  for (std::size_t x = 0; x < n; ++x) {
    if (seen[x]) continue;
    ++cycles;
    // Marks the whole cycle of x, so its other nodes are skipped by the outer loop and each cycle
    // is counted once. Every node is marked once, which keeps the work linear in n.
    for (std::size_t y = x; !seen[y]; y = successor[y]) seen[y] = true;
  }
  return {cycles, pathLength};
}

// The total cost of `successor` when its links form one cycle of edges
// through all nodes; nothing otherwise.
std::optional<int64_t> CycleCost(const HamiltonianPathProblem& problem,
                                 const std::vector<int32_t>& successor) {
  // Tested first because the sum of the links would look like a valid cost even when they form
  // several cycles.
  if (CountCycles(successor).first != 1) return std::nullopt;
  int64_t total = 0;
  for (const int64_t link :
       LinkCosts(problem.edges, successor, LinkKind::kSuccession)) {
    // kNoLink marks a link with no edge behind it. It is not a cost, and adding it would spoil the
    // total.
    if (link == kNoLink) return std::nullopt;
    total += link;
  }
  return total;
}

// Checks for an obstacle, runs the heuristic, and then either judges its links or hands them to
// the improvement. Both ways meet at the end, where successor is one cycle through all nodes and
// the costs of its links are looked up.
PathResult SolveHamiltonianPath(const HamiltonianPathProblem& problem,
                                const PathRequest& request) {
  PathResult result;
  // Comes before successor is allocated, so a huge n with too few edges is refused without memory
  // for n entries. It also disposes of n = 1, which it always reports as an obstacle.
  if (const std::optional<std::string> obstacle = HamiltonianPathObstacle(
          problem.n, problem.edges, problem.firstName)) {
    result.message = "no Hamiltonian path: " + *obstacle;
    return result;
  }
  // Stands for every later return that leaves the outcome at kNoPath, including the one after a
  // failed improvement.
  result.message = "no Hamiltonian path found";
  // An empty problem shows no obstacle, so it gets this far. It must stop here, because the steps
  // below take node n - 1 to exist.
  if (problem.n == 0) return result;
  const int32_t edgeCount = static_cast<int32_t>(problem.edges.size());
  result.successor.assign(static_cast<std::size_t>(problem.n), -1);
  const bool found = HungarianMinimumWeightHamiltonianPath(
                         problem.n, edgeCount, problem.edges.data(),
                         result.successor.data()) == 1;
  if (request.heuristicOnly) {
    if (!found) return result;
    // The heuristic may succeed and still give links in several cycles. With 5 nodes linked as {1,
    // 4, 3, 2, 0} the message tells of 2 cycles, and of 3 of the 5 nodes on the one through the
    // last node.
    const auto [cycles, pathLength] = CountCycles(result.successor);
    if (cycles > 1) {
      result.outcome = PathOutcome::kSeveralCycles;
      result.message = "the heuristic's links form " + std::to_string(cycles) +
                       " cycles, and the one through the last node holds " +
                       std::to_string(pathLength) + " of the " +
                       std::to_string(problem.n) + " nodes";
      return result;
    }
  } else {
    // the improvement starts from the heuristic's links, or from a start of
    // its own when the heuristic found none
    result.improved = true;
    // The cost has to be taken now, because the improvement writes its result into the same array
    // and the heuristic's links are then gone.
    if (found) result.heuristicCost = CycleCost(problem, result.successor);
    // The 0 and nullptr say that there are no precedences to keep. A result of 0 means that no
    // path was found.
    if (ImproveHamiltonianPath(problem.n, edgeCount, problem.edges.data(), 0,
                               nullptr, request.effort,
                               result.successor.data()) == 0) {
      return result;
    }
  }
  result.outcome = PathOutcome::kPath;
  // Looked up from the final links, not carried over from the heuristic, since the improvement may
  // have changed any of them.
  result.linkCost =
      LinkCosts(problem.edges, result.successor, LinkKind::kSuccession);
  return result;
}

// The two failures leave through WriteNoSolution in the first switch. Past it there is a path of
// at least two nodes, so lastNode is a valid index and successor[lastNode] is the first node of
// the path.
int WriteHamiltonianPath(const Invocation& invocation, Output& out,
                         const HamiltonianPathProblem& problem,
                         const PathResult& result) {
  switch (result.outcome) {
    case PathOutcome::kNoPath:
      return WriteNoSolution(invocation, out, result.message);
    case PathOutcome::kSeveralCycles:
      return WriteNoSolution(invocation, out, result.message,
                             kExitSeveralCycles, "several_cycles");
    case PathOutcome::kPath:
      break;
  }
  const std::vector<int32_t>& successor = result.successor;
  const int32_t lastNode = problem.n - 1;
  // at most 2^31 links of at most 2^31 in magnitude: every sum fits 63 bits
  int64_t pathCost = 0;
  // Stops before the last node, whose link closes the cycle and is reported apart. With successor
  // {1, 2, 0} and link costs {4, 5, 7} the path costs 4 + 5 = 9, the closing link 7 and the total
  // is 16.
  for (int32_t x = successor[lastNode]; x != lastNode; x = successor[x]) {
    pathCost += result.linkCost[x];
  }
  const int64_t closingCost = result.linkCost[lastNode];
  const auto name = [&problem](int32_t node) {
    return int64_t{node} + problem.firstName;
  };
  switch (invocation.format) {
    case OutputFormat::kText:
      out << "path";
      // The end is tested after the node is written, so the last node is printed too. A test in
      // the loop head, as in the sum above, would drop it.
      for (int32_t x = successor[lastNode];; x = successor[x]) {
        out << ' ' << name(x);
        if (x == lastNode) break;
      }
      out << "\npath cost " << pathCost << "\nclosing link cost " << closingCost
          << "\ntotal cost " << pathCost + closingCost << '\n';
      if (result.improved) {
        out << "cost before improvement ";
        if (result.heuristicCost) {
          out << *result.heuristicCost << '\n';
        } else {
          out << "none\n";
        }
      }
      break;
    case OutputFormat::kJson: {
      JsonWriter json(out);
      json.BeginObject();
      json.Key("status");
      json.String("solved");
      json.Key("path");
      json.BeginArray();
      for (int32_t x = successor[lastNode];; x = successor[x]) {
        json.Integer(name(x));
        if (x == lastNode) break;
      }
      json.EndArray();
      json.Key("path_cost");
      json.Integer(pathCost);
      json.Key("closing_link_cost");
      json.Integer(closingCost);
      json.Key("total_cost");
      json.Integer(pathCost + closingCost);
      // With --heuristic-only the key is left out. A null means something else: the improvement
      // ran, but the heuristic gave no single cycle to take a cost from.
      if (result.improved) {
        json.Key("cost_before_improvement");
        if (result.heuristicCost) {
          json.Integer(*result.heuristicCost);
        } else {
          json.Null();
        }
      }
      json.EndObject();
      break;
    }
    case OutputFormat::kCsv:
      // the links in path order; the last row closes the cycle
      out << "from,to,cost\n";
      // Writes n rows, one per link. For successor {1, 2, 0} with link costs {4, 5, 7} and names
      // from 1 they are 1,2,4 then 2,3,5 then 3,1,7.
      for (int32_t x = successor[lastNode];; x = successor[x]) {
        out << name(x) << ',' << name(successor[x]) << ',' << result.linkCost[x]
            << '\n';
        if (x == lastNode) break;
      }
      break;
  }
  return kExitSuccess;
}

// The options are judged before the file is opened, so bad usage is reported without waiting for
// input. The two EndPhase calls close the read and the solve phase for --timing, and must stay
// right after the work they measure.
int RunHamiltonianPath(const Invocation& invocation, Output& out) {
  const PathRequest request = ReadRequest(invocation);
  const HamiltonianPathProblem problem =
      ReadHamiltonianPathProblem(invocation.file);
  invocation.clock->EndPhase();
  const PathResult result = SolveHamiltonianPath(problem, request);
  invocation.clock->EndPhase();
  return WriteHamiltonianPath(invocation, out, problem, result);
}

// ReadRequest relies on these kinds: --improve may come without a value, which is why it tests the
// value before using it.
constexpr Option kHamiltonianPathOptions[] = {
    {"--effort", OptionValue::kRequired},
    {"--improve", OptionValue::kOptional},
    {"--heuristic-only", OptionValue::kNone},
};

}  // namespace

// The extern matters for a const object, which at namespace scope would otherwise be visible in
// its own source file only. The help text spells out the output formats and exit codes, so a
// change to WriteHamiltonianPath has to be made here as well.
extern const Command kHamiltonianPathCommand = {
    "path",
    "Hamiltonian path of low cost that ends at the last node",
    R"(usage: graphopt path [OPTIONS] FILE

Looks for an order of all nodes of FILE into one path of low total cost that
ends at the last node: a cycle through every node, closed by a link from the
last node to the first node of the path. FILE is - for standard input. It
runs HungarianMinimumWeightHamiltonianPath, then ImproveHamiltonianPath on
its links (what each promises is in include/graphopt.h). Both are
heuristics: the path is not always the cheapest, and a path may exist when
none is found. The format is told by the first line that is not a comment:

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
  --effort EFFORT      the work of the improvement, an integer >= 0 (default
                       GRAPHOPT_DEFAULT_EFFORT, 12); --improve[=EFFORT] is
                       the older spelling
  --heuristic-only     print HungarianMinimumWeightHamiltonianPath's own
                       links, without the improvement; when they form several
                       cycles, say so (exit code 5)
  --format text|json|csv
                       text (the default): 'path' and the nodes in order,
                       named as in FILE, from the successor of the last node
                       to the last node; then 'path cost' (its links),
                       'closing link cost' (the link from the last node back
                       to the first) and 'total cost' (the cycle), all exact;
                       then, unless --heuristic-only, 'cost before
                       improvement' (the heuristic's cycle, or 'none' when its
                       links formed several cycles or it found none);
                       json: {"status": "solved", "path": [...], "path_cost":
                       .., "closing_link_cost": .., "total_cost": ..,
                       "cost_before_improvement": .. or null};
                       csv: the header 'from,to,cost' and the links in path
                       order, the last one the closing link
  --timing             print the read, solve and write times on standard error
An option's value follows it after a space or '=' (--effort 20,
--effort=20).

When no path is found, text and json say so on standard output (and why,
when the input shows it: a node without an edge out or in), csv on standard
error; several cycles of --heuristic-only likewise (json "status":
"several_cycles").

Exit codes: 0 found; 1 no path found (none exists, or none was found);
2 malformed input (one line 'FILE:LINE: message' on standard error) or bad
usage; 3 out of memory; 4 standard output could not be written (a message on
standard error); 5 with --heuristic-only, the heuristic's links form several
cycles.
)",
    kHamiltonianPathOptions,
    RunHamiltonianPath,
};

}  // namespace graphopt_cli
