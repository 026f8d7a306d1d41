// SPDX-License-Identifier: MIT
#include "tsplib_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "limits.h"

namespace graphopt_cli {
namespace {

// The largest matrix whose n * (n - 1) links fit in an int32 edge count.
constexpr int64_t kLargestDimension = 46341;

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

// The value of `keyword`, which must be one of `accepted`.
std::string_view ExpectOneOf(const ProblemReader& reader,
                             const Keyword& keyword,
                             std::span<const std::string_view> accepted) {
  const std::string_view found = SingleValue(reader, keyword);
  std::string expected;
  for (std::size_t k = 0; k < accepted.size(); ++k) {
    if (accepted[k] == found) return found;
    if (k > 0) expected += k + 1 == accepted.size() ? " or " : ", ";
    expected += '\'';
    expected.append(accepted[k]);
    expected += '\'';
  }
  reader.Fail("expected " + std::string(keyword.key) + " " + expected +
              ", found '" + Shown(found) + "'");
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

}  // namespace

// TSPLIB: the keyword lines, then the sections (EDGE_WEIGHT_SECTION with the
// entries of EDGE_WEIGHT_FORMAT for explicit costs, NODE_COORD_SECTION with
// one line 'ID X Y' per node for coordinates, DISPLAY_DATA_SECTION read
// over), then an optional EOF. The cost of j directly after i is entry
// (i, j) or the distance between their coordinates. The reader stands on the
// first keyword line.
TsplibProblem ReadTsplib(ProblemReader& reader,
                         std::span<const std::string_view> types) {
  int64_t dimension = -1;
  bool typeSeen = false;
  bool sop = false;  // TYPE: SOP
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
      sop = ExpectOneOf(reader, keyword, types) == "SOP";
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

  TsplibProblem problem;
  problem.n = static_cast<int32_t>(dimension);
  std::vector<int32_t> entries;  // of an explicit section, in file order
  std::vector<double> x;  // per node: the coordinates of a coordinate section
  std::vector<double> y;
  std::vector<int64_t> coordinateLine;  // per node: its line in the section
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
      // a SOP section holds the dimension once more, then the entries
      const int64_t sectionCount = entryCount + (sop ? 1 : 0);
      int64_t firstEntryLine = 0;
      while (ending.empty() && reader.NextLine()) {
        for (std::size_t k = 0; k < reader.TokenCount(); ++k) {
          if (reader.Token(k) == "EOF" || IsSectionKeyword(reader.Token(k))) {
            ending = reader.Token(k);
            break;
          }
          if (static_cast<int64_t>(entries.size()) == sectionCount) {
            reader.Fail("more than the " + std::to_string(entryCount) +
                        " matrix entries of dimension " +
                        std::to_string(dimension));
          }
          if (entries.empty()) firstEntryLine = reader.LineNumber();
          entries.push_back(static_cast<int32_t>(
              reader.Integer(k, kInt32Min, kInt32Max, "the matrix entry")));
        }
      }
      if (sop && !entries.empty() && entries.front() != dimension) {
        // a section of exactly the matrix's entries left the dimension out
        reader.FailAt(
            static_cast<int64_t>(entries.size()) == entryCount ? sectionLine
                                                               : firstEntryLine,
            static_cast<int64_t>(entries.size()) == entryCount
                ? "a SOP " + std::string(wanted) +
                      " begins with the dimension, " +
                      std::to_string(dimension) + ", then its " +
                      std::to_string(entryCount) +
                      " matrix entries: this one has the entries without it"
                : "the section repeats the dimension as " +
                      std::to_string(entries.front()) + ", not " +
                      std::to_string(dimension));
      }
      if (sop && !entries.empty()) entries.erase(entries.begin());
      if (static_cast<int64_t>(entries.size()) != entryCount) {
        reader.FailAt(sectionLine, "expected " + std::to_string(entryCount) +
                                       " matrix entries for dimension " +
                                       std::to_string(dimension) +
                                       ", the input has " +
                                       std::to_string(entries.size()));
      }
    } else {
      // 'ID X Y' lines in any order, each node once
      struct NodeLine {
        int64_t id;
        int64_t line;  // where the file gives the node's coordinates
        double x;
        double y;
      };
      std::vector<NodeLine> nodes;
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
        nodes.push_back(NodeLine{id, reader.LineNumber(), Coordinate(reader, 1),
                                 Coordinate(reader, 2)});
      }
      if (static_cast<int64_t>(nodes.size()) != dimension) {
        reader.FailAt(sectionLine,
                      "expected " + std::to_string(dimension) +
                          " nodes for dimension " + std::to_string(dimension) +
                          ", the input has " + std::to_string(nodes.size()));
      }
      // by id, and of one id the first line first: the second is to blame
      std::sort(nodes.begin(), nodes.end(),
                [](const NodeLine& a, const NodeLine& b) {
                  return a.id != b.id ? a.id < b.id : a.line < b.line;
                });
      for (std::size_t k = 1; k < nodes.size(); ++k) {
        if (nodes[k].id == nodes[k - 1].id) {
          reader.FailAt(nodes[k].line, "node " + std::to_string(nodes[k].id) +
                                           " has two coordinate lines");
        }
      }
      for (const NodeLine& node : nodes) {
        x.push_back(node.x);
        y.push_back(node.y);
        coordinateLine.push_back(node.line);
      }
    }
  }
  if (!costsRead)
    reader.FailAt(0, "no " + std::string(wanted) + " in the input");

  // every link, row by row as in a full matrix; the diagonal is no link
  const std::size_t n = static_cast<std::size_t>(dimension);
  problem.edges.reserve(n * (n == 0 ? 0 : n - 1));
  const std::size_t lastNode = n - 1;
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
        reader.FailAt(std::max(coordinateLine[i], coordinateLine[j]),
                      "the distance between nodes " + std::to_string(i + 1) +
                          " and " + std::to_string(j + 1) +
                          " is beyond the 32-bit cost range");
      }
      if (sop && cost == -1) {
        problem.precedences.push_back(static_cast<int32_t>(j));
        problem.precedences.push_back(static_cast<int32_t>(i));
      } else if (!sop || i != lastNode) {
        problem.edges.push_back(
            Edge{static_cast<int32_t>(i), static_cast<int32_t>(j), cost});
      }
    }
  }
  if (sop && n > 0) {
    for (std::size_t j = 0; j < lastNode; ++j) {
      problem.edges.push_back(
          Edge{static_cast<int32_t>(lastNode), static_cast<int32_t>(j), 0});
    }
  }
  return problem;
}

}  // namespace graphopt_cli
