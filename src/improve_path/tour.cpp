// SPDX-License-Identifier: MIT
#include "improve_path/tour.h"

#include <algorithm>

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

// Moves the `length` nodes from position `start` on (cyclically) `shift`
// places back within that range: the first `shift` of them go to its end.
void RotateBlock(Tour& tour, int32_t start, int32_t length, int32_t shift) {
  const int32_t n = tour.n;
  int32_t* buffer = tour.buffer.data();
  int32_t p = start;
  for (int32_t k = 0; k < length; ++k) {
    buffer[k] = tour.order[p];
    if (++p == n) p = 0;
  }
  p = start;
  int32_t from = shift;
  for (int32_t k = 0; k < length; ++k) {
    const int32_t x = buffer[from];
    tour.order[p] = x;
    tour.position[x] = p;
    if (++p == n) p = 0;
    if (++from == length) from = 0;
  }
}

}  // namespace

void SetTour(Tour& tour, const ArcCosts& arcs, const Precedences& precedences,
             const std::vector<int32_t>& order) {
  const int32_t n = static_cast<int32_t>(order.size());
  tour.n = n;
  tour.order = order;
  tour.position.assign(static_cast<std::size_t>(n), UNMATCHED);
  for (int32_t p = 0; p < n; ++p) tour.position[order[p]] = p;
  tour.linkCost.assign(static_cast<std::size_t>(n), 0);
  tour.buffer.resize(static_cast<std::size_t>(n));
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

std::vector<int32_t> SuccessorsOf(const Tour& tour) {
  std::vector<int32_t> result(static_cast<std::size_t>(tour.n));
  for (int32_t x = 0; x < tour.n; ++x) result[x] = tour.Successor(x);
  return result;
}

int64_t PrecedenceChange(const Tour& tour, const Precedences& precedences,
                         const Exchange& exchange, int64_t cap) {
  if (precedences.empty()) return 0;
  const int32_t n = tour.n;
  const int32_t first1 = tour.Successor(exchange.a);
  const int32_t length1 = tour.Distance(exchange.a, exchange.b);
  const int32_t first2 = tour.Successor(exchange.b);
  const int32_t length2 = tour.Distance(exchange.b, exchange.c);
  const int32_t first3 = tour.Successor(exchange.c);
  const int32_t length3 = n - length1 - length2;
  // the segments that change places along the path: `early` then `late`
  const int32_t last = tour.Distance(exchange.a, n - 1);
  int32_t early;
  int32_t earlyLength;
  int32_t late;
  int32_t lateLength;
  if (last >= 1 && last <= length1) {
    early = first2, earlyLength = length2, late = first3, lateLength = length3;
  } else if (last > length1 && last <= length1 + length2) {
    early = first3, earlyLength = length3, late = first1, lateLength = length1;
  } else {
    early = first1, earlyLength = length1, late = first2, lateLength = length2;
  }
  const bool scanEarly = earlyLength <= lateLength;
  const int32_t scanned = scanEarly ? early : late;
  const int32_t scannedLength = scanEarly ? earlyLength : lateLength;
  const int32_t other = tour.position[scanEarly ? late : early];
  const int32_t otherLength = scanEarly ? lateLength : earlyLength;
  const bool exact = tour.brokenPrecedences > 0;
  int64_t change = 0;
  int32_t p = tour.position[scanned];
  for (int32_t k = 0; k < scannedLength; ++k) {
    const int32_t x = tour.order[p];
    if (++p == n) p = 0;
    // pairs from the early segment to the late one break, pairs the other
    // way are mended
    // (without broken pairs only the lists that can break are read)
    if (exact || scanEarly) {
      for (int64_t e = precedences.laterStart[x];
           e < precedences.laterStart[x + 1]; ++e) {
        if (InBlock(tour, tour.position[precedences.later[e]], other,
                    otherLength)) {
          change += scanEarly ? 1 : -1;
        }
      }
    }
    if (exact || !scanEarly) {
      for (int64_t e = precedences.earlierStart[x];
           e < precedences.earlierStart[x + 1]; ++e) {
        if (InBlock(tour, tour.position[precedences.earlier[e]], other,
                    otherLength)) {
          change += scanEarly ? -1 : 1;
        }
      }
    }
    if (!exact && change >= cap) return cap;
  }
  return change;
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

void ApplyExchange(Tour& tour, const ArcCosts& arcs, const Exchange& exchange,
                   int64_t precedenceChange, Journal& journal) {
  const int32_t n = tour.n;
  const int32_t a = exchange.a;
  const int32_t b = exchange.b;
  const int32_t c = exchange.c;
  const int32_t length1 = tour.Distance(a, b);
  const int32_t length2 = tour.Distance(b, c);
  GRAPHOPT_CHECK(length1 > 0 && length2 > 0 && length1 + length2 < n);
  const int32_t length3 = n - length1 - length2;
  const int32_t afterA = tour.Successor(a);
  const int32_t afterB = tour.Successor(b);
  const int32_t afterC = tour.Successor(c);
  RemoveLink(tour, a);
  RemoveLink(tour, b);
  RemoveLink(tour, c);
  // S1 S2 S3 around the cycle becomes S2 S1 S3, the same cycle as S1 S3 S2
  // and as S3 S2 S1: the cheapest pair of neighbours changes places
  const int32_t pair12 = length1 + length2;
  const int32_t pair23 = length2 + length3;
  const int32_t pair31 = length3 + length1;
  if (pair12 <= pair23 && pair12 <= pair31) {
    RotateBlock(tour, tour.position[afterA], pair12, length1);
  } else if (pair23 <= pair31) {
    RotateBlock(tour, tour.position[afterB], pair23, length2);
  } else {
    RotateBlock(tour, tour.position[afterC], pair31, length3);
  }
  AddLink(tour, a, arcs.LinkCost(a, afterB));
  AddLink(tour, c, arcs.LinkCost(c, afterA));
  AddLink(tour, b, arcs.LinkCost(b, afterC));
  GRAPHOPT_CHECK(tour.Successor(a) == afterB && tour.Successor(c) == afterA &&
                 tour.Successor(b) == afterC);
  tour.brokenPrecedences += precedenceChange;
  if (journal.recording) {
    journal.moves.push_back(Journal::Move{exchange, precedenceChange});
  }
}

void TakeBack(Tour& tour, const ArcCosts& arcs, Journal& journal) {
  const bool recording = journal.recording;
  journal.recording = false;
  for (auto it = journal.moves.rbegin(); it != journal.moves.rend(); ++it) {
    const Exchange back{it->exchange.a, it->exchange.c, it->exchange.b};
    ApplyExchange(tour, arcs, back, -it->precedenceChange, journal);
  }
  journal.moves.clear();
  journal.recording = recording;
}

}  // namespace graphopt
