// SPDX-License-Identifier: MIT
#include "improve_path/tour.h"

#include <algorithm>
#include <array>
#include <limits>

#include "check.h"

namespace graphopt {
namespace {

void AddLink(Tour& tour, int32_t from, Cost cost) {
  tour.linkCost[from] = cost;
  if (cost == MISSING_LINK) {
    ++tour.missingLinks;
  } else {
    tour.cost += cost;
  }
}

void RemoveLink(Tour& tour, int32_t from) {
  if (tour.linkCost[from] == MISSING_LINK) {
    --tour.missingLinks;
  } else {
    tour.cost -= tour.linkCost[from];
  }
}

// Whether position p lies in the `length` positions from `start` on.
bool InBlock(const Tour& tour, int32_t p, int32_t start, int32_t length) {
  int32_t d = p - start;
  if (d < 0) d += tour.n;
  return d < length;
}

// A block number not in use, with room in every per-block array.
int32_t NewBlock(Tour& tour) {
  if (!tour.freeBlocks.empty()) {
    const int32_t block = tour.freeBlocks.back();
    tour.freeBlocks.pop_back();
    return block;
  }
  const int32_t block = static_cast<int32_t>(tour.blockFirst.size());
  tour.blockFirst.push_back(UNMATCHED);
  tour.blockLast.push_back(UNMATCHED);
  tour.blockSize.push_back(0);
  tour.blockBase.push_back(0);
  tour.blockOffset.push_back(0);
  tour.blockShift.push_back(0);
  tour.blockRank.push_back(0);
  return block;
}

// Sets a block's first label and position; its shift follows.
void Place(Tour& tour, int32_t block, int32_t base, int32_t offset) {
  tour.blockBase[block] = base;
  tour.blockOffset[block] = offset;
  tour.blockShift[block] = int64_t{offset} - base;
}

// Labels the nodes of a block from `base` on.
void Relabel(Tour& tour, int32_t block, int32_t base) {
  int32_t label = base;
  for (int32_t z = tour.blockFirst[block];; z = tour.next[z]) {
    tour.place[z].label = label++;
    if (z == tour.blockLast[block]) break;
  }
  Place(tour, block, base, tour.blockOffset[block]);
}

// Sets the rank of every block from `rank` on.
void RankFrom(Tour& tour, int32_t rank) {
  const int32_t count = static_cast<int32_t>(tour.blocks.size());
  for (int32_t r = rank; r < count; ++r) tour.blockRank[tour.blocks[r]] = r;
}

// Makes x the last node of its block: the shorter part of the block after
// or up to x becomes a block of its own beside it.
void SplitAfter(Tour& tour, int32_t x) {
  const int32_t block = tour.place[x].block;
  if (tour.blockLast[block] == x) return;
  const int32_t head =
      static_cast<int32_t>(tour.place[x].label - tour.blockBase[block]) + 1;
  const int32_t tail = tour.blockSize[block] - head;
  const int32_t part = NewBlock(tour);
  const int32_t rank = tour.blockRank[block];
  if (tail <= head) {
    const int32_t first = tour.next[x];
    for (int32_t y = first;; y = tour.next[y]) {
      tour.place[y].block = part;
      if (y == tour.blockLast[block]) break;
    }
    tour.blockFirst[part] = first;
    tour.blockLast[part] = tour.blockLast[block];
    tour.blockSize[part] = tail;
    Place(tour, part, tour.place[first].label, tour.blockOffset[block] + head);
    tour.blockLast[block] = x;
    tour.blockSize[block] = head;
    tour.blocks.insert(tour.blocks.begin() + rank + 1, part);
    RankFrom(tour, rank + 1);
  } else {
    for (int32_t y = tour.blockFirst[block];; y = tour.next[y]) {
      tour.place[y].block = part;
      if (y == x) break;
    }
    tour.blockFirst[part] = tour.blockFirst[block];
    tour.blockLast[part] = x;
    tour.blockSize[part] = head;
    Place(tour, part, tour.blockBase[block], tour.blockOffset[block]);
    const int32_t first = tour.next[x];
    tour.blockFirst[block] = first;
    Place(tour, block, tour.place[first].label, tour.blockOffset[block] + head);
    tour.blockSize[block] = tail;
    tour.blocks.insert(tour.blocks.begin() + rank, part);
    RankFrom(tour, rank);
  }
}

// Merges the blocks of x and of its successor y when they are neighbours
// in the list of blocks (not the last and the first) and together hold at
// most the capacity; the nodes of the smaller one are relabelled.
void MergeAt(Tour& tour, int32_t x, int32_t y) {
  const int32_t left = tour.place[x].block;
  const int32_t right = tour.place[y].block;
  if (left == right || tour.blockRank[right] != tour.blockRank[left] + 1) {
    return;
  }
  const int32_t leftSize = tour.blockSize[left];
  const int32_t rightSize = tour.blockSize[right];
  if (leftSize + rightSize > tour.blockCapacity) return;
  if (rightSize <= leftSize) {
    if (tour.blockBase[left] > LABEL_LIMIT - leftSize - rightSize) {
      Relabel(tour, left, 0);
    }
    int32_t label = tour.blockBase[left] + leftSize;
    for (int32_t z = y;; z = tour.next[z]) {
      tour.place[z].block = left;
      tour.place[z].label = label++;
      if (z == tour.blockLast[right]) break;
    }
    tour.blockLast[left] = tour.blockLast[right];
    tour.blockSize[left] = leftSize + rightSize;
    const int32_t rank = tour.blockRank[right];
    tour.blocks.erase(tour.blocks.begin() + rank);
    RankFrom(tour, rank);
    tour.freeBlocks.push_back(right);
  } else {
    if (tour.blockBase[right] < leftSize - LABEL_LIMIT) {
      Relabel(tour, right, 0);
    }
    int32_t label = tour.blockBase[right] - leftSize;
    Place(tour, right, label, tour.blockOffset[left]);
    for (int32_t z = tour.blockFirst[left];; z = tour.next[z]) {
      tour.place[z].block = right;
      tour.place[z].label = label++;
      if (z == x) break;
    }
    tour.blockFirst[right] = tour.blockFirst[left];
    tour.blockSize[right] = leftSize + rightSize;
    const int32_t rank = tour.blockRank[left];
    tour.blocks.erase(tour.blocks.begin() + rank);
    RankFrom(tour, rank);
    tour.freeBlocks.push_back(left);
  }
}

// Sets the three links of an exchange whose S1 = afterA .. b,
// S2 = afterB .. c and S3 = afterC .. a are the segments.
void Relink(Tour& tour, const Exchange& exchange, int32_t afterA,
            int32_t afterB, int32_t afterC) {
  tour.next[exchange.a] = afterB;
  tour.previous[afterB] = exchange.a;
  tour.next[exchange.c] = afterA;
  tour.previous[afterA] = exchange.c;
  tour.next[exchange.b] = afterC;
  tour.previous[afterC] = exchange.b;
}

// With one block: moves the `length` nodes from position `start` on
// (cyclically) `shift` places back within that range, the first `shift` of
// them to its end, in the array of nodes by position and in their labels.
void RotateInOrder(Tour& tour, int32_t start, int32_t length, int32_t shift) {
  const int32_t n = tour.n;
  Tour::Place* buffer = tour.slots.data();
  int32_t p = start;
  for (int32_t k = 0; k < length; ++k) {
    buffer[k].block = tour.order[p];
    if (++p == n) p = 0;
  }
  p = start;
  int32_t from = shift;
  for (int32_t k = 0; k < length; ++k) {
    const int32_t x = buffer[from].block;
    tour.order[p] = x;
    tour.place[x].label = p;
    if (++p == n) p = 0;
    if (++from == length) from = 0;
  }
  tour.blockFirst[0] = tour.order[0];
  tour.blockLast[0] = tour.order[n - 1];
}

// A run of places (block, label) in cycle order, handed out one by one
// (labels grow by one within a block, the blocks follow in rank), that
// marks the first and the last node of each block it hands out.
class PlaceCursor {
 public:
  PlaceCursor(Tour& tour, Tour::Place at)
      : tour_(tour),
        block_(at.block),
        label_(at.label),
        last_(tour.blockBase[at.block] + tour.blockSize[at.block] - 1),
        atFirst_(at.label == tour.blockBase[at.block]) {}
  // skips `count` places without handing them out
  void Skip(int32_t count) {
    while (count > last_ - label_) {
      count -= last_ - label_ + 1;
      NextBlock();
    }
    label_ += count;
    atFirst_ = label_ == tour_.blockBase[block_];
  }
  // gives x the next place
  void Give(int32_t x) {
    tour_.place[x] = Tour::Place{block_, label_};
    if (atFirst_) {
      tour_.blockFirst[block_] = x;
      atFirst_ = false;
    }
    if (label_ != last_) {
      ++label_;
      return;
    }
    tour_.blockLast[block_] = x;
    NextBlock();
  }

 private:
  void NextBlock() {
    int32_t rank = tour_.blockRank[block_] + 1;
    if (rank == static_cast<int32_t>(tour_.blocks.size())) rank = 0;
    block_ = tour_.blocks[rank];
    label_ = tour_.blockBase[block_];
    last_ = label_ + tour_.blockSize[block_] - 1;
    atFirst_ = true;
  }

  Tour& tour_;
  int32_t block_;
  int32_t label_;
  int32_t last_;
  bool atFirst_;
};

// An exchange done in place: the `length` nodes of the pair of segments
// from `first` on keep the places (block and label) they fill, and the
// nodes in their new order, the second segment's from `newFirst` on and
// then the `leading` ones of the first segment, take them over; no block
// changes size. Costs time in proportion to `length`: the places are
// counted off the blocks, and the two segments, whose inner links stay as
// they are, are walked side by side, so that neither waits on one long
// chain of links.
void ExchangeInPlace(Tour& tour, const Exchange& exchange, int32_t afterA,
                     int32_t afterB, int32_t afterC, int32_t first,
                     int32_t length, int32_t newFirst, int32_t leading) {
  const int32_t trailing = length - leading;
  PlaceCursor early(tour, tour.place[first]);
  PlaceCursor late = early;
  late.Skip(trailing);
  int32_t x = newFirst;
  int32_t y = first;
  const int32_t both = std::min(trailing, leading);
  for (int32_t k = 0; k < both; ++k) {
    const int32_t nextX = tour.next[x];
    const int32_t nextY = tour.next[y];
    early.Give(x);
    late.Give(y);
    x = nextX;
    y = nextY;
  }
  for (int32_t k = both; k < trailing; ++k, x = tour.next[x]) early.Give(x);
  for (int32_t k = both; k < leading; ++k, y = tour.next[y]) late.Give(y);
  Relink(tour, exchange, afterA, afterB, afterC);
}

// Merges the block of x with the block before it and the one after it,
// where they can be.
void MergeAround(Tour& tour, int32_t x) {
  const int32_t first = tour.blockFirst[tour.place[x].block];
  MergeAt(tour, tour.previous[first], first);
  const int32_t last = tour.blockLast[tour.place[x].block];
  MergeAt(tour, last, tour.next[last]);
}

}  // namespace

void SetTour(Tour& tour, const ArcCosts& arcs, const Precedences& precedences,
             const std::vector<int32_t>& order) {
  const int32_t n = static_cast<int32_t>(order.size());
  tour.n = n;
  tour.next.assign(static_cast<std::size_t>(n), UNMATCHED);
  tour.previous.assign(static_cast<std::size_t>(n), UNMATCHED);
  for (int32_t p = 0; p < n; ++p) {
    const int32_t following = order[p + 1 == n ? 0 : p + 1];
    tour.next[order[p]] = following;
    tour.previous[following] = order[p];
  }
  // blocks of just over half the capacity, so that no two neighbours could
  // be merged: the search keeps it so, merging where a move joins two
  // blocks, and so holds at most 2 n / (capacity + 1) + 2 blocks. One block
  // (a capacity of 2 n) makes every move in place and keeps the array of
  // the nodes by position.
  if (tour.blocking == Tour::Blocking::kOne) {
    tour.blockCapacity = static_cast<int32_t>(std::clamp<int64_t>(
        int64_t{2} * n, 1, std::numeric_limits<int32_t>::max()));
  } else if (tour.blocking == Tour::Blocking::kRoot) {
    int32_t root = 1;
    while (int64_t{root} * root < n) ++root;
    tour.blockCapacity = std::max<int32_t>(16, 2 * root);
  }
  const int32_t initial = tour.blocking == Tour::Blocking::kOne
                              ? std::max<int32_t>(1, n)
                              : tour.blockCapacity / 2 + 1;
  tour.place.assign(static_cast<std::size_t>(n), Tour::Place{UNMATCHED, 0});
  tour.slots.resize(static_cast<std::size_t>(n));
  if (tour.blocking == Tour::Blocking::kOne) {
    tour.order = order;
  } else {
    tour.order.clear();
  }
  tour.blockFirst.clear();
  tour.blockLast.clear();
  tour.blockSize.clear();
  tour.blockBase.clear();
  tour.blockOffset.clear();
  tour.blockShift.clear();
  tour.blockRank.clear();
  tour.blocks.clear();
  tour.freeBlocks.clear();
  for (int32_t p = 0; p < n; p += initial) {
    const int32_t block = NewBlock(tour);
    const int32_t size = std::min(initial, n - p);
    tour.blockFirst[block] = order[p];
    tour.blockLast[block] = order[p + size - 1];
    tour.blockSize[block] = size;
    Place(tour, block, 0, p);
    tour.blockRank[block] = static_cast<int32_t>(tour.blocks.size());
    tour.blocks.push_back(block);
    for (int32_t k = 0; k < size; ++k) {
      tour.place[order[p + k]] = Tour::Place{block, k};
    }
  }
  tour.linkCost.assign(static_cast<std::size_t>(n), 0);
  tour.cost = 0;
  tour.missingLinks = 0;
  for (int32_t p = 0; p < n; ++p) {
    const int32_t from = order[p];
    AddLink(tour, from, arcs.LinkCost(from, order[p + 1 == n ? 0 : p + 1]));
  }
  tour.brokenPrecedences = 0;
  if (precedences.empty()) return;
  for (int32_t x = 0; x < n; ++x) {
    for (int64_t e = precedences.laterStart[x];
         e < precedences.laterStart[x + 1]; ++e) {
      if (tour.Rank(precedences.later[e]) < tour.Rank(x)) {
        ++tour.brokenPrecedences;
      }
    }
  }
}

int32_t Tour::NodeInBlocks(int32_t p) const {
  // the last block that starts at or before p
  const auto found =
      std::upper_bound(blocks.begin(), blocks.end(), p,
                       [this](int32_t position, int32_t block) {
                         return position < blockOffset[block];
                       });
  const int32_t block = *(found - 1);
  int32_t x = blockFirst[block];
  for (int32_t k = blockOffset[block]; k < p; ++k) x = next[x];
  return x;
}

std::vector<int32_t> Tour::Order() const {
  if (!order.empty()) return order;
  std::vector<int32_t> result(static_cast<std::size_t>(n));
  int32_t x = n > 0 ? blockFirst[blocks[0]] : UNMATCHED;
  for (int32_t p = 0; p < n; ++p) {
    result[p] = x;
    x = next[x];
  }
  return result;
}

int32_t Tour::AheadInBlocks(int32_t x, int32_t steps) const {
  for (int32_t k = 0; k < steps; ++k) x = next[x];
  return x;
}

std::vector<int32_t> SuccessorsOf(const Tour& tour) { return tour.next; }

int64_t PrecedenceChange(const Tour& tour, const Precedences& precedences,
                         const Exchange& exchange, int64_t cap) {
  if (precedences.empty()) return 0;
  const int32_t n = tour.n;
  // the segments that change places along the path: `early` then `late`
  const auto [early, earlyLength, late, lateLength] =
      SegmentsThatSwap(tour, n, exchange);
  const bool exact = tour.brokenPrecedences > 0;
  // At most the pairs the tour breaks are mended, so once the pairs broken
  // so far exceed those by `cap`, the change reaches it whatever follows.
  const int64_t enough =
      cap > std::numeric_limits<int64_t>::max() - tour.brokenPrecedences
          ? std::numeric_limits<int64_t>::max()
          : cap + tour.brokenPrecedences;
  // With fewer pairs than nodes in the shorter segment, the pairs are read
  // instead: each one whose ends lie in the two segments changes.
  const int64_t pairCount = static_cast<int64_t>(precedences.later.size());
  if (pairCount < std::min(earlyLength, lateLength)) {
    const int32_t earlyStart = tour.Position(early);
    const int32_t lateStart = tour.Position(late);
    int64_t broken = 0;
    int64_t mended = 0;
    for (const int32_t u : precedences.tails) {
      const int32_t pu = tour.Position(u);
      const bool inEarly = InBlock(tour, pu, earlyStart, earlyLength);
      if (!inEarly && !(exact && InBlock(tour, pu, lateStart, lateLength))) {
        continue;
      }
      for (int64_t e = precedences.laterStart[u];
           e < precedences.laterStart[u + 1]; ++e) {
        const int32_t pv = tour.Position(precedences.later[e]);
        if (inEarly) {
          if (InBlock(tour, pv, lateStart, lateLength)) ++broken;
        } else if (InBlock(tour, pv, earlyStart, earlyLength)) {
          ++mended;
        }
      }
      if (broken >= enough) return cap;
    }
    return broken - mended;
  }
  const bool scanEarly = earlyLength <= lateLength;
  const int32_t scanned = scanEarly ? early : late;
  const int32_t scannedLength = scanEarly ? earlyLength : lateLength;
  const int32_t other = tour.Position(scanEarly ? late : early);
  const int32_t otherLength = scanEarly ? lateLength : earlyLength;
  int64_t broken = 0;
  int64_t mended = 0;
  // with one block the scan reads the array of nodes by position
  const bool byPosition = !tour.order.empty();
  int32_t p = tour.Position(scanned);
  int32_t x = scanned;
  for (int32_t k = 0; k < scannedLength; ++k) {
    if (byPosition) {
      x = tour.order[p];
      if (++p == n) p = 0;
    } else if (k > 0) {
      x = tour.next[x];
    }
    // pairs from the early segment to the late one break, pairs the other
    // way are mended
    // (without broken pairs only the lists that can break are read)
    if (exact || scanEarly) {
      for (int64_t e = precedences.laterStart[x];
           e < precedences.laterStart[x + 1]; ++e) {
        if (InBlock(tour, tour.Position(precedences.later[e]), other,
                    otherLength)) {
          ++(scanEarly ? broken : mended);
        }
      }
    }
    if (exact || !scanEarly) {
      for (int64_t e = precedences.earlierStart[x];
           e < precedences.earlierStart[x + 1]; ++e) {
        if (InBlock(tour, tour.Position(precedences.earlier[e]), other,
                    otherLength)) {
          ++(scanEarly ? mended : broken);
        }
      }
    }
    if (broken >= enough) return cap;
  }
  return broken - mended;
}

Cost LinkGain(const Tour& tour, const ArcCosts& arcs,
              const Exchange& exchange) {
  const int32_t afterA = tour.Successor(exchange.a);
  const int32_t afterB = tour.Successor(exchange.b);
  const int32_t afterC = tour.Successor(exchange.c);
  return tour.linkCost[exchange.a] + tour.linkCost[exchange.b] +
         tour.linkCost[exchange.c] - arcs.LinkCost(exchange.a, afterB) -
         arcs.LinkCost(exchange.c, afterA) - arcs.LinkCost(exchange.b, afterC);
}

namespace {

// ApplyExchange with the costs of the three new links given: out of a, b
// and c.
void ApplyWithCosts(Tour& tour, const Exchange& exchange,
                    int64_t precedenceChange, Cost costA, Cost costB,
                    Cost costC, Journal& journal) {
  const int32_t n = tour.n;
  const int32_t a = exchange.a;
  const int32_t b = exchange.b;
  const int32_t c = exchange.c;
  const int32_t length1 = tour.Distance(a, b);
  const int32_t length2 = tour.Distance(b, c);
  GRAPHOPT_CHECK(length1 > 0 && length2 > 0 && length1 + length2 < n);
  const int32_t afterA = tour.Successor(a);
  const int32_t afterB = tour.Successor(b);
  const int32_t afterC = tour.Successor(c);
  if (journal.recording) {
    journal.moves.push_back(Journal::Move{
        exchange, precedenceChange,
        {tour.linkCost[a], tour.linkCost[b], tour.linkCost[c]}});
  }
  RemoveLink(tour, a);
  RemoveLink(tour, b);
  RemoveLink(tour, c);
  tour.brokenPrecedences += precedenceChange;
  // the pair of neighbouring segments of fewest nodes: S1 S2 becomes S2 S1,
  // S2 S3 becomes S3 S2 or S3 S1 becomes S1 S3, each the same cycle; when
  // it holds at most twice a block's capacity (where that costs less than
  // splitting and merging blocks), its nodes trade places in place
  const int32_t length3 = n - length1 - length2;
  int32_t pairFirst = afterA;
  int32_t pairLength = length1 + length2;
  int32_t pairNew = afterB;
  int32_t pairLeading = length1;  // the nodes of the pair's first segment
  if (length2 + length3 < pairLength) {
    pairFirst = afterB, pairLength = length2 + length3, pairNew = afterC;
    pairLeading = length2;
  }
  if (length3 + length1 < pairLength) {
    pairFirst = afterC, pairLength = length3 + length1, pairNew = afterA;
    pairLeading = length3;
  }
  if (!tour.order.empty()) {
    RotateInOrder(tour, tour.Position(pairFirst), pairLength, pairLeading);
    Relink(tour, exchange, afterA, afterB, afterC);
    AddLink(tour, a, costA);
    AddLink(tour, b, costB);
    AddLink(tour, c, costC);
    return;
  }
  if (pairLength <= int64_t{2} * tour.blockCapacity) {
    ExchangeInPlace(tour, exchange, afterA, afterB, afterC, pairFirst,
                    pairLength, pairNew, pairLeading);
    AddLink(tour, a, costA);
    AddLink(tour, b, costB);
    AddLink(tour, c, costC);
    return;
  }
  // the three segments become runs of whole blocks
  SplitAfter(tour, a);
  SplitAfter(tour, b);
  SplitAfter(tour, c);
  // S1 S2 S3 around the cycle becomes S2 S1 S3, the same cycle as S1 S3 S2
  // and as S3 S2 S1: of the pairs of neighbouring segments whose blocks do
  // not pass from the last rank to the first, the one of fewest blocks
  // changes places
  const int32_t count = static_cast<int32_t>(tour.blocks.size());
  const int32_t rank1 = tour.blockRank[tour.place[afterA].block];
  const int32_t rank2 = tour.blockRank[tour.place[afterB].block];
  const int32_t rank3 = tour.blockRank[tour.place[afterC].block];
  const auto span = [count](int32_t from, int32_t to) {
    const int32_t d = to - from;
    return d < 0 ? d + count : d;
  };
  const int32_t blocks1 = span(rank1, rank2);
  const int32_t blocks2 = span(rank2, rank3);
  const int32_t blocks3 = span(rank3, rank1);
  int32_t start = -1;
  int32_t leading = 0;
  int32_t total = count + 1;
  for (const auto [from, first, second] :
       {std::array<int32_t, 3>{rank1, blocks1, blocks2},
        std::array<int32_t, 3>{rank2, blocks2, blocks3},
        std::array<int32_t, 3>{rank3, blocks3, blocks1}}) {
    if (from + first + second <= count && first + second < total) {
      start = from;
      leading = first;
      total = first + second;
    }
  }
  GRAPHOPT_CHECK(start >= 0);
  int32_t offset = tour.blockOffset[tour.blocks[start]];
  std::rotate(tour.blocks.begin() + start, tour.blocks.begin() + start + leading,
              tour.blocks.begin() + start + total);
  for (int32_t r = start; r < start + total; ++r) {
    const int32_t block = tour.blocks[r];
    tour.blockRank[block] = r;
    Place(tour, block, tour.blockBase[block], offset);
    offset += tour.blockSize[block];
  }
  Relink(tour, exchange, afterA, afterB, afterC);
  // the new neighbours, and the blocks a split made smaller with their
  // other neighbours
  MergeAt(tour, a, afterB);
  MergeAt(tour, c, afterA);
  MergeAt(tour, b, afterC);
  for (const int32_t x : {a, afterA, b, afterB, c, afterC}) MergeAround(tour, x);
  AddLink(tour, a, costA);
  AddLink(tour, b, costB);
  AddLink(tour, c, costC);
  GRAPHOPT_CHECK(tour.Successor(a) == afterB && tour.Successor(c) == afterA &&
                 tour.Successor(b) == afterC);
}

}  // namespace

void ApplyExchange(Tour& tour, const ArcCosts& arcs, const Exchange& exchange,
                   int64_t precedenceChange, Journal& journal) {
  const int32_t afterA = tour.Successor(exchange.a);
  const int32_t afterB = tour.Successor(exchange.b);
  const int32_t afterC = tour.Successor(exchange.c);
  ApplyWithCosts(tour, exchange, precedenceChange,
                 arcs.LinkCost(exchange.a, afterB),
                 arcs.LinkCost(exchange.b, afterC),
                 arcs.LinkCost(exchange.c, afterA), journal);
}

void ApplyExchange(Tour& tour, const Exchange& exchange,
                   int64_t precedenceChange, const AddedLinks& added,
                   Journal& journal) {
  ApplyWithCosts(tour, exchange, precedenceChange, added.fromA, added.fromB,
                 added.fromC, journal);
}

void TakeBack(Tour& tour, const ArcCosts&, Journal& journal) {
  const bool recording = journal.recording;
  journal.recording = false;
  for (auto it = journal.moves.rbegin(); it != journal.moves.rend(); ++it) {
    // the links the move removed come back, at the costs they had
    const Exchange back{it->exchange.a, it->exchange.c, it->exchange.b};
    ApplyWithCosts(tour, back, -it->precedenceChange, it->removed[0],
                   it->removed[2], it->removed[1], journal);
  }
  journal.moves.clear();
  journal.recording = recording;
}

}  // namespace graphopt
