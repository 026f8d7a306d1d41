// graphopt path FILE: a Hamiltonian path of low cost that ends at the last
// node, from a TSPLIB matrix or the plain edge-list format.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "command.h"
#include "graphopt.h"
#include "problem_reader.h"

namespace graphopt_cli {
namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
// The largest matrix whose n * (n - 1) links fit in an int32 edge count.
constexpr int64_t kLargestDimension = 46341;

// A directed problem ready for the library, with the number under which the
// file knows node 0.
struct PathProblem {
  int32_t n = 0;
  std::vector<Edge> edges;
  int64_t firstName = 0;  // TSPLIB numbers its nodes from 1
};

// One TSPLIB keyword line, "KEY: VALUE", "KEY : VALUE" or "KEY:VALUE",
// split into its keyword and the tokens after the colon.
struct Keyword {
  std::string_view key;
  std::vector<std::string_view> values;
};

Keyword SplitKeyword(const ProblemReader& reader) {
  Keyword keyword;
  std::string_view first = reader.Token(0);
  std::size_t next = 1;
  const std::size_t colon = first.find(':');
  if (colon != std::string_view::npos) {
    keyword.key = first.substr(0, colon);
    if (colon + 1 < first.size())
      keyword.values.push_back(first.substr(colon + 1));
  } else {
    keyword.key = first;
    if (reader.TokenCount() > 1 && reader.Token(1).front() == ':') {
      const std::string_view rest = reader.Token(1).substr(1);
      if (!rest.empty()) keyword.values.push_back(rest);
      next = 2;
    }
  }
  for (std::size_t k = next; k < reader.TokenCount(); ++k) {
    keyword.values.push_back(reader.Token(k));
  }
  return keyword;
}

// The single value of a keyword that takes one.
std::string_view SingleValue(const ProblemReader& reader,
                             const Keyword& keyword) {
  if (keyword.values.size() != 1) {
    reader.Fail("expected '" + std::string(keyword.key) + ": VALUE'");
  }
  return keyword.values[0];
}

void ExpectValue(const ProblemReader& reader, const Keyword& keyword,
                 std::string_view value, std::string_view alternative = {}) {
  const std::string_view found = SingleValue(reader, keyword);
  if (found == value || (!alternative.empty() && found == alternative)) return;
  std::string expected = std::string(value);
  if (!alternative.empty()) expected += "' or '" + std::string(alternative);
  reader.Fail("expected " + std::string(keyword.key) + " '" + expected +
              "', found '" + std::string(found) + "'");
}

// The node count of a DIMENSION line; at most kLargestDimension, so that
// every link of the matrix can be passed to the library.
int64_t ParseDimension(const ProblemReader& reader, std::string_view value) {
  int64_t dimension = 0;
  const auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), dimension);
  if (error == std::errc::invalid_argument ||
      end != value.data() + value.size()) {
    reader.Fail("the dimension must be an integer, found '" +
                std::string(value) + "'");
  }
  if (error == std::errc::result_out_of_range || dimension < 0 ||
      dimension > kLargestDimension) {
    reader.Fail("the dimension " + std::string(value) + " is outside [0, " +
                std::to_string(kLargestDimension) + "]");
  }
  return dimension;
}

// TSPLIB, explicit full matrix: the keyword lines, then
// EDGE_WEIGHT_SECTION and DIMENSION x DIMENSION entries, row by row, then an
// optional EOF. Entry (i, j) is the cost of j directly after i; the diagonal
// is ignored. The reader stands on the first keyword line.
PathProblem ReadTsplib(ProblemReader& reader) {
  int64_t dimension = -1;
  bool typeSeen = false;
  bool weightTypeSeen = false;
  bool formatSeen = false;
  while (true) {
    const Keyword keyword = SplitKeyword(reader);
    const std::string_view key = keyword.key;
    if (key == "EDGE_WEIGHT_SECTION") break;
    if (key == "NAME" || key == "COMMENT" || key == "DISPLAY_DATA_TYPE") {
      // informative only
    } else if (key == "TYPE") {
      ExpectValue(reader, keyword, "ATSP", "TSP");
      typeSeen = true;
    } else if (key == "DIMENSION") {
      dimension = ParseDimension(reader, SingleValue(reader, keyword));
    } else if (key == "EDGE_WEIGHT_TYPE") {
      ExpectValue(reader, keyword, "EXPLICIT");
      weightTypeSeen = true;
    } else if (key == "EDGE_WEIGHT_FORMAT") {
      ExpectValue(reader, keyword, "FULL_MATRIX");
      formatSeen = true;
    } else if (key == "EOF") {
      reader.Fail("EOF before EDGE_WEIGHT_SECTION");
    } else {
      reader.Fail("unsupported TSPLIB keyword '" + std::string(key) + "'");
    }
    if (!reader.NextLine()) {
      reader.FailAt(0, "no EDGE_WEIGHT_SECTION in the input");
    }
  }
  if (!typeSeen) reader.Fail("EDGE_WEIGHT_SECTION without TYPE");
  if (dimension < 0) reader.Fail("EDGE_WEIGHT_SECTION without DIMENSION");
  if (!weightTypeSeen) {
    reader.Fail("EDGE_WEIGHT_SECTION without EDGE_WEIGHT_TYPE");
  }
  if (!formatSeen)
    reader.Fail("EDGE_WEIGHT_SECTION without EDGE_WEIGHT_FORMAT");
  if (reader.TokenCount() != 1) reader.Fail("expected 'EDGE_WEIGHT_SECTION'");

  PathProblem problem;
  problem.n = static_cast<int32_t>(dimension);
  problem.firstName = 1;
  problem.edges.reserve(static_cast<std::size_t>(
      dimension * std::max<int64_t>(dimension - 1, 0)));
  const int64_t entryCount = dimension * dimension;
  const int64_t sectionLine = reader.LineNumber();
  int64_t entries = 0;
  bool endSeen = false;
  while (!endSeen && reader.NextLine()) {
    for (std::size_t k = 0; k < reader.TokenCount(); ++k) {
      if (reader.Token(k) == "EOF") {
        endSeen = true;
        break;
      }
      if (entries == entryCount) {
        reader.Fail("more than the " + std::to_string(entryCount) +
                    " matrix entries of dimension " +
                    std::to_string(dimension));
      }
      const int64_t cost =
          reader.Integer(k, kInt32Min, kInt32Max, "the matrix entry");
      const int32_t i = static_cast<int32_t>(entries / dimension);
      const int32_t j = static_cast<int32_t>(entries % dimension);
      if (i != j)
        problem.edges.push_back(Edge{i, j, static_cast<int32_t>(cost)});
      ++entries;
    }
  }
  if (entries != entryCount) {
    reader.FailAt(sectionLine, "expected " + std::to_string(entryCount) +
                                   " matrix entries for dimension " +
                                   std::to_string(dimension) +
                                   ", the input has " +
                                   std::to_string(entries));
  }
  return problem;
}

PathProblem ReadPathProblem(std::string_view path) {
  ProblemReader reader(path);
  if (!reader.NextLine()) reader.FailAt(0, "no problem in the input");
  const char c = reader.Token(0).front();
  if (c == '+' || c == '-' || (c >= '0' && c <= '9')) {
    EdgeListProblem edgeList = ReadEdgeList(reader);
    PathProblem problem;
    problem.n = edgeList.n;
    problem.edges = std::move(edgeList.edges);
    return problem;
  }
  return ReadTsplib(reader);
}

int RunPath(std::span<const std::string_view> arguments, std::ostream& out) {
  if (arguments.size() != 1) {
    throw UsageError("expected one FILE (or - for standard input)");
  }
  const PathProblem problem = ReadPathProblem(arguments[0]);
  const std::size_t n = static_cast<std::size_t>(problem.n);
  std::vector<int32_t> successor(n);
  if (HungarianMinimumWeightHamiltonianPath(
          problem.n, static_cast<int32_t>(problem.edges.size()),
          problem.edges.data(), successor.data()) == 0) {
    out << "no Hamiltonian path found\n";
    return kExitNoSolution;
  }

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
    out << "no Hamiltonian path: the links form " << cycles
        << " cycles, and the one through the last node holds " << pathLength
        << " of the " << n << " nodes\n";
    return kExitNoSolution;
  }

  // at most 2^31 links of at most 2^31 in magnitude: every sum fits 63 bits
  std::string text = "path";
  int64_t pathCost = 0;
  for (int32_t x = successor[lastNode];; x = successor[x]) {
    text += ' ' + std::to_string(x + problem.firstName);
    if (x == lastNode) break;
    pathCost += linkCost[x];
  }
  const int64_t closingCost = linkCost[lastNode];
  text += "\npath cost " + std::to_string(pathCost) + "\nclosing link cost " +
          std::to_string(closingCost) + "\ntotal cost " +
          std::to_string(pathCost + closingCost) + '\n';
  out << text;
  return kExitSuccess;
}

}  // namespace

extern const Command kPathCommand = {
    "path",
    "Hamiltonian path of low cost that ends at the last node",
    R"(usage: graphopt path FILE

Looks for an order of all nodes of FILE into one path of low total cost that
ends at the last node: a cycle through every node, closed by a link from the
last node to the first node of the path. FILE is - for standard input. The
search is a heuristic: the path is not always the cheapest, and a path may
exist when none is found. The format is told by the first line that is not a
comment:

TSPLIB (first line a keyword):
  TYPE: ATSP or TSP, EDGE_WEIGHT_TYPE: EXPLICIT, EDGE_WEIGHT_FORMAT: FULL_MATRIX,
  DIMENSION: N, then EDGE_WEIGHT_SECTION and the N x N matrix row by row;
  entry (i, j) is the cost of node j directly after node i, the diagonal is
  ignored, and nodes are numbered 1 .. N. NAME and COMMENT are read over.

Edge list (first line a number):
  N                    N nodes, numbered 0 .. N-1; the last one is N-1
  LEFT RIGHT COST      node RIGHT may directly follow node LEFT at COST

Costs are 32-bit signed integers; of repeated pairs the cheapest counts, and
edges from a node to itself are no links. Lines whose first field is 'c' or
starts with '#' are comments.

Prints 'path' and the nodes in order, named as in FILE, from the successor of
the last node to the last node; then 'path cost' (its links), 'closing link
cost' (the link from the last node back to the first) and 'total cost' (the
cycle), all exact.

Exit codes: 0 found; 1 no path found, or the links form several cycles (said
on standard output); 2 malformed input (one line 'FILE:LINE: message' on
standard error) or bad usage.
)",
    RunPath,
};

}  // namespace graphopt_cli
