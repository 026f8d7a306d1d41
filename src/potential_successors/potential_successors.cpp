// SPDX-License-Identifier: MIT
#include "potential_successors/potential_successors.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <utility>

#include "check.h"
#include "potential_successors/potential_successors_state.h"
#include "vocabulary.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The routine reads the constraint matrix once, into a bit matrix of 1/32 of
// its size, and works on bits from then on. It splits the nodes into chains
// (paths along constraints) and marks, for every node i and every other chain
// x, the nodes of x that lie after the last node of x reaching i and no later
// than the first node of x that i reaches (and before the first one that i's
// chain successor reaches).
//
// When the nodes of the chains carry no cycle, the first node of x that i
// reaches is exactly the one along the closure, and the marks are read off two
// bit rows per node of the transitive closure: what reaches i, and what lies
// after the first node of its chain that i reaches or from the first node
// that i's chain successor reaches on. The closure takes one pass over the bit
// rows per node plus one union of rows for each successor that the node does
// not yet reach; the marks take a few word operations per 64 nodes plus one
// store per mark, in row order. Extra memory: two n x n bit matrices (1/16 of
// the output) and a few arrays of n.
//
// When a cycle runs through nodes of the chains, the table of least reached
// positions, n x chainCount int32, is built chain by chain and the marks are
// read from it: on cyclic input those values depend on the order of the
// lowering steps, and that order is kept exactly. The bit matrix is released
// before the table is allocated, so the table (at most n x n int32) is the
// extra memory.
//
// Offsets into the n x n matrices, the bit matrices and the table are computed
// in std::size_t, so n * n beyond the int32 range is handled. Positions,
// counts and table values are int32: each is below n or INFINITE_COST. The
// only arithmetic on table values is reach - 1 with reach >= 0, which cannot
// overflow.

namespace graphopt {
namespace {

using Word = uint64_t;
constexpr std::size_t WORD_BITS = 64;

// An n x n bit matrix, row-major, `width` words per row; allocated without
// being cleared, for code that writes every word it reads.
using BitRows = std::unique_ptr<Word[]>;

// Offset of entry (row, column) in a row-major table of `width` columns.
std::size_t Offset(std::size_t row, std::size_t column, std::size_t width) {
  return row * width + column;
}

std::size_t WordsFor(int32_t n) {
  return (static_cast<std::size_t>(n) + WORD_BITS - 1) / WORD_BITS;
}

bool TestBit(const Word* bits, std::size_t index) {
  return (bits[index / WORD_BITS] >> (index % WORD_BITS) & 1) != 0;
}

void SetBit(Word* bits, std::size_t index) {
  bits[index / WORD_BITS] |= Word{1} << (index % WORD_BITS);
}

// The node at `position` of `chain`.
int32_t NodeAt(const Chains& chains, int32_t chain, int32_t position) {
  return chains.chainOrder[static_cast<std::size_t>(chains.chainStart[chain]) +
                           static_cast<std::size_t>(position)];
}

int32_t ChainLength(const Chains& chains, int32_t chain) {
  return chains.chainStart[chain + 1] - chains.chainStart[chain];
}

// ---------------------------------------------------------------------------
// Reading the matrix.

// Bit t set where entry t of the 64 int32 at `entries` is nonzero.
Word NonzeroMask(const int32_t* entries) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  Word mask = 0;
  for (std::ptrdiff_t group = 0; group < 4; ++group) {
    const __m128i* block =
        reinterpret_cast<const __m128i*>(entries + 16 * group);
    const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(block), zero);
    const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(block + 1), zero);
    const __m128i c = _mm_cmpeq_epi32(_mm_loadu_si128(block + 2), zero);
    const __m128i d = _mm_cmpeq_epi32(_mm_loadu_si128(block + 3), zero);
    // one byte per entry, 0xff where it is zero, in entry order
    const __m128i bytes =
        _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    const auto zeros = static_cast<uint32_t>(_mm_movemask_epi8(bytes));
    mask |= static_cast<Word>(~zeros & 0xffffu) << (16 * group);
  }
  return mask;
#else
  Word mask = 0;
  for (std::size_t t = 0; t < WORD_BITS; ++t) {
    mask |= static_cast<Word>(entries[t] != 0) << t;
  }
  return mask;
#endif
}

// The first set bits of a word are handled one by one; when more than this
// many are set, the rest go through all 64 counts at once.
constexpr int SPARSE_BITS = 6;

// Words of marks with at least this many set bits are written run by run.
constexpr int DENSE_MARKS = 52;

#if defined(__SSE2__)
// LANE_MASKS[m]: four int32 lanes, lane t all ones when bit t of m is set
alignas(16) constexpr int32_t LANE_MASKS[16][4] = {
    {0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},
    {0, 0, -1, 0},  {-1, 0, -1, 0},  {0, -1, -1, 0},  {-1, -1, -1, 0},
    {0, 0, 0, -1},  {-1, 0, 0, -1},  {0, -1, 0, -1},  {-1, -1, 0, -1},
    {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};

__m128i LaneMask(Word bits, std::size_t lane) {
  return _mm_load_si128(
      reinterpret_cast<const __m128i*>(LANE_MASKS[bits >> lane & 15]));
}
#endif

// Adds 1 to counts[t] for every bit t of `bits`; the counts of all 64 bits
// must exist.
void CountBits(int32_t* counts, Word bits) {
  for (int k = 0; k < SPARSE_BITS && bits != 0; ++k, bits &= bits - 1) {
    ++counts[std::countr_zero(bits)];
  }
  if (bits == 0) return;
#if defined(__SSE2__)
  for (std::size_t lane = 0; lane < WORD_BITS; lane += 4) {
    __m128i* block = reinterpret_cast<__m128i*>(counts + lane);
    _mm_storeu_si128(
        block, _mm_sub_epi32(_mm_loadu_si128(block), LaneMask(bits, lane)));
  }
#else
  for (std::size_t t = 0; t < WORD_BITS; ++t) {
    counts[t] += static_cast<int32_t>(bits >> t & 1);
  }
#endif
}

// The constraints as bits, and the in-degrees, from one pass over the matrix.
struct Adjacency {
  std::size_t width = 0;          // words per bit row: ceil(n / 64)
  BitRows successors;             // bit j of row i (offset i * width): the
                                  // entry (i, j) is nonzero
  std::vector<int32_t> inDegree;  // per node: the nonzero entries of its
                                  // column; width * 64 values, those beyond
                                  // n stay 0
};

Adjacency ReadConstraints(int32_t n, const int32_t* constraints) {
  Adjacency adjacency;
  const std::size_t width = WordsFor(n);
  const auto count = static_cast<std::size_t>(n);
  adjacency.width = width;
  // every word of every row is written below
  adjacency.successors = BitRows(new Word[count * width]);
  adjacency.inDegree.assign(width * WORD_BITS, 0);
  const std::size_t fullWords = count / WORD_BITS;
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t* row = constraints + Offset(i, 0, count);
    Word* bits = adjacency.successors.get() + Offset(i, 0, width);
    for (std::size_t w = 0; w < fullWords; ++w) {
      const Word word = NonzeroMask(row + w * WORD_BITS);
      bits[w] = word;
      if (word != 0) CountBits(adjacency.inDegree.data() + w * WORD_BITS, word);
    }
    if (fullWords < width) {
      Word word = 0;
      for (std::size_t j = fullWords * WORD_BITS; j < count; ++j) {
        word |= static_cast<Word>(row[j] != 0) << (j % WORD_BITS);
      }
      bits[fullWords] = word;
      if (word != 0) {
        CountBits(adjacency.inDegree.data() + fullWords * WORD_BITS, word);
      }
    }
  }
  return adjacency;
}

// ---------------------------------------------------------------------------
// Chains.

// Counts down the in-degree of every node in `bits` (the 64 nodes from
// `first` on, counts at `counts`) and pushes those that reach 0, lowest first.
void ReleaseSuccessors(int32_t* counts, Word bits, int32_t first,
                       std::vector<int32_t>& readyStack) {
  for (int k = 0; k < SPARSE_BITS && bits != 0; ++k, bits &= bits - 1) {
    const int t = std::countr_zero(bits);
    if (--counts[t] == 0) readyStack.push_back(first + t);
  }
  if (bits == 0) return;
  // the higher bits that are left, all at once
  Word released = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (std::size_t lane = 0; lane < WORD_BITS; lane += 4) {
    __m128i* block = reinterpret_cast<__m128i*>(counts + lane);
    const __m128i left =
        _mm_add_epi32(_mm_loadu_si128(block), LaneMask(bits, lane));
    _mm_storeu_si128(block, left);
    released |= static_cast<Word>(_mm_movemask_ps(
                    _mm_castsi128_ps(_mm_cmpeq_epi32(left, zero))))
                << lane;
  }
#else
  for (std::size_t t = 0; t < WORD_BITS; ++t) {
    counts[t] -= static_cast<int32_t>(bits >> t & 1);
    released |= static_cast<Word>(counts[t] == 0) << t;
  }
#endif
  for (released &= bits; released != 0; released &= released - 1) {
    readyStack.push_back(first + std::countr_zero(released));
  }
}

// Splits the nodes into chains. A chain starts at a node that no longer has an
// unplaced predecessor (popped from the ready stack) and goes on along the
// constraint to the lowest-numbered unplaced node, whether or not that node's
// other predecessors are placed yet. Every placed node lies in exactly one
// chain. With cyclic constraints some nodes may never become ready; they stay
// out of every chain (chainOf UNMATCHED). Sets the bit of every placed node in
// `placed` (width words, all clear) and the chain successor of every node
// that has one. Leaves the in-degrees of placed nodes undefined.
Chains BuildChains(int32_t n, Adjacency& adjacency, Word* placed,
                   std::vector<int32_t>& chainSuccessor) {
  const std::size_t width = adjacency.width;
  std::vector<int32_t>& inDegree = adjacency.inDegree;

  std::vector<int32_t> readyStack;  // nodes whose inDegree reached 0; each
                                    // node is pushed at most once
  readyStack.reserve(static_cast<std::size_t>(n));
  for (int32_t j = 0; j < n; ++j) {
    if (inDegree[j] == 0) readyStack.push_back(j);
  }

  Chains chains;
  chains.chainOf.assign(static_cast<std::size_t>(n), UNMATCHED);
  chains.chainPosition.assign(static_cast<std::size_t>(n), 0);
  chains.chainOrder.reserve(static_cast<std::size_t>(n));
  chains.chainStart.push_back(0);

  while (!readyStack.empty()) {
    int32_t v = readyStack.back();
    readyStack.pop_back();
    if (TestBit(placed, static_cast<std::size_t>(v))) continue;
    SetBit(placed, static_cast<std::size_t>(v));
    const int32_t c = chains.chainCount();
    int32_t p = 0;
    while (v != UNMATCHED) {
      chains.chainOf[v] = c;
      chains.chainPosition[v] = p++;
      chains.chainOrder.push_back(v);
      // release v's successors, and find the lowest-numbered unplaced one to
      // go on with; placed flags do not change during the scan
      const Word* row = adjacency.successors.get() +
                        Offset(static_cast<std::size_t>(v), 0, width);
      // A placed node that becomes ready would be popped and skipped, so
      // the in-degrees of placed nodes are left as they are.
      int32_t next = UNMATCHED;
      for (std::size_t w = 0; w < width; ++w) {
        const Word open = row[w] & ~placed[w];
        if (open == 0) continue;
        const auto first = static_cast<int32_t>(w * WORD_BITS);
        if (next == UNMATCHED) next = first + std::countr_zero(open);
        ReleaseSuccessors(inDegree.data() + w * WORD_BITS, open, first,
                          readyStack);
      }
      if (next != UNMATCHED) {
        SetBit(placed, static_cast<std::size_t>(next));
        chainSuccessor[v] = next;
      }
      v = next;
    }
    chains.chainStart.push_back(static_cast<int32_t>(chains.chainOrder.size()));
  }
  return chains;
}

// ---------------------------------------------------------------------------
// The acyclic case: the closure as bit rows.

// A depth-first search over the constraints between placed nodes. Returns
// false when it meets a cycle; otherwise fills `finished` with the placed
// nodes in the order their searches end, every node after all it reaches.
bool OrderBySearch(int32_t n, const Adjacency& adjacency, const Word* placed,
                   std::vector<int32_t>& finished) {
  const std::size_t width = adjacency.width;
  std::vector<Word> unvisited(placed, placed + width);
  std::vector<Word> onPath(width, 0);  // the nodes on the search path
  std::vector<int32_t> path;           // the search path, root first
  std::vector<std::size_t> resume(
      static_cast<std::size_t>(n),
      0);  // per
           // node on the path: the word of its row to look at next; the words
           // before it hold no unvisited successor, as visits only clear bits
  path.reserve(finished.capacity());

  // enters v; false when v has a constraint to a node on the path, itself
  // included: a cycle
  auto enter = [&](int32_t v) {
    const auto node = static_cast<std::size_t>(v);
    unvisited[node / WORD_BITS] &= ~(Word{1} << (node % WORD_BITS));
    SetBit(onPath.data(), node);
    path.push_back(v);
    const Word* row = adjacency.successors.get() + Offset(node, 0, width);
    for (std::size_t w = 0; w < width; ++w) {
      if ((row[w] & onPath[w]) != 0) return false;
    }
    return true;
  };

  for (std::size_t w = 0; w < width; ++w) {
    while (unvisited[w] != 0) {
      if (!enter(static_cast<int32_t>(w * WORD_BITS) +
                 std::countr_zero(unvisited[w]))) {
        return false;
      }
      while (!path.empty()) {
        const auto u = static_cast<std::size_t>(path.back());
        const Word* row = adjacency.successors.get() + Offset(u, 0, width);
        std::size_t x = resume[u];
        while (x < width && (row[x] & unvisited[x]) == 0) ++x;
        resume[u] = x;
        if (x < width) {
          if (!enter(static_cast<int32_t>(x * WORD_BITS) +
                     std::countr_zero(row[x] & unvisited[x]))) {
            return false;
          }
          continue;
        }
        path.pop_back();
        onPath[u / WORD_BITS] &= ~(Word{1} << (u % WORD_BITS));
        finished.push_back(static_cast<int32_t>(u));
      }
    }
  }
  return true;
}

// The closure of the constraints between placed nodes, as two bit rows per
// node: reached (bit w of row v: v reaches w along one or more constraints)
// and behind (bit w: v reaches the chain predecessor of w). `rows` holds the
// adjacency bits on entry and the reached rows on return: rows are turned
// over in the order of `finished`, each into the union of the rows of its
// successors, which are turned over already. The chain successor's rows come
// first, then those of the successors not reached yet, lowest-numbered first.
// A successor already reached adds nothing, as its rows are contained in those
// of the node it was reached through; so does a later successor of one chain
// once an earlier one is taken in. Rows of nodes outside every chain end up
// clear. `open` is room for one row.
void Close(int32_t n, std::size_t width, const Word* placed,
           const std::vector<int32_t>& chainSuccessor,
           const std::vector<int32_t>& finished, Word* rows, Word* behind,
           Word* open) {
  // ORs the rows of s into those of v, and marks s (and its chain successor
  // in behind)
  auto takeIn = [&](Word* reachedRow, Word* behindRow, std::size_t s) {
    const Word* reachedOfS = rows + Offset(s, 0, width);
    const Word* behindOfS = behind + Offset(s, 0, width);
    for (std::size_t w = 0; w < width; ++w) {
      reachedRow[w] |= reachedOfS[w];
      behindRow[w] |= behindOfS[w];
    }
    SetBit(reachedRow, s);
    if (chainSuccessor[s] != UNMATCHED) {
      SetBit(behindRow, static_cast<std::size_t>(chainSuccessor[s]));
    }
  };
  for (const int32_t v : finished) {
    const auto node = static_cast<std::size_t>(v);
    Word* reachedRow = rows + Offset(node, 0, width);
    Word* behindRow = behind + Offset(node, 0, width);
    std::copy(reachedRow, reachedRow + width, open);
    std::fill(reachedRow, reachedRow + width, 0);
    std::fill(behindRow, behindRow + width, 0);
    if (chainSuccessor[v] != UNMATCHED) {
      takeIn(reachedRow, behindRow,
             static_cast<std::size_t>(chainSuccessor[v]));
    }
    for (std::size_t w = 0; w < width; ++w) {
      for (open[w] &= placed[w] & ~reachedRow[w]; open[w] != 0;
           open[w] &= ~reachedRow[w]) {
        takeIn(reachedRow, behindRow,
               w * WORD_BITS +
                   static_cast<std::size_t>(std::countr_zero(open[w])));
      }
    }
  }
  for (std::size_t v = 0; v < static_cast<std::size_t>(n); ++v) {
    if (TestBit(placed, v)) continue;
    std::fill(rows + Offset(v, 0, width), rows + Offset(v + 1, 0, width), 0);
    std::fill(behind + Offset(v, 0, width), behind + Offset(v + 1, 0, width),
              0);
  }
}

// Transposes the 64 x 64 bit block in `rows` in place: bit c of rows[r]
// becomes bit r of rows[c]. Swaps the off-diagonal halves, then quarters, and
// so on down to single bits.
void TransposeBlock(Word* rows) {
  Word mask = 0x00000000ffffffffu;
  for (std::size_t step = 32; step != 0; step >>= 1, mask ^= mask << step) {
    for (std::size_t k = 0; k < WORD_BITS; k = ((k | step) + 1) & ~step) {
      const Word swapped = ((rows[k] >> step) ^ rows[k | step]) & mask;
      rows[k] ^= swapped << step;
      rows[k | step] ^= swapped;
    }
  }
}

// Transposes the n x n bit matrix `rows` of `width` words per row in place:
// every pair of 64 x 64 blocks on opposite sides of the diagonal is
// transposed and exchanged. Rows and columns beyond n are clear and stay out.
// Blocks are taken eight at a time along a row of blocks, so that the rows on
// both sides are read and written a whole cache line at a time.
void Transpose(int32_t n, std::size_t width, Word* rows) {
  const auto count = static_cast<std::size_t>(n);
  Word upper[WORD_BITS];
  Word lower[WORD_BITS];
  auto load = [&](Word* block, std::size_t blockRow, std::size_t blockColumn) {
    const std::size_t first = blockRow * WORD_BITS;
    const std::size_t height = std::min(WORD_BITS, count - first);
    for (std::size_t r = 0; r < WORD_BITS; ++r) {
      block[r] = r < height ? rows[Offset(first + r, blockColumn, width)] : 0;
    }
  };
  auto store = [&](const Word* block, std::size_t blockRow,
                   std::size_t blockColumn) {
    const std::size_t first = blockRow * WORD_BITS;
    const std::size_t height = std::min(WORD_BITS, count - first);
    for (std::size_t r = 0; r < height; ++r) {
      rows[Offset(first + r, blockColumn, width)] = block[r];
    }
  };
  for (std::size_t firstColumn = 0; firstColumn < width; firstColumn += 8) {
    const std::size_t lastColumn = std::min(width, firstColumn + 8);
    for (std::size_t blockRow = 0; blockRow < lastColumn; ++blockRow) {
      for (std::size_t blockColumn = std::max(firstColumn, blockRow);
           blockColumn < lastColumn; ++blockColumn) {
        load(upper, blockRow, blockColumn);
        TransposeBlock(upper);
        if (blockColumn == blockRow) {
          store(upper, blockRow, blockColumn);
          continue;
        }
        load(lower, blockColumn, blockRow);
        TransposeBlock(lower);
        store(upper, blockColumn, blockRow);
        store(lower, blockRow, blockColumn);
      }
    }
  }
}

// The number of set bits of `bits` (without the popcnt instruction, which
// x86-64 does not have in every processor).
int CountOnes(Word bits) {
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((bits * 0x0101010101010101u) >> 56);
}

// Writes 1 into row[t] for every bit t of `bits`: bit by bit, or in a word
// with many set bits one run of consecutive set bits at a time.
void WriteMarks(int32_t* row, Word bits) {
  if (bits == 0) return;
  if (CountOnes(bits) < DENSE_MARKS) {
    for (; bits != 0; bits &= bits - 1) row[std::countr_zero(bits)] = 1;
    return;
  }
  while (bits != 0) {
    const int start = std::countr_zero(bits);
    const int end = start + std::countr_one(bits >> start);
    for (int t = start; t < end; ++t) row[t] = 1;
    if (end == static_cast<int>(WORD_BITS)) return;
    bits &= ~Word{0} << end;
  }
}

// The marks from the closure. For node i with chain successor b, in every
// other chain x the marked nodes are those that do not reach i, do not come
// after the first node of x that i reaches, and come before the first node of
// x that b reaches. A chain is a path, so what i reaches of x is a tail of x
// and what reaches i is a head of x: the conditions are "not in before[i]"
// and "not in after[i]", after[i] being behind[i] with reached[b] added. In
// i's own chain they leave b alone. Allocates nothing.
void MarkFromClosure(int32_t n, std::size_t width, const Word* placed,
                     const Word* before, const Word* after,
                     int32_t* successors) {
  const auto count = static_cast<std::size_t>(n);
  for (std::size_t i = 0; i < count; ++i) {
    if (!TestBit(placed, i)) continue;
    const Word* beforeRow = before + Offset(i, 0, width);
    const Word* afterRow = after + Offset(i, 0, width);
    int32_t* row = successors + Offset(i, 0, count);
    for (std::size_t w = 0; w < width; ++w) {
      Word marks = placed[w] & ~beforeRow[w] & ~afterRow[w];
      if (w == i / WORD_BITS) marks &= ~(Word{1} << (i % WORD_BITS));
      WriteMarks(row + w * WORD_BITS, marks);
    }
  }
}

// ---------------------------------------------------------------------------
// The cyclic case: the table, chain by chain.

// Lowers row `target` of the table to row `source` entry by entry. Returns
// whether any entry of `target` went down.
bool LowerRow(std::vector<int32_t>& reach, int32_t chainCount, int32_t target,
              int32_t source) {
  const auto width = static_cast<std::size_t>(chainCount);
  int32_t* targetRow =
      reach.data() + Offset(static_cast<std::size_t>(target), 0, width);
  const int32_t* sourceRow =
      reach.data() + Offset(static_cast<std::size_t>(source), 0, width);
  int32_t lowered = 0;  // an int, not a bool, so the loop vectorizes
  for (int32_t x = 0; x < chainCount; ++x) {
    lowered |= static_cast<int32_t>(sourceRow[x] < targetRow[x]);
    targetRow[x] = std::min(targetRow[x], sourceRow[x]);
  }
  return lowered != 0;
}

// reach[v * chainCount + x] (see SuccessorState) as the closure of the table
// computes it. Rows of nodes outside every chain stay INFINITE_COST and are
// never read: such nodes take no part.
std::vector<int32_t> ComputeReach(int32_t n, const int32_t* constraints,
                                  const Chains& chains) {
  const int32_t chainCount = chains.chainCount();
  const auto width = static_cast<std::size_t>(chainCount);
  const auto count = static_cast<std::size_t>(n);
  std::vector<int32_t> reach(count * width, INFINITE_COST);
  auto entry = [&](int32_t v, int32_t x) -> int32_t& {
    return reach[Offset(static_cast<std::size_t>(v),
                        static_cast<std::size_t>(x), width)];
  };

  // direct successors
  for (std::size_t i = 0; i < count; ++i) {
    if (chains.chainOf[i] == UNMATCHED) continue;
    const int32_t* row = constraints + Offset(i, 0, count);
    int32_t* reachRow = reach.data() + Offset(i, 0, width);
    for (std::size_t j = 0; j < count; ++j) {
      if (row[j] == 0 || chains.chainOf[j] == UNMATCHED) continue;
      int32_t& cell = reachRow[chains.chainOf[j]];
      cell = std::min(cell, chains.chainPosition[j]);
    }
  }

  // along the chains: a node reaches everything its chain successor reaches
  for (int32_t c = 0; c < chainCount; ++c) {
    for (int32_t p = ChainLength(chains, c) - 1; p >= 1; --p) {
      LowerRow(reach, chainCount, NodeAt(chains, c, p - 1),
               NodeAt(chains, c, p));
    }
  }

  // per node: 1 while its row is known to be no greater, entry by entry, than
  // the row of its chain successor. Then lowering it to that row changes
  // nothing and is skipped; the flag is cleared whenever the successor's row
  // goes down. The walk along the chains above makes it hold for every node.
  std::vector<uint8_t> belowSuccessor(count, 1);
  // lowers row u to row source and clears the flag of u's chain predecessor
  // when row u went down
  auto lower = [&](int32_t u, int32_t source) {
    if (!LowerRow(reach, chainCount, u, source)) return;
    const int32_t p = chains.chainPosition[u];
    if (p > 0) belowSuccessor[NodeAt(chains, chains.chainOf[u], p - 1)] = 0;
  };

  // closure, one chain t at a time as the chain passed through: u takes over
  // what the first node of t it reaches reaches, unless its chain successor
  // (prev) reaches t no later, in which case prev's row already holds that
  for (int32_t t = 0; t < chainCount; ++t) {
    for (int32_t c = 0; c < chainCount; ++c) {
      int32_t prev = UNMATCHED;
      for (int32_t p = ChainLength(chains, c) - 1; p >= 0; --p) {
        const int32_t u = NodeAt(chains, c, p);
        const int32_t reachedPosition = entry(u, t);
        if (prev == UNMATCHED || reachedPosition < entry(prev, t)) {
          if (reachedPosition < INFINITE_COST) {
            lower(u, NodeAt(chains, t, reachedPosition));
          }
        } else if (!belowSuccessor[u]) {
          lower(u, prev);
          belowSuccessor[u] = 1;
        }
        prev = u;
      }
    }
  }
  return reach;
}

// Sets the marks from the table, chain by chain. Allocates nothing.
void MarkFromTable(int32_t n, const Chains& chains,
                   const std::vector<int32_t>& reach, int32_t* successors) {
  const int32_t chainCount = chains.chainCount();
  const auto width = static_cast<std::size_t>(chainCount);
  const auto count = static_cast<std::size_t>(n);
  auto rowOf = [&](int32_t v) {
    return reach.data() + Offset(static_cast<std::size_t>(v), 0, width);
  };
  for (int32_t c = 0; c < chainCount; ++c) {
    const int32_t length = ChainLength(chains, c);
    for (int32_t q = 1; q <= length; ++q) {
      const int32_t i = NodeAt(chains, c, q - 1);
      int32_t* row = successors + Offset(static_cast<std::size_t>(i), 0, count);
      const bool isLast = q == length;
      // its chain successor
      const int32_t b = isLast ? UNMATCHED : NodeAt(chains, c, q);
      if (!isLast) row[b] = 1;
      const int32_t* reachOfI = rowOf(i);
      const int32_t* reachOfB = isLast ? nullptr : rowOf(b);
      for (int32_t x = 0; x < chainCount; ++x) {
        if (x == c) continue;
        // nodes of x beyond reachOfI[x] are reached through the node there,
        // nodes from reachOfB[x] on through b: neither can directly follow i
        int32_t top = reachOfI[x];
        if (!isLast) top = std::min(top, reachOfB[x] - 1);
        top = std::min(top, ChainLength(chains, x) - 1);
        for (int32_t y = top; y >= 0; --y) {
          const int32_t j = NodeAt(chains, x, y);
          GRAPHOPT_CHECK(i != j);
          // j reaches i, and so does every earlier node of x
          if (rowOf(j)[c] <= q - 1) break;
          row[j] = 1;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------

// Everything a call computes before its first mark.
struct Analysis {
  Chains chains;
  std::size_t width = 0;     // words per bit row: ceil(n / 64)
  std::vector<Word> placed;  // bit v: v lies in a chain
  bool acyclic = false;      // no cycle among the nodes of the chains
  // when acyclic, n x n bit matrices, row v at offset v * width:
  BitRows before;  // bit w of row v: w reaches v
  BitRows after;   // bit w of row v: v reaches w's chain predecessor, or v's
                   // chain successor reaches w
  // otherwise:
  std::vector<int32_t> reach;  // the table (see SuccessorState)
};

Analysis Analyse(int32_t n, const int32_t* constraints) {
  Analysis analysis;
  Adjacency adjacency = ReadConstraints(n, constraints);
  const std::size_t width = adjacency.width;
  const auto count = static_cast<std::size_t>(n);
  analysis.width = width;
  analysis.placed.assign(width, 0);
  std::vector<int32_t> chainSuccessor(
      count, UNMATCHED);  // per node: the
                          // next node of its chain, or UNMATCHED
  analysis.chains =
      BuildChains(n, adjacency, analysis.placed.data(), chainSuccessor);
  std::vector<int32_t> finished;  // placed nodes, each after all it reaches
  finished.reserve(analysis.chains.chainOrder.size());
  analysis.acyclic =
      OrderBySearch(n, adjacency, analysis.placed.data(), finished);
  if (!analysis.acyclic) {
    // the bits are released before the table is allocated
    adjacency = Adjacency();
    analysis.reach = ComputeReach(n, constraints, analysis.chains);
    return analysis;
  }
  // the adjacency rows turn into the reached rows, then into their transpose
  Word* rows = adjacency.successors.get();
  analysis.after = BitRows(new Word[count * width]);  // filled by Close
  std::vector<Word> open(width);
  Close(n, width, analysis.placed.data(), chainSuccessor, finished, rows,
        analysis.after.get(), open.data());
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t b = chainSuccessor[i];
    if (b == UNMATCHED) continue;
    Word* afterRow = analysis.after.get() + Offset(i, 0, width);
    const Word* reachedOfB =
        rows + Offset(static_cast<std::size_t>(b), 0, width);
    for (std::size_t w = 0; w < width; ++w) afterRow[w] |= reachedOfB[w];
  }
  Transpose(n, width, rows);
  analysis.before = std::move(adjacency.successors);
  return analysis;
}

}  // namespace

void IdentifyPotentialSuccessors(int32_t n, const int32_t* constraints,
                                 int32_t* successors) {
  if (n <= 0) return;
  const Analysis analysis = Analyse(n, constraints);
  if (analysis.acyclic) {
    MarkFromClosure(n, analysis.width, analysis.placed.data(),
                    analysis.before.get(), analysis.after.get(), successors);
  } else {
    MarkFromTable(n, analysis.chains, analysis.reach, successors);
  }
}

SuccessorState ComputeSuccessorState(int32_t n, const int32_t* constraints) {
  Analysis analysis = Analyse(n, constraints);
  SuccessorState state;
  state.acyclic = analysis.acyclic;
  if (!analysis.acyclic) {
    state.reach = std::move(analysis.reach);
  } else {
    // the least reached position of every chain, read off the before bits:
    // bit v of row w says that v reaches w
    const Chains& chains = analysis.chains;
    const auto count = static_cast<std::size_t>(n);
    const auto chainCount = static_cast<std::size_t>(chains.chainCount());
    state.reach.assign(count * chainCount, INFINITE_COST);
    for (std::size_t w = 0; w < count; ++w) {
      const Word* row = analysis.before.get() + Offset(w, 0, analysis.width);
      for (std::size_t x = 0; x < analysis.width; ++x) {
        for (Word bits = row[x]; bits != 0; bits &= bits - 1) {
          const std::size_t v =
              x * WORD_BITS + static_cast<std::size_t>(std::countr_zero(bits));
          int32_t& cell = state.reach[Offset(
              v, static_cast<std::size_t>(chains.chainOf[w]), chainCount)];
          cell = std::min(cell, chains.chainPosition[w]);
        }
      }
    }
  }
  state.chains = std::move(analysis.chains);
  return state;
}

}  // namespace graphopt
