// SPDX-License-Identifier: MIT
#include "tsplib_matrix.h"

#include <fstream>
#include <string>

namespace graphopt_bench {
namespace {

// The value of a keyword whose token `token` has been read: the rest of
// "KEY:VALUE", or the next token that is not a lone colon.
std::string KeywordValue(std::ifstream& file, const std::string& token) {
  const std::size_t colon = token.find(':');
  std::string value =
      colon == std::string::npos ? std::string() : token.substr(colon + 1);
  // Handles a colon set apart by spaces: for "DIMENSION : 17" the lone colon is read and erased to
  // nothing, so the loop goes on to "17". At the end of the file the value stays empty.
  while ((value.empty() || value == ":") && file >> value) {
    if (value.front() == ':') value.erase(0, 1);
  }
  return value;
}

}  // namespace

bool ReadTsplibMatrix(const std::filesystem::path& path, TsplibMatrix& matrix) {
  std::ifstream file(path);
  std::string token;
  int64_t dimension = -1;
  bool sop = false;
  while (file >> token) {
    // A prefix test, because the colon may be attached to the keyword.
    if (token.rfind("DIMENSION", 0) == 0) {
      try {
        // stoll throws on an empty or non-numeric value, which the catch turns into a failed read.
        dimension = std::stoll(KeywordValue(file, token));
      } catch (...) {
        return false;
      }
    } else if (token.rfind("TYPE", 0) == 0) {
      sop = KeywordValue(file, token) == "SOP";
    } else if (token == "EDGE_WEIGHT_SECTION") {
      // Leaves the stream at the first number of the section; keywords after this point are not
      // seen, so DIMENSION and TYPE must come before it.
      break;
    }
  }
  // Also catches a missing DIMENSION, still -1 here, and bounds the size before its square is
  // allocated.
  if (dimension <= 0 || dimension > 46341) return false;
  if (sop) {
    int64_t repeated = 0;
    // This number must be consumed even though it is known, or it would become entry (0, 0) and
    // shift all the others.
    if (!(file >> repeated) || repeated != dimension) return false;
  }
  matrix.n = static_cast<int32_t>(dimension);
  matrix.entries.resize(static_cast<std::size_t>(dimension * dimension));
  for (int64_t& entry : matrix.entries) {
    if (!(file >> entry)) return false;
  }
  return true;
}

std::vector<Edge> MatrixEdges(const TsplibMatrix& matrix) {
  const int32_t n = matrix.n;
  std::vector<Edge> edges;
  edges.reserve(static_cast<std::size_t>(n) * (n > 0 ? n - 1 : 0));
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      // Skipping the diagonal leaves n - 1 edges a row: for n = 3, edge (1, 2) is at index 3.
      if (i != j)
        edges.push_back({i, j, static_cast<int32_t>(matrix.At(i, j))});
    }
  }
  return edges;
}

}  // namespace graphopt_bench
