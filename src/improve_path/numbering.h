// SPDX-License-Identifier: MIT
// The nodes of a complete graph numbered anew for the search, so that the
// nodes it reads together lie close in the matrix. The search joins a node
// to its candidates and to their neighbours in the tour, and reads the
// matrix at their pairs: in the caller's numbering those cells are spread
// over the whole matrix (far more than the caches hold), in an order where
// every node is near its candidates they fill a narrow band of each row.
// The result is mapped back to the caller's numbers.
#ifndef GRAPHOPT_IMPROVE_PATH_NUMBERING_H
#define GRAPHOPT_IMPROVE_PATH_NUMBERING_H

#include <cstdint>
#include <vector>

#include "improve_path/arc_costs.h"
#include "improve_path/start.h"

namespace graphopt {

// A permutation of the nodes 0 .. n-1 that leaves node n - 1 in place (the
// path ends at it in either numbering).
struct Numbering {
  std::vector<int32_t> original;  // per new number: the node it was
  std::vector<int32_t> renumbered;  // per node: its new number
};

// The nodes in breadth-first order of the candidate graph (each node's
// candidate successors, then its candidate predecessors, in their lists'
// order), from node 0 and then from the lowest node not yet reached; node
// n - 1 keeps its number wherever the search meets it.
Numbering CandidateOrder(const CandidateLists& successors,
                         const CandidateLists& predecessors);

// Whether `numbering` brings the nodes near their candidate successors:
// the mean difference of the numbers of a node and of each of its
// candidates is below n / NEAR_DIVISOR. Where candidates are near in space
// (points, clusters) a breadth-first order brings them within a few dozen
// numbers; on costs without such a structure it leaves them about n / 3
// apart, and renumbering would not pay for itself.
inline constexpr int64_t NEAR_DIVISOR = 16;
bool BringsCandidatesNear(const Numbering& numbering,
                          const CandidateLists& successors);

// The matrix of a complete graph renumbered in place: the cost of
// i -> j afterwards is that of original[i] -> original[j] before. Memory
// beyond the matrix: a row.
void Renumber(const Numbering& numbering, ArcCosts& arcs);

// Candidate lists renumbered: node i's list is original[i]'s, in the same
// order, each entry's node renumbered.
void Renumber(const Numbering& numbering, CandidateLists& lists);

// An assignment renumbered: successors and potentials.
void Renumber(const Numbering& numbering, SuccessorAssignment& assignment);

// A successor list of the new numbers as one of the nodes before, and the
// other way round.
std::vector<int32_t> SuccessorsInOriginal(const Numbering& numbering,
                                          const std::vector<int32_t>& successor);
std::vector<int32_t> SuccessorsRenumbered(const Numbering& numbering,
                                          const std::vector<int32_t>& successor);

}  // namespace graphopt

#endif  // GRAPHOPT_IMPROVE_PATH_NUMBERING_H
