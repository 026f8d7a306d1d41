// SPDX-License-Identifier: MIT
// graphopt successors FILE: the potential direct successors of every node
// under a matrix of precedence constraints.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "graphopt.h"
#include "json_writer.h"
#include "limits.h"
#include "problem_reader.h"

namespace graphopt_cli {
namespace {

// The node count and the n x n constraint matrix, row-major.
struct ConstraintProblem {
  int32_t n = 0;
  std::vector<int32_t> constraints;
};

// `N` alone on the first line, then N x N integers separated by blanks and
// line breaks, laid out over the lines in any way. The matrix grows with what
// the file holds, so a huge N in a short file costs no memory.
ConstraintProblem ReadConstraints(std::string_view path) {
  ProblemReader reader(path);
  reader.FirstLine();
  reader.ExpectTokenCount(1, "N");
  ConstraintProblem problem;
  problem.n =
      static_cast<int32_t>(reader.Integer(0, 0, kInt32Max, "the node count"));
  // at most (2^31 - 1)^2 entries: fits in int64
  const int64_t entryCount =
      static_cast<int64_t>(problem.n) * static_cast<int64_t>(problem.n);
  const int64_t countLine = reader.LineNumber();
  while (reader.NextLine()) {
    for (std::size_t k = 0; k < reader.TokenCount(); ++k) {
      if (static_cast<int64_t>(problem.constraints.size()) == entryCount) {
        reader.Fail("more than the " + std::to_string(entryCount) +
                    " matrix entries of " + std::to_string(problem.n) +
                    " nodes");
      }
      problem.constraints.push_back(static_cast<int32_t>(
          reader.Integer(k, kInt32Min, kInt32Max, "the matrix entry")));
    }
  }
  if (static_cast<int64_t>(problem.constraints.size()) != entryCount) {
    reader.FailAt(countLine, "expected " + std::to_string(entryCount) +
                                 " matrix entries for " +
                                 std::to_string(problem.n) +
                                 " nodes, the input has " +
                                 std::to_string(problem.constraints.size()));
  }
  return problem;
}

// One cycle of the constraints (a nonzero entry (i, j) is an arc from i to
// j; a nonzero diagonal entry is a cycle of one node), its nodes in order,
// or empty when they are acyclic. A depth-first search over the matrix:
// n^2 steps and O(n) memory.
std::vector<int32_t> FindCycle(const ConstraintProblem& problem) {
  const std::size_t n = static_cast<std::size_t>(problem.n);
  enum : unsigned char { kUnseen, kOnStack, kDone };
  std::vector<unsigned char> state(n, kUnseen);
  std::vector<std::size_t> nextColumn(n, 0);  // per node: where its scan is
  std::vector<int32_t> stack;
  for (std::size_t root = 0; root < n; ++root) {
    if (state[root] != kUnseen) continue;
    state[root] = kOnStack;
    stack.push_back(static_cast<int32_t>(root));
    while (!stack.empty()) {
      const std::size_t node = static_cast<std::size_t>(stack.back());
      std::size_t& j = nextColumn[node];
      while (j < n &&
             (problem.constraints[node * n + j] == 0 || state[j] == kDone)) {
        ++j;
      }
      if (j == n) {
        state[node] = kDone;
        stack.pop_back();
        continue;
      }
      if (state[j] == kOnStack) {
        // the stack from j up to node, closed by the arc node -> j
        std::size_t from = stack.size() - 1;
        while (stack[from] != static_cast<int32_t>(j)) --from;
        return std::vector<int32_t>(
            stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end());
      }
      state[j] = kOnStack;
      stack.push_back(static_cast<int32_t>(j));
    }
  }
  return {};
}

// "0 -> 1 -> 2 -> 0", at most a dozen nodes shown
std::string CycleText(const std::vector<int32_t>& cycle) {
  constexpr std::size_t kShown = 12;
  std::string text;
  for (std::size_t k = 0; k < cycle.size(); ++k) {
    if (k == kShown - 1 && cycle.size() > kShown) {
      text += "\xE2\x80\xA6 -> ";  // …
      k = cycle.size() - 1;
    }
    text += std::to_string(cycle[k]) + " -> ";
  }
  return text + std::to_string(cycle.front());
}

// The pairs of `successors` in row-major order, and the cycle when there is
// one (JSON only; the warning on standard error names it for every format).
void WritePotentialSuccessors(const Invocation& invocation, Output& out,
                              int32_t n, const std::vector<int32_t>& successors,
                              const std::vector<int32_t>& cycle) {
  const OutputFormat format = invocation.format;
  const std::size_t width = static_cast<std::size_t>(n);
  if (format != OutputFormat::kJson) {
    const char separator = format == OutputFormat::kCsv ? ',' : ' ';
    if (format == OutputFormat::kCsv) out << "node,successor\n";
    for (std::size_t i = 0; i < width; ++i) {
      for (std::size_t j = 0; j < width; ++j) {
        if (successors[i * width + j] == 0) continue;
        out << static_cast<int64_t>(i) << separator << static_cast<int64_t>(j)
            << '\n';
      }
    }
    return;
  }
  JsonWriter json(out);
  json.BeginObject();
  json.Key("status");
  json.String("solved");
  json.Key("pairs");
  json.BeginArray();
  for (std::size_t i = 0; i < width; ++i) {
    for (std::size_t j = 0; j < width; ++j) {
      if (successors[i * width + j] == 0) continue;
      json.BeginArray();
      json.Integer(static_cast<int64_t>(i));
      json.Integer(static_cast<int64_t>(j));
      json.EndArray();
    }
  }
  json.EndArray();
  json.Key("cycle");
  if (cycle.empty()) {
    json.Null();
  } else {
    json.BeginArray();
    for (const int32_t node : cycle) json.Integer(node);
    json.EndArray();
  }
  json.EndObject();
}

int RunPotentialSuccessors(const Invocation& invocation, Output& out) {
  const ConstraintProblem problem = ReadConstraints(invocation.file);
  invocation.clock->EndPhase();
  std::vector<int32_t> successors(problem.constraints.size(), 0);
  IdentifyPotentialSuccessorsFromTopologicalConstraints(
      problem.n, problem.constraints.data(), successors.data());
  const std::vector<int32_t> cycle = FindCycle(problem);
  invocation.clock->EndPhase();
  if (!cycle.empty()) {
    std::cerr << "graphopt successors: warning: the constraints hold a cycle "
                 "of "
              << cycle.size() << (cycle.size() == 1 ? " node, " : " nodes, ")
              << CycleText(cycle)
              << " (the nodes in a cycle or behind one get no pairs)\n";
  }
  WritePotentialSuccessors(invocation, out, problem.n, successors, cycle);
  return kExitSuccess;
}

}  // namespace

extern const Command kPotentialSuccessorsCommand = {
    "successors",
    "potential direct successors under precedence constraints",
    R"(usage: graphopt successors [OPTIONS] FILE

Reads precedence constraints among N nodes and prints every pair I J for
which node J may come directly after node I in an order of all nodes that
meets the constraints. FILE is - for standard input. Its format:

  N                    the node count; nodes are numbered 0 .. N-1
  N x N integers       the constraint matrix, row by row, separated by blanks
                       and line breaks in any layout; a nonzero entry in row
                       I, column J says that node I must come before node J

Entries are 32-bit signed integers. Lines whose first field is 'c' or starts
with '#' are comments.

For acyclic constraints every pair where J can directly follow I is printed,
together with a few pairs where some node must come between the two (a link
of the chains the nodes are split into, or the first node of another chain
that I reaches); no pair where J must come before I. Nodes held back by
cyclic constraints get no pairs, and a warning on standard error names one
cycle.

Options:
  --format text|json|csv
                       text (the default): one line 'I J' per pair, in
                       ascending order of I, then J;
                       json: {"status": "solved", "pairs": [[I, J], ...],
                       "cycle": null or [the nodes of one cycle]};
                       csv: the header 'node,successor' and one line per pair
  --timing             print the read, solve and write times on standard error

Exit codes: 0 done; 2 malformed input (one line 'FILE:LINE: message' on
standard error) or bad usage; 3 out of memory; 4 standard output could not
be written (a message on standard error).
)",
    {},
    RunPotentialSuccessors,
};

}  // namespace graphopt_cli
