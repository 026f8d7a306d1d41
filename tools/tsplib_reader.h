// SPDX-License-Identifier: MIT
// The TSPLIB reader of the graphopt tool, shared by `graphopt path` and
// `graphopt sequence`: the keyword lines, explicit costs in every
// EDGE_WEIGHT_FORMAT of a full or triangular matrix, costs from EUC_2D,
// CEIL_2D, GEO or ATT coordinates with TSPLIB's rounding rules, and the
// sequential ordering form (TYPE: SOP) with its precedences.
#ifndef GRAPHOPT_TOOLS_TSPLIB_READER_H
#define GRAPHOPT_TOOLS_TSPLIB_READER_H

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "graphopt.h"
#include "problem_reader.h"

namespace graphopt_cli {

// A TSPLIB problem as the library takes it. TSPLIB numbers its nodes from 1;
// node k of the file is node k - 1 here.
struct TsplibProblem {
  int32_t n = 0;
  // the links (i, j, cost of j directly after i), row by row as in a full
  // matrix, the diagonal left out
  std::vector<Edge> edges;
  // pairs (before, after); only a SOP file has them
  std::vector<int32_t> precedences;
};

// Reads a TSPLIB file whose first keyword line is the reader's current line,
// to its end; `types` are the TYPE values the caller accepts ("ATSP", "TSP",
// "SOP"), in the order the message for any other names them. Malformed input
// fails through the reader, as "FILE:LINE: message".
//
// A SOP file differs in three ways. Its EDGE_WEIGHT_SECTION begins with the
// dimension once more. An entry -1 at (i, j) is no cost but the precedence
// (j, i): node j comes before node i. And its path is costed without a
// closing link: the edges out of the last node are links to every other node
// at cost 0, after all the others, instead of the entries of its row.
TsplibProblem ReadTsplib(ProblemReader& reader,
                         std::span<const std::string_view> types);

}  // namespace graphopt_cli

#endif  // GRAPHOPT_TOOLS_TSPLIB_READER_H
