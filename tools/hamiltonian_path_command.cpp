// SPDX-License-Identifier: MIT
// graphopt path FILE: a Hamiltonian path of low cost that ends at the last
// node, from a TSPLIB file (explicit weights or coordinates) or the plain
// edge-list format.
#include <algorithm>
#include <charconv>
#include <cmath>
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

namespace graphopt_cli {
namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
// The largest matrix whose n * (n - 1) links fit in an int32 edge count.
constexpr int64_t kLargestDimension = 46341;

// A directed problem ready for the library, with the number under which the
// file knows node 0.
struct HamiltonianPathProblem {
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
    reader.Fail("expected '" + Shown(keyword.key) + ": VALUE'");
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
              "', found '" + Shown(found) + "'");
}

// The node count of a DIMENSION line; at most kLargestDimension, so that
// every link of the matrix can be passed to the library.
int64_t ParseDimension(const ProblemReader& reader, std::string_view value) {
  int64_t dimension = 0;
  const auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), dimension);
  if (error == std::errc::invalid_argument ||
      end != value.data() + value.size()) {
    reader.Fail("the dimension must be an integer, found '" + Shown(value) +
                "'");
  }
  if (error == std::errc::result_out_of_range || dimension < 0 ||
      dimension > kLargestDimension) {
    reader.Fail("the dimension " + Shown(value) + " is outside [0, " +
                std::to_string(kLargestDimension) + "]");
  }
  return dimension;
}

// How the costs of a TSPLIB file are given.
enum class WeightType {
  kExplicit,
  kEuclidean,
  kCeiling,
  kGeographic,
  kPseudoEuclidean
};

// Which entries an EDGE_WEIGHT_SECTION lists, row by row. The triangles are
// symmetric: entry (i, j) is also the cost of (j, i).
enum class WeightFormat {
  kFullMatrix,
  kUpperRow,
  kLowerRow,
  kUpperDiagRow,
  kLowerDiagRow
};

struct WeightTypeName {
  std::string_view name;
  WeightType type;
};
constexpr WeightTypeName kWeightTypes[] = {
    {"EXPLICIT", WeightType::kExplicit},   {"EUC_2D", WeightType::kEuclidean},
    {"CEIL_2D", WeightType::kCeiling},     {"GEO", WeightType::kGeographic},
    {"ATT", WeightType::kPseudoEuclidean},
};
struct WeightFormatName {
  std::string_view name;
  WeightFormat format;
};
constexpr WeightFormatName kWeightFormats[] = {
    {"FULL_MATRIX", WeightFormat::kFullMatrix},
    {"UPPER_ROW", WeightFormat::kUpperRow},
    {"LOWER_ROW", WeightFormat::kLowerRow},
    {"UPPER_DIAG_ROW", WeightFormat::kUpperDiagRow},
    {"LOWER_DIAG_ROW", WeightFormat::kLowerDiagRow},
};

// The number of entries a section of `format` holds for `n` nodes; fits in
// int64 since n <= kLargestDimension.
int64_t EntryCount(WeightFormat format, int64_t n) {
  switch (format) {
    case WeightFormat::kFullMatrix:
      return n * n;
    case WeightFormat::kUpperRow:
    case WeightFormat::kLowerRow:
      return n * (n - 1) / 2;
    case WeightFormat::kUpperDiagRow:
    case WeightFormat::kLowerDiagRow:
      break;
  }
  return n * (n + 1) / 2;
}

// The index in the section of the entry that gives the cost of (i, j),
// i != j.
int64_t EntryIndex(WeightFormat format, int64_t n, int64_t i, int64_t j) {
  if (format == WeightFormat::kFullMatrix) return i * n + j;
  const int64_t row = std::min(i, j);
  const int64_t column = std::max(i, j);
  switch (format) {
    case WeightFormat::kUpperRow:  // rows 0 .. n-2, columns row+1 .. n-1
      return row * (n - 1) - row * (row - 1) / 2 + (column - row - 1);
    case WeightFormat::kUpperDiagRow:  // rows 0 .. n-1, columns row .. n-1
      return row * n - row * (row - 1) / 2 + (column - row);
    case WeightFormat::kLowerRow:  // rows 1 .. n-1, columns 0 .. row-1
      return column * (column - 1) / 2 + row;
    default:  // LOWER_DIAG_ROW: rows 0 .. n-1, columns 0 .. row
      return column * (column + 1) / 2 + row;
  }
}

// The costs between TSPLIB coordinates, with TSPLIB's rounding rules; the
// double arithmetic is that of TSPLIB's own definitions, so every file gets
// the distances its published optimum was computed with.
class CoordinateCosts {
 public:
  CoordinateCosts(WeightType type, std::vector<double> x, std::vector<double> y)
      : type_(type), x_(std::move(x)), y_(std::move(y)) {
    if (type_ == WeightType::kGeographic) {
      // x is the latitude, y the longitude, as DDD.MM (degrees, minutes)
      for (std::vector<double>* angles : {&x_, &y_}) {
        for (double& angle : *angles) angle = GeographicRadians(angle);
      }
    }
  }

  // The cost between nodes i and j, i != j, or nothing when it is beyond
  // the 32-bit range.
  std::optional<int32_t> Cost(std::size_t i, std::size_t j) const {
    const double dx = x_[i] - x_[j];
    const double dy = y_[i] - y_[j];
    double cost = 0;
    switch (type_) {
      case WeightType::kEuclidean:
        cost = NearestInteger(std::sqrt(dx * dx + dy * dy));
        break;
      case WeightType::kCeiling:
        cost = std::ceil(std::sqrt(dx * dx + dy * dy));
        break;
      case WeightType::kPseudoEuclidean: {
        const double r = std::sqrt((dx * dx + dy * dy) / 10.0);
        const double t = NearestInteger(r);
        cost = t < r ? t + 1 : t;
        break;
      }
      case WeightType::kGeographic: {
        constexpr double kEarthRadius = 6378.388;
        const double q1 = std::cos(y_[i] - y_[j]);
        const double q2 = std::cos(x_[i] - x_[j]);
        const double q3 = std::cos(x_[i] + x_[j]);
        const double argument =
            std::clamp(0.5 * ((1.0 + q1) * q2 - (1.0 - q1) * q3), -1.0, 1.0);
        cost = std::trunc(kEarthRadius * std::acos(argument) + 1.0);
        break;
      }
      case WeightType::kExplicit:
        break;
    }
    if (!(cost <= static_cast<double>(kInt32Max))) return std::nullopt;
    return static_cast<int32_t>(cost);
  }

 private:
  // TSPLIB's nint for the non-negative values it is applied to
  static double NearestInteger(double value) { return std::trunc(value + 0.5); }

  // DDD.MM to radians with TSPLIB's value of pi; the degrees are the value
  // truncated toward zero
  static double GeographicRadians(double value) {
    constexpr double kPi = 3.141592;
    const double degrees = std::trunc(value);
    const double minutes = value - degrees;
    return kPi * (degrees + 5.0 * minutes / 3.0) / 180.0;
  }

  WeightType type_;
  std::vector<double> x_;  // per node: its first coordinate
  std::vector<double> y_;  // per node: its second coordinate
};

// A finite decimal number, as TSPLIB coordinates are written.
double Coordinate(const ProblemReader& reader, std::size_t index) {
  const std::string_view token = reader.Token(index);
  const char* first = token.data();
  const char* last = token.data() + token.size();
  if (token.size() > 1 && token.front() == '+') ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || !std::isfinite(value)) {
    reader.Fail("the coordinate must be a finite number, found '" +
                Shown(token) + "'");
  }
  return value;
}

bool IsSectionKeyword(std::string_view token) {
  return token == "EDGE_WEIGHT_SECTION" || token == "NODE_COORD_SECTION" ||
         token == "DISPLAY_DATA_SECTION";
}

// TSPLIB: the keyword lines, then the sections (EDGE_WEIGHT_SECTION with the
// entries of EDGE_WEIGHT_FORMAT for explicit costs, NODE_COORD_SECTION with
// one line 'ID X Y' per node for coordinates, DISPLAY_DATA_SECTION read
// over), then an optional EOF. The cost of j directly after i is entry
// (i, j) or the distance between their coordinates. The reader stands on the
// first keyword line.
HamiltonianPathProblem ReadTsplib(ProblemReader& reader) {
  int64_t dimension = -1;
  bool typeSeen = false;
  std::optional<WeightType> weightType;
  WeightFormat weightFormat = WeightFormat::kFullMatrix;
  bool formatKnown = false;  // weightFormat was given
  std::string_view formatName;
  while (!IsSectionKeyword(SplitKeyword(reader).key)) {
    const Keyword keyword = SplitKeyword(reader);
    const std::string_view key = keyword.key;
    if (key == "NAME" || key == "COMMENT" || key == "DISPLAY_DATA_TYPE" ||
        key == "NODE_COORD_TYPE") {
      // informative only
    } else if (key == "TYPE") {
      ExpectValue(reader, keyword, "ATSP", "TSP");
      typeSeen = true;
    } else if (key == "DIMENSION") {
      dimension = ParseDimension(reader, SingleValue(reader, keyword));
    } else if (key == "EDGE_WEIGHT_TYPE") {
      const std::string_view value = SingleValue(reader, keyword);
      weightType.reset();
      for (const WeightTypeName& known : kWeightTypes) {
        if (known.name == value) weightType = known.type;
      }
      if (!weightType) {
        reader.Fail(
            "expected EDGE_WEIGHT_TYPE 'EXPLICIT', 'EUC_2D', "
            "'CEIL_2D', 'GEO' or 'ATT', found '" +
            Shown(value) + "'");
      }
    } else if (key == "EDGE_WEIGHT_FORMAT") {
      const std::string_view value = SingleValue(reader, keyword);
      formatKnown = false;
      for (const WeightFormatName& known : kWeightFormats) {
        if (known.name == value) {
          weightFormat = known.format;
          formatKnown = true;
        }
      }
      if (!formatKnown && value != "FUNCTION") {
        reader.Fail(
            "expected EDGE_WEIGHT_FORMAT 'FULL_MATRIX', 'UPPER_ROW', "
            "'LOWER_ROW', 'UPPER_DIAG_ROW' or 'LOWER_DIAG_ROW', "
            "found '" +
            Shown(value) + "'");
      }
      formatName = value;
    } else if (key == "EOF") {
      reader.Fail("EOF before EDGE_WEIGHT_SECTION");
    } else {
      reader.Fail("unsupported TSPLIB keyword '" + Shown(key) + "'");
    }
    if (!reader.NextLine()) {
      reader.FailAt(0, weightType && *weightType != WeightType::kExplicit
                           ? "no NODE_COORD_SECTION in the input"
                           : "no EDGE_WEIGHT_SECTION in the input");
    }
  }
  const std::string_view firstSection = SplitKeyword(reader).key;
  const std::string section(firstSection);
  if (!typeSeen) reader.Fail(section + " without TYPE");
  if (dimension < 0) reader.Fail(section + " without DIMENSION");
  if (!weightType) reader.Fail(section + " without EDGE_WEIGHT_TYPE");
  const bool explicitCosts = *weightType == WeightType::kExplicit;
  if (explicitCosts && !formatKnown) {
    if (formatName == "FUNCTION") {
      reader.Fail(
          "EDGE_WEIGHT_FORMAT 'FUNCTION' with EDGE_WEIGHT_TYPE "
          "'EXPLICIT'");
    }
    reader.Fail("EDGE_WEIGHT_SECTION without EDGE_WEIGHT_FORMAT");
  }
  // the section with the costs; any other (display data, or coordinates of
  // an explicit file) is read over
  const std::string_view wanted =
      explicitCosts ? "EDGE_WEIGHT_SECTION" : "NODE_COORD_SECTION";

  HamiltonianPathProblem problem;
  problem.n = static_cast<int32_t>(dimension);
  problem.firstName = 1;
  std::vector<int32_t> entries;  // of an explicit section, in file order
  std::vector<double> x;  // per node: the coordinates of a coordinate section
  std::vector<double> y;
  bool costsRead = false;
  int64_t sectionLine = 0;
  // the keyword that ended the last section read: a section keyword, EOF,
  // or empty at the end of the input
  std::string_view ending = firstSection;
  while (IsSectionKeyword(ending)) {
    if (reader.TokenCount() != 1) {
      reader.Fail("expected '" + std::string(ending) + "'");
    }
    const bool readIt = ending == wanted;
    if (readIt && costsRead) reader.Fail("a second " + std::string(wanted));
    ending = {};
    if (!readIt) {
      while (reader.NextLine()) {
        if (reader.Token(0) == "EOF" || IsSectionKeyword(reader.Token(0))) {
          ending = SplitKeyword(reader).key;
          break;
        }
      }
      continue;
    }
    costsRead = true;
    sectionLine = reader.LineNumber();
    if (explicitCosts) {
      // the entries as they come, so a huge dimension costs no memory
      // before the file shows its entries
      const int64_t entryCount = EntryCount(weightFormat, dimension);
      while (ending.empty() && reader.NextLine()) {
        for (std::size_t k = 0; k < reader.TokenCount(); ++k) {
          if (reader.Token(k) == "EOF" || IsSectionKeyword(reader.Token(k))) {
            ending = reader.Token(k);
            break;
          }
          if (static_cast<int64_t>(entries.size()) == entryCount) {
            reader.Fail("more than the " + std::to_string(entryCount) +
                        " matrix entries of dimension " +
                        std::to_string(dimension));
          }
          entries.push_back(static_cast<int32_t>(
              reader.Integer(k, kInt32Min, kInt32Max, "the matrix entry")));
        }
      }
      if (static_cast<int64_t>(entries.size()) != entryCount) {
        reader.FailAt(sectionLine, "expected " + std::to_string(entryCount) +
                                       " matrix entries for dimension " +
                                       std::to_string(dimension) +
                                       ", the input has " +
                                       std::to_string(entries.size()));
      }
    } else {
      // 'ID X Y' lines in any order, each node once
      std::vector<std::pair<int64_t, std::pair<double, double>>> nodes;
      while (reader.NextLine()) {
        if (reader.Token(0) == "EOF" || IsSectionKeyword(reader.Token(0))) {
          ending = SplitKeyword(reader).key;
          break;
        }
        if (static_cast<int64_t>(nodes.size()) == dimension) {
          reader.Fail("more than the " + std::to_string(dimension) +
                      " nodes of dimension " + std::to_string(dimension));
        }
        reader.ExpectTokenCount(3, "ID X Y");
        const int64_t id = reader.Integer(0, 1, dimension, "the node");
        nodes.push_back({id, {Coordinate(reader, 1), Coordinate(reader, 2)}});
      }
      if (static_cast<int64_t>(nodes.size()) != dimension) {
        reader.FailAt(sectionLine,
                      "expected " + std::to_string(dimension) +
                          " nodes for dimension " + std::to_string(dimension) +
                          ", the input has " + std::to_string(nodes.size()));
      }
      std::sort(nodes.begin(), nodes.end());
      for (std::size_t k = 0; k < nodes.size(); ++k) {
        if (nodes[k].first != static_cast<int64_t>(k) + 1) {
          reader.FailAt(sectionLine, "node " + std::to_string(nodes[k].first) +
                                         " has two coordinate lines");
        }
        x.push_back(nodes[k].second.first);
        y.push_back(nodes[k].second.second);
      }
    }
  }
  if (!costsRead)
    reader.FailAt(0, "no " + std::string(wanted) + " in the input");

  // every link, row by row as in a full matrix; the diagonal is no link
  const std::size_t n = static_cast<std::size_t>(dimension);
  problem.edges.reserve(n * (n == 0 ? 0 : n - 1));
  const CoordinateCosts coordinates(*weightType, std::move(x), std::move(y));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      if (i == j) continue;
      int32_t cost = 0;
      if (explicitCosts) {
        cost = entries[static_cast<std::size_t>(
            EntryIndex(weightFormat, dimension, static_cast<int64_t>(i),
                       static_cast<int64_t>(j)))];
      } else if (const std::optional<int32_t> distance =
                     coordinates.Cost(i, j)) {
        cost = *distance;
      } else {
        reader.FailAt(sectionLine, "the distance between nodes " +
                                       std::to_string(i + 1) + " and " +
                                       std::to_string(j + 1) +
                                       " is beyond the 32-bit cost range");
      }
      problem.edges.push_back(
          Edge{static_cast<int32_t>(i), static_cast<int32_t>(j), cost});
    }
  }
  return problem;
}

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
  return ReadTsplib(reader);
}

// The effort of --improve or --improve=EFFORT, or nothing without either.
std::optional<int32_t> ImproveOption(const Invocation& invocation) {
  std::optional<int32_t> effort;
  for (const std::string_view flag : invocation.flags) {
    if (flag == "--improve") {
      effort = GRAPHOPT_DEFAULT_EFFORT;
    } else if (flag.starts_with("--improve=")) {
      const std::string_view value = flag.substr(10);
      int64_t parsed = -1;
      const auto [end, error] =
          std::from_chars(value.data(), value.data() + value.size(), parsed);
      if (error != std::errc() || end != value.data() + value.size() ||
          parsed < 0 || parsed > kInt32Max) {
        throw UsageError("--improve=EFFORT needs an integer in [0, "
                         "2147483647], found '" + Shown(value) + "'");
      }
      effort = static_cast<int32_t>(parsed);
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
    if (ImproveHamiltonianPath(problem.n,
                               static_cast<int32_t>(problem.edges.size()),
                               problem.edges.data(), 0, nullptr, *effort,
                               successor.data()) == 0) {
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
