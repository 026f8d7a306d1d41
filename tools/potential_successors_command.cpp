// graphopt successors FILE: the potential direct successors of every node
// under a matrix of precedence constraints.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "command.h"
#include "graphopt.h"
#include "problem_reader.h"

namespace graphopt_cli {
namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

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
  if (!reader.NextLine()) reader.FailAt(0, "no problem in the input");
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

int RunSuccessors(std::span<const std::string_view> arguments,
                  std::ostream& out) {
  if (arguments.size() != 1) {
    throw UsageError("expected one FILE (or - for standard input)");
  }
  const ConstraintProblem problem = ReadConstraints(arguments[0]);
  std::vector<int32_t> successors(problem.constraints.size(), 0);
  IdentifyPotentialSuccessorsFromTopologicalConstraints(
      problem.n, problem.constraints.data(), successors.data());

  // row-major order; written in blocks, since there may be n * (n - 1) lines
  std::string text;
  const std::size_t width = static_cast<std::size_t>(problem.n);
  for (std::size_t i = 0; i < width; ++i) {
    for (std::size_t j = 0; j < width; ++j) {
      if (successors[i * width + j] == 0) continue;
      text += std::to_string(i);
      text += ' ';
      text += std::to_string(j);
      text += '\n';
    }
    if (text.size() >= (std::size_t{1} << 20)) {
      out << text;
      text.clear();
    }
  }
  out << text;
  return kExitSuccess;
}

}  // namespace

extern const Command kSuccessorsCommand = {
    "successors",
    "potential direct successors under precedence constraints",
    R"(usage: graphopt successors FILE

Reads precedence constraints among N nodes and prints every pair I J for
which node J may come directly after node I in an order of all nodes that
meets the constraints. FILE is - for standard input. Its format:

  N                    the node count; nodes are numbered 0 .. N-1
  N x N integers       the constraint matrix, row by row, separated by blanks
                       and line breaks in any layout; a nonzero entry in row
                       I, column J says that node I must come before node J

Entries are 32-bit signed integers. Lines whose first field is 'c' or starts
with '#' are comments.

Prints one line 'I J' per marked pair, in ascending order of I, then J. For
acyclic constraints every pair where J can directly follow I is printed,
together with a few pairs where some node must come between the two; no pair
where J must come before I. Nodes held back by cyclic constraints get no
pairs.

Exit codes: 0 done; 2 malformed input (one line 'FILE:LINE: message' on
standard error) or bad usage.
)",
    RunSuccessors,
};

}  // namespace graphopt_cli
