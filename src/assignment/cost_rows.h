// SPDX-License-Identifier: MIT
// How the assignment solver reads costs: the rows of its search, from a
// dense matrix in the caller's buffer or from a sparse matrix of its own.
// Both are policies resolved at compile time; the phases call
//   Rows(), Columns()
//   ForEachEntry(row, visit): visit(column, cost) for every entry of the
//     row, each column at most once, in the work type (negated when
//     maximizing);
//   CostAt(row, column): the cost of an entry the row has.
// The dense reader also gives RowOf(row), whose operator[] reads one entry,
// for the dense search's inner loop. Dense float entries that forbid their
// pair read as +inf = Unreached: they compare as absent everywhere, and the
// phases never form a sum with one (a potential or distance is only taken
// from a smaller value).
#ifndef GRAPHOPT_ASSIGNMENT_COST_ROWS_H
#define GRAPHOPT_ASSIGNMENT_COST_ROWS_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "assignment/assignment_arithmetic.h"

namespace graphopt {

// A row-major matrix of `matrixColumns` columns. Without kTransposed the
// search's row i is the matrix's row i; with it, the matrix's column i, read
// with a stride, so a tall matrix is solved without a copy.
template <typename Cost, typename Work, bool kTransposed, bool kNegated>
class DenseRows {
 public:
  class Row {
   public:
    Row(const Cost* first, std::size_t stride)
        : first_(first), stride_(stride) {}
    Work operator[](int32_t column) const {
      if constexpr (kTransposed) {
        return Read(first_[static_cast<std::size_t>(column) * stride_]);
      } else {
        return Read(first_[column]);
      }
    }

   private:
    const Cost* first_;
    std::size_t stride_;
  };

  DenseRows(const Cost* costs, int32_t matrixRows, int32_t matrixColumns)
      : costs_(costs),
        stride_(static_cast<std::size_t>(matrixColumns)),
        rows_(kTransposed ? matrixColumns : matrixRows),
        columns_(kTransposed ? matrixRows : matrixColumns) {}

  int32_t Rows() const { return rows_; }
  int32_t Columns() const { return columns_; }

  Row RowOf(int32_t row) const {
    if constexpr (kTransposed) {
      return Row(costs_ + row, stride_);
    } else {
      return Row(costs_ + static_cast<std::size_t>(row) * stride_, 1);
    }
  }

  template <typename Visit>
  void ForEachEntry(int32_t row, Visit&& visit) const {
    const Row entries = RowOf(row);
    for (int32_t column = 0; column < columns_; ++column) {
      visit(column, entries[column]);
    }
  }

  Work CostAt(int32_t row, int32_t column) const { return RowOf(row)[column]; }

 private:
  static Work Read(Cost cost) {
    const Work value = static_cast<Work>(cost);
    return kNegated ? -value : value;
  }

  const Cost* costs_;
  std::size_t stride_;
  int32_t rows_;
  int32_t columns_;
};

// The solver's own CSR copy of a sparse matrix: usable entries only (no
// forbidden float entry), one per pair (the cheapest of repeated ones),
// already negated when maximizing, and transposed when the matrix has more
// rows than columns. Each entry keeps its column beside its cost, so a scan
// of a row reads one run of memory.
template <typename Work>
class SparseRows {
 public:
  struct Entry {
    int32_t column;
    Work cost;
  };

  SparseRows(int32_t rows, int32_t columns, std::vector<int32_t> rowStarts,
             std::vector<Entry> entries)
      : rows_(rows),
        columns_(columns),
        rowStarts_(std::move(rowStarts)),
        entries_(std::move(entries)) {}

  int32_t Rows() const { return rows_; }
  int32_t Columns() const { return columns_; }

  template <typename Visit>
  void ForEachEntry(int32_t row, Visit&& visit) const {
    const Entry* const end = entries_.data() + rowStarts_[row + 1];
    for (const Entry* entry = entries_.data() + rowStarts_[row]; entry != end;
         ++entry) {
      visit(entry->column, entry->cost);
    }
  }

  // Asks for the first entries of `row` to be brought into the cache (a
  // hint: the row is read later, when the search scans it).
  void Prefetch(int32_t row) const {
    __builtin_prefetch(entries_.data() + rowStarts_[row]);
  }

  // The same entries column by column: the rows become the columns.
  SparseRows Transposed() const {
    std::vector<int32_t> starts(static_cast<std::size_t>(columns_) + 1, 0);
    for (const Entry& entry : entries_) ++starts[entry.column + 1];
    for (int32_t j = 0; j < columns_; ++j) starts[j + 1] += starts[j];
    std::vector<int32_t> next(starts.begin(), starts.end() - 1);
    std::vector<Entry> transposed(entries_.size());
    for (int32_t i = 0; i < rows_; ++i) {
      for (int32_t k = rowStarts_[i]; k < rowStarts_[i + 1]; ++k) {
        transposed[next[entries_[k].column]++] = {i, entries_[k].cost};
      }
    }
    return SparseRows(columns_, rows_, std::move(starts),
                      std::move(transposed));
  }

  Work CostAt(int32_t row, int32_t column) const {
    for (int32_t k = rowStarts_[row]; k < rowStarts_[row + 1]; ++k) {
      if (entries_[k].column == column) return entries_[k].cost;
    }
    return Unreached<Work>();
  }

 private:
  int32_t rows_;
  int32_t columns_;
  std::vector<int32_t> rowStarts_;  // rows + 1 offsets into the entries
  std::vector<Entry> entries_;
};

}  // namespace graphopt

#endif  // GRAPHOPT_ASSIGNMENT_COST_ROWS_H
