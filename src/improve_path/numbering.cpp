// SPDX-License-Identifier: MIT
#include "improve_path/numbering.h"

#include <algorithm>

#include "check.h"

namespace graphopt {
namespace {

// Row i of `matrix` (n * n cells) becomes row original[i], its columns in
// the new order too: the rows move along the cycles of the permutation, each
// gathered into its new place from the row it replaces, the first row of a
// cycle held aside until the cycle closes.
template <typename Cell>
void RenumberMatrix(const std::vector<int32_t>& original, int32_t n,
                    std::vector<Cell>& matrix) {
  const auto row = [&](int32_t i) {
    return matrix.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(n);
  };
  // Writes the new columns straight into `to`, so `from` and `to` must be different rows: in
  // place, a cell could be overwritten before a later column reads it.
  const auto gather = [&](const Cell* from, Cell* to) {
    for (int32_t j = 0; j < n; ++j) to[j] = from[original[j]];
  };
  std::vector<Cell> held(static_cast<std::size_t>(n));
  std::vector<char> moved(static_cast<std::size_t>(n), 0);
  // With original = {2, 0, 1, 3}, the cycle from 0 holds old row 0, moves row 2 into 0 and row 1
  // into 2, then puts the held row into 1. Each row is read before it is overwritten, and `moved`
  // keeps a later `first` from permuting it again.
  for (int32_t first = 0; first < n; ++first) {
    if (moved[first]) continue;
    gather(row(first), held.data());
    int32_t i = first;
    moved[i] = 1;
    while (original[i] != first) {
      gather(row(original[i]), row(i));
      i = original[i];
      moved[i] = 1;
    }
    // A row that keeps its place (original[i] == i) skips the loop above and comes back from
    // `held`, since its columns still have to be reordered.
    std::copy(held.begin(), held.end(), row(i));
  }
}

}  // namespace

Numbering CandidateOrder(const CandidateLists& successors,
                         const CandidateLists& predecessors) {
  const int32_t n = static_cast<int32_t>(successors.count.size());
  Numbering numbering;
  numbering.original.reserve(static_cast<std::size_t>(n));
  numbering.renumbered.assign(static_cast<std::size_t>(n), UNMATCHED);
  // the queue of the breadth-first search is the order itself, node n - 1
  // aside
  std::vector<int32_t> queue;
  queue.reserve(static_cast<std::size_t>(n));
  std::vector<char> reached(static_cast<std::size_t>(n), 0);
  const auto reach = [&](int32_t y) {
    if (reached[y]) return;
    reached[y] = 1;
    queue.push_back(y);
  };
  std::size_t head = 0;
  // `head` carries on from root to root: the queue is drained before the next one, so a root
  // already reached adds nothing and every node is expanded exactly once.
  for (int32_t root = 0; root < n; ++root) {
    reach(root);
    while (head < queue.size()) {
      const int32_t x = queue[head++];
      for (const CandidateLists* lists : {&successors, &predecessors}) {
        const Entry* list = lists->begin(x);
        for (int32_t k = 0; k < lists->count[x]; ++k) reach(list[k].rightNode);
      }
    }
  }
  // Node n - 1 was expanded like the others, so its candidates keep their breadth-first places;
  // only its own place moves to the end. With n = 4, the queue 0, 3, 2, 1 gives original = {0, 2,
  // 1, 3}.
  for (const int32_t x : queue) {
    if (x != n - 1) numbering.original.push_back(x);
  }
  numbering.original.push_back(n - 1);
  for (int32_t i = 0; i < n; ++i) numbering.renumbered[numbering.original[i]] = i;
  return numbering;
}

bool BringsCandidatesNear(const Numbering& numbering,
                          const CandidateLists& successors) {
  const int32_t n = static_cast<int32_t>(successors.count.size());
  int64_t total = 0;  // below n * CANDIDATE_COUNT * n
  int64_t count = 0;
  for (int32_t x = 0; x < n; ++x) {
    // The lists are indexed by the old numbers here, so they must not have been renumbered yet.
    const int32_t i = numbering.renumbered[x];
    for (int32_t k = 0; k < successors.count[x]; ++k) {
      const int32_t j = numbering.renumbered[successors.begin(x)[k].rightNode];
      total += i < j ? j - i : i - j;
      ++count;
    }
  }
  // The mean is compared by cross-multiplying, which avoids a rounded division: with n = 1600 and
  // 10 candidates, a total of 999 passes (15984 < 16000) and 1000 does not. Without candidates the
  // answer is false.
  return count > 0 && total * NEAR_DIVISOR < count * int64_t{n};
}

void Renumber(const Numbering& numbering, ArcCosts& arcs) {
  GRAPHOPT_CHECK(arcs.IsComplete());
  // Narrow cells are offsets from `completeLeast`, which a permutation leaves as it is, so moving
  // the cells is enough.
  if (arcs.completeNarrow.empty()) {
    RenumberMatrix(numbering.original, arcs.n, arcs.complete);
  } else {
    RenumberMatrix(numbering.original, arcs.n, arcs.completeNarrow);
  }
}

void Renumber(const Numbering& numbering, CandidateLists& lists) {
  const int32_t n = static_cast<int32_t>(lists.count.size());
  CandidateLists renumbered;
  renumbered.entries.resize(lists.entries.size());
  renumbered.count.resize(lists.count.size());
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = numbering.original[i];
    const int32_t count = lists.count[x];
    renumbered.count[i] = count;
    const Entry* from = lists.begin(x);
    Entry* to = renumbered.entries.data() +
                static_cast<std::size_t>(i) * CANDIDATE_COUNT;
    // Slots past `count` are copied as they are, so that their node is never used as an index.
    for (int32_t k = 0; k < CANDIDATE_COUNT; ++k) {
      to[k] = k < count ? Entry{numbering.renumbered[from[k].rightNode],
                                from[k].cost}
                        : from[k];
    }
  }
  // Replaced only now, because `from` points into the old lists throughout the loop.
  lists = std::move(renumbered);
}

void Renumber(const Numbering& numbering, SuccessorAssignment& assignment) {
  // Successors change both in index and in value, potentials only in index, so a link's reduced
  // cost is the same under its new numbers.
  assignment.successor = SuccessorsRenumbered(numbering, assignment.successor);
  const auto permute = [&](std::vector<Cost>& values) {
    if (values.empty()) return;
    std::vector<Cost> renumbered(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      renumbered[i] = values[numbering.original[i]];
    }
    values = std::move(renumbered);
  };
  permute(assignment.leftPotential);
  permute(assignment.rightPotential);
}

std::vector<int32_t> SuccessorsInOriginal(const Numbering& numbering,
                                          const std::vector<int32_t>& successor) {
  std::vector<int32_t> result(successor.size());
  for (std::size_t i = 0; i < successor.size(); ++i) {
    // Both ends are mapped: with original = {2, 0, 1, 3}, the new link 0 -> 1 is the old link 2 ->
    // 0. Each successor serves as an index unchecked, so it must be a node; an empty list stays
    // empty.
    result[numbering.original[i]] = numbering.original[successor[i]];
  }
  return result;
}

std::vector<int32_t> SuccessorsRenumbered(const Numbering& numbering,
                                          const std::vector<int32_t>& successor) {
  std::vector<int32_t> result(successor.size());
  for (std::size_t x = 0; x < successor.size(); ++x) {
    // The inverse of SuccessorsInOriginal: with renumbered = {1, 2, 0, 3}, the old link 2 -> 0
    // becomes 0 -> 1 again.
    result[numbering.renumbered[x]] = numbering.renumbered[successor[x]];
  }
  return result;
}

}  // namespace graphopt
