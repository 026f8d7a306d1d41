// SPDX-License-Identifier: MIT
#include "exact_successors.h"

#include <bit>
#include <cstddef>
#include <vector>

// One pass over the matrix into bit rows and in-degrees; a topological order
// (Kahn); `reaches` in reverse topological order, each row the union of its
// successors' rows (a successor already reached adds nothing); `reachedBy` as
// the transpose of `reaches`; then for every i the union of its successors'
// rows, the nodes some node must put between i and them.

namespace graphopt_bench {
namespace {

using Word = uint64_t;

// bit c of rows[r] becomes bit r of rows[c]
void TransposeBlock(Word* rows) {
  Word mask = 0x00000000ffffffffu;
  for (std::size_t step = 32; step != 0; step >>= 1, mask ^= mask << step) {
    for (std::size_t k = 0; k < 64; k = ((k | step) + 1) & ~step) {
      const Word t = ((rows[k] >> step) ^ rows[k | step]) & mask;
      rows[k] ^= t << step;
      rows[k | step] ^= t;
    }
  }
}

}  // namespace

void ExactSuccessors(int32_t n, const int32_t* constraints,
                     int32_t* successors) {
  const std::size_t count = static_cast<std::size_t>(n);
  const std::size_t width = (count + 63) / 64;
  std::vector<Word> adjacency(count * width, 0), reaches(count * width, 0);
  std::vector<int32_t> inDegree(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t* row = constraints + i * count;
    for (std::size_t j = 0; j < count; ++j) inDegree[j] += row[j] != 0;
    for (std::size_t w = 0; w < width; ++w) {
      Word word = 0;
      for (std::size_t j = w * 64; j < count && j < w * 64 + 64; ++j) {
        word |= static_cast<Word>(row[j] != 0) << (j % 64);
      }
      adjacency[i * width + w] = word;
    }
  }

  std::vector<std::size_t> order;
  order.reserve(count);
  for (std::size_t v = 0; v < count; ++v) {
    if (inDegree[v] == 0) order.push_back(v);
  }
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Word* row = &adjacency[order[k] * width];
    for (std::size_t w = 0; w < width; ++w) {
      for (Word bits = row[w]; bits != 0; bits &= bits - 1) {
        const std::size_t j = w * 64 + std::countr_zero(bits);
        if (--inDegree[j] == 0) order.push_back(j);
      }
    }
  }

  // ORs the rows of every successor of v that `into` does not hold yet into
  // `into`, and the successor itself
  auto unite = [&](std::size_t v, Word* into) {
    const Word* row = &adjacency[v * width];
    for (std::size_t w = 0; w < width; ++w) {
      for (Word open = row[w] & ~into[w]; open != 0; open = row[w] & ~into[w]) {
        const std::size_t s = w * 64 + std::countr_zero(open);
        const Word* from = &reaches[s * width];
        for (std::size_t x = 0; x < width; ++x) into[x] |= from[x];
        into[w] |= Word{1} << (s % 64);
      }
    }
  };
  for (std::size_t k = order.size(); k-- > 0;) {
    unite(order[k], &reaches[order[k] * width]);
  }

  std::vector<Word> reachedBy(count * width, 0);
  Word block[64];
  for (std::size_t rb = 0; rb < width; ++rb) {
    for (std::size_t cb = 0; cb < width; ++cb) {
      for (std::size_t r = 0; r < 64; ++r) {
        block[r] =
            rb * 64 + r < count ? reaches[(rb * 64 + r) * width + cb] : 0;
      }
      TransposeBlock(block);
      for (std::size_t c = 0; c < 64 && cb * 64 + c < count; ++c) {
        reachedBy[(cb * 64 + c) * width + rb] = block[c];
      }
    }
  }

  std::vector<Word> between(width);
  for (std::size_t i = 0; i < count; ++i) {
    // nodes reached from a successor of i: some node comes between
    std::fill(between.begin(), between.end(), 0);
    const Word* row = &adjacency[i * width];
    for (std::size_t w = 0; w < width; ++w) {
      for (Word open = row[w] & ~between[w]; open != 0;
           open &= ~between[w], open &= open - 1) {
        const std::size_t s = w * 64 + std::countr_zero(open);
        const Word* from = &reaches[s * width];
        for (std::size_t x = 0; x < width; ++x) between[x] |= from[x];
      }
    }
    const Word* before = &reachedBy[i * width];
    int32_t* out = successors + i * count;
    for (std::size_t w = 0; w < width; ++w) {
      Word marks = ~(before[w] | between[w]);
      if (w == i / 64) marks &= ~(Word{1} << (i % 64));
      if (w + 1 == width && count % 64 != 0) {
        marks &= (Word{1} << (count % 64)) - 1;
      }
      for (; marks != 0; marks &= marks - 1) {
        out[w * 64 + std::countr_zero(marks)] = 1;
      }
    }
  }
}

}  // namespace graphopt_bench
