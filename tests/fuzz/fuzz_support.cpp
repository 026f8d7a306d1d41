// SPDX-License-Identifier: MIT
#include "fuzz_support.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "instance.h"
#include "result_check.h"

namespace graphopt_fuzz {

// Turns arbitrary fuzzer bytes into calls of the library's exports and checks the rules that hold
// for such calls. A Read function splits the bytes into plain fields, a Decode function expands
// those fields with a seeded generator into a case, and a Call function runs the export on copies
// of that case and aborts through Fail when a rule is broken. The Write functions run the same
// layout templates in the other direction, so fields can be turned back into bytes. The library is
// loaded on first use, shared by later calls and kept until the process ends; a failed load
// aborts.
const graphopt_test::LoadedLibrary& Library() {
  static const graphopt_test::LoadedLibrary* library = [] {
    auto* loaded = new graphopt_test::LoadedLibrary(GRAPHOPT_LIBRARY_PATH);
    if (!loaded->loaded()) {
      std::fprintf(stderr, "cannot load %s: %s\n", GRAPHOPT_LIBRARY_PATH,
                   loaded->error().c_str());
      std::abort();
    }
    return loaded;
  }();
  return *library;
}

// The index wraps around the nine values, so any number is accepted: 13 gives 13 % 9 = 4, which is
// the value 0.
int32_t ExtremeValue(uint32_t index) {
  static constexpr int32_t kValues[] = {
      INT32_MIN_VALUE, INT32_MIN_VALUE + 1, -(1 << 30),     -1, 0, 1,
      1 << 30,         INT32_MAX_VALUE - 1, INT32_MAX_VALUE};
  return kValues[index % (sizeof(kValues) / sizeof(kValues[0]))];
}

std::string IntList(const int32_t* values, std::size_t count) {
  std::string text = "{";
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) text += ", ";
    text += std::to_string(values[k]);
  }
  return text + "}";
}

namespace {

// The bytes as a C string literal, to paste into a regression test.
std::string BytesLiteral(const uint8_t* data, std::size_t size) {
  std::string text = "\"";
  // One escaped byte takes four characters and the terminating null, so eight are enough.
  char buffer[8];
  for (std::size_t k = 0; k < size; ++k) {
    // Printable bytes are escaped too. A hex escape in C takes in all hex digits after it, so a
    // plain "a" behind "\x01" would be read as part of the same escape.
    std::snprintf(buffer, sizeof(buffer), "\\x%02x", data[k]);
    text += buffer;
  }
  return text + "\"";
}

// The two directions of a layout. A layout is written once, as a function
// template that visits its fields in byte order (TransferGraph,
// TransferMatrix); with a ByteReader it fills the fields from the fuzzer's
// bytes, with a ByteWriter it turns fields into bytes.

// Hands out the bytes front to back; zeros once they run out, so every byte
// string decodes to some input.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}

  // The parameters are non-const references, so a layout field must have exactly type uint8_t or
  // uint32_t to compile with the reader.
  void Field(uint8_t& value) { value = Byte(); }
  // four bytes, little-endian
  void Field(uint32_t& value) {
    value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      value |= static_cast<uint32_t>(Byte()) << shift;
    }
  }
  // Whether a k-th element of a trailing list follows (then it exists in
  // `list`): as long as bytes remain and the list is shorter than `limit`.
  template <typename Element>
  bool More(std::vector<Element>& list, std::size_t k, std::size_t limit) {
    // k must grow by one per call, because the resize keeps the k elements already read and adds
    // one blank element. A record cut off by the end of the bytes still counts; its remaining
    // fields read as zero.
    if (position_ >= size_ || k >= limit) return false;
    list.resize(k + 1);
    return true;
  }

 private:
  // At the end the position stays at size_, so further reads keep giving zero and More keeps
  // answering false.
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }

  // Borrowed from the caller, whose buffer must outlive the reader.
  const uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// Mirror of ByteReader: it has the same Field and More calls, so one layout template compiles with
// both. It takes const fields and appends their bytes without any padding.
class ByteWriter {
 public:
  void Field(const uint8_t& value) { bytes_.push_back(value); }
  void Field(const uint32_t& value) {
    for (int shift = 0; shift < 32; shift += 8) {
      bytes_.push_back(static_cast<uint8_t>(value >> shift));
    }
  }
  template <typename Element>
  bool More(const std::vector<Element>& list, std::size_t k,
            std::size_t limit) {
    // The whole list is checked on the first call, before any element is written.
    if (list.size() > limit) {
      // the reader would stop early: these bytes would not read back
      std::fprintf(stderr, "%zu list elements, the layout reads %zu\n",
                   list.size(), limit);
      std::abort();
    }
    return k < list.size();
  }

  // Callable on an rvalue only, since it moves the buffer out and leaves the writer spent. Callers
  // write std::move(bytes).bytes().
  std::vector<uint8_t> bytes() && { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Extracts `count` bits starting at bit `first`, counted from the lowest. For example, Bits(0xB4,
// 2, 2) shifts to 0x2D and masks with 3, which gives 1.
uint32_t Bits(uint8_t value, int first, int count) {
  return (static_cast<uint32_t>(value) >> first) & ((1u << count) - 1);
}

// The lowest bit is also part of the base graph's two-bit field, so a large graph is possible only
// with a base of odd value.
bool LargeGraph(uint8_t shape) {
  return Bits(shape, 4, 3) == static_cast<uint32_t>(GraphSizes::kLarge) &&
         (shape & 1) != 0;
}

// The modulus is the maximum plus one, so the result covers 0 up to and including the maximum.
// DecodeGraph and ExplicitRecordLimit both rely on this count, which keeps them in agreement about
// n.
int32_t GraphNodeCount(uint8_t shape, uint8_t size) {
  return size % ((LargeGraph(shape) ? kMaxLargeGraphNodes : kMaxGraphNodes) + 1);
}

// The explicit records fill the edge list up to kMaxEdges, after the base
// graph's edges.
std::size_t ExplicitRecordLimit(uint8_t shape, uint8_t size) {
  const auto n = static_cast<std::size_t>(GraphNodeCount(shape, size));
  std::size_t base = 0;
  // These counts must match what DecodeGraph generates: n edges for the cycle, n * n for the
  // complete graph, n + 2n with two extras per node. For n = 5 that is 5, 25 and 15.
  switch (static_cast<GraphBase>(Bits(shape, 0, 2))) {
    case GraphBase::kPermutation:
      base = n;
      break;
    case GraphBase::kComplete:
      base = n * n;
      break;
    case GraphBase::kPermutationAndTwoPerNode:
      base = 3 * n;
      break;
    case GraphBase::kNone:
      break;
  }
  // The comparison comes first because the subtraction is unsigned and would wrap to a huge limit
  // once the base graph alone exceeds kMaxEdges.
  return base >= kMaxEdges ? 0 : kMaxEdges - base;
}

// Shape and size must be transferred before the records, because the record limit is computed from
// them. When reading, they hold their decoded values by then.
template <typename Bytes, typename Fields>
void TransferGraph(Bytes& bytes, Fields& fields) {
  bytes.Field(fields.shape);
  bytes.Field(fields.size);
  bytes.Field(fields.seed);
  const std::size_t limit = ExplicitRecordLimit(fields.shape, fields.size);
  for (std::size_t k = 0; bytes.More(fields.records, k, limit); ++k) {
    auto& record = fields.records[k];
    bytes.Field(record.left);
    bytes.Field(record.right);
    bytes.Field(record.tag);
    // The raw cost is present only when the tag's low two bits are both set, so a record takes
    // three bytes or seven. The tag has to come before it for the reader to know which.
    if ((record.tag & 3) == 3) bytes.Field(record.raw);
  }
}

template <typename Bytes, typename Fields>
void TransferMatrix(Bytes& bytes, Fields& fields) {
  bytes.Field(fields.shape);
  bytes.Field(fields.size);
  bytes.Field(fields.density);
  bytes.Field(fields.seed);
  // There is no limit here: the list takes all remaining bytes. DecodeMatrix looks only at the
  // bits its n * n cells need, and only for the explicit fill.
  for (std::size_t k = 0; bytes.More(fields.bits, k, SIZE_MAX); ++k) {
    bytes.Field(fields.bits[k]);
  }
}

}  // namespace

// Ends the process, so callers may rely on the checked condition in the code after the call. The
// bytes are printed next to the decoded input so that the case can be replayed.
void Fail(const std::string& what, const std::string& input,
          const uint8_t* data, std::size_t size) {
  std::fprintf(stderr, "contract broken: %s\ninput: %s\nbytes (%zu): %s\n",
               what.c_str(), input.c_str(), size,
               BytesLiteral(data, size).c_str());
  // Whether abort flushes open streams is left to the implementation, so the message is pushed out
  // first.
  std::fflush(stderr);
  std::abort();
}

// ---------------------------------------------------------------------------
// Graphs

RecordBytes SmallCostRecord(uint8_t left, uint8_t right, int32_t cost) {
  // The cost is stored with an offset of 32 in the tag's upper six bits: 5 becomes 37 << 2 = 148,
  // and DecodeGraph gets back 148 >> 2 = 37, minus 32. A cost of 32 would give 256, which wraps to
  // 0 in a byte and reads back as -32, hence the abort.
  if (cost < -32 || cost > 31) std::abort();
  return {left, right, static_cast<uint8_t>((cost + 32) << 2), 0};
}

RecordBytes ExtremeCostRecord(uint8_t left, uint8_t right, uint32_t index) {
  // Low tag bits of 2 select ExtremeValue, and the index sits in the upper six bits, so it should
  // stay below 64. Index 8 gives tag 34, which decodes to INT32_MAX_VALUE.
  return {left, right, static_cast<uint8_t>(index << 2 | 2), 0};
}

RecordBytes RawCostRecord(uint8_t left, uint8_t right, int32_t cost) {
  // Tag 3 announces the four raw bytes, which carry any int32 cost unchanged: -1 travels as
  // 0xFFFFFFFF.
  return {left, right, 3, static_cast<uint32_t>(cost)};
}

GraphBytes ReadGraphBytes(const uint8_t* data, std::size_t size) {
  GraphBytes fields;
  ByteReader bytes(data, size);
  TransferGraph(bytes, fields);
  return fields;
}

// Inverse of ReadGraphBytes for fields that keep to the record limit; a longer list aborts in the
// writer. The raw value of a record is dropped unless its tag's low two bits are 3.
std::vector<uint8_t> WriteGraphBytes(const GraphBytes& fields) {
  ByteWriter bytes;
  TransferGraph(bytes, fields);
  return std::move(bytes).bytes();
}

std::string GraphCase::Describe() const {
  // The count is printed apart from the edges because a case may pass a negative edgeCount while
  // the list still holds records.
  std::string text = graphopt_test::Pasteable({n, edges}) +
                     ", edgeCount = " + std::to_string(edgeCount);
  if (nullEdges) text += ", edges passed as nullptr";
  if (nullResult) text += ", result = nullptr";
  return text;
}

std::vector<Edge> GraphCase::PassedEdges() const {
  // A negative or zero count means that no edge is passed, even if the list is not empty. A
  // positive count must not exceed the list's size; DecodeGraph sets it to exactly that size.
  if (edgeCount <= 0) return {};
  return std::vector<Edge>(edges.begin(), edges.begin() + edgeCount);
}

namespace {

// An endpoint: mostly a node in 0 .. n-1, sometimes one just outside or at
// the ends of the int32 range, which the library must ignore.
int32_t DecodeEndpoint(uint8_t code, int32_t n) {
  // With n = 0 the modulus by n is impossible, and codes map to 0 .. 3, all of them outside the
  // empty graph.
  if (code < 240) return n > 0 ? code % n : code % 4;
  // Codes 240 .. 255 cycle through six outsiders, starting at case 0 because 240 is a multiple of
  // 6; 241 gives n and 245 gives -2. DecodeGraph calls this while n is still small, so n + 1
  // cannot overflow.
  switch (code % 6) {
    case 0:
      return -1;
    case 1:
      return n;
    case 2:
      return n + 1;
    case 3:
      return INT32_MIN_VALUE;
    case 4:
      return INT32_MAX_VALUE;
    default:
      return -2;
  }
}

// Ties gives costs 0 .. 3, so that many solutions cost the same; moderate gives -1000 .. 1000;
// full takes the low 32 bits of a draw as an int32. The extremes case leaves the switch for the
// return below it.
int32_t BaseCost(Rng& rng, CostRange costRange) {
  switch (costRange) {
    case CostRange::kTies:
      return static_cast<int32_t>(rng.Below(4));
    case CostRange::kModerate:
      return static_cast<int32_t>(rng.Below(2001)) - 1000;
    case CostRange::kFull:
      return static_cast<int32_t>(static_cast<uint32_t>(rng.Next()));
    case CostRange::kExtremes:
      break;
  }
  return ExtremeValue(static_cast<uint32_t>(rng.Next()));
}

}  // namespace

// Works in a fixed order: base graph, optional shuffle, explicit records, then the size kinds that
// overwrite n, the edge count or the pointers. The overwriting has to come last, because the edges
// are generated for the small n.
GraphCase DecodeGraph(const uint8_t* data, std::size_t size) {
  const GraphBytes fields = ReadGraphBytes(data, size);
  const uint8_t shape = fields.shape;
  GraphCase input;
  input.n = GraphNodeCount(shape, fields.size);
  // All random choices come from this one stream in sequence. Adding, removing or reordering a
  // draw changes what existing byte strings decode to from that point on.
  Rng rng(fields.seed);
  const int32_t n = input.n;

  const auto costRange = static_cast<CostRange>(Bits(shape, 2, 2));
  const auto base = static_cast<GraphBase>(Bits(shape, 0, 2));
  switch (base) {
    case GraphBase::kPermutation:
    case GraphBase::kPermutationAndTwoPerNode: {
      std::vector<int32_t> order(static_cast<std::size_t>(n));
      for (int32_t i = 0; i < n; ++i) order[i] = i;
      // Shuffles in place: position i swaps with a position in 0 .. i, itself included.
      for (int32_t i = n - 1; i > 0; --i) {
        std::swap(order[i], order[rng.Below(static_cast<uint32_t>(i) + 1)]);
      }
      // Links the shuffled nodes into one cycle. The order {2, 0, 1} gives 2->0, 0->1 and 1->2, so
      // each node is once a left and once a right node and a perfect matching exists. A single
      // node gets an edge to itself.
      for (int32_t k = 0; k < n; ++k) {
        input.edges.push_back(
            Edge{order[k], order[(k + 1) % n], BaseCost(rng, costRange)});
      }
      for (int32_t i = 0; i < n && base == GraphBase::kPermutationAndTwoPerNode;
           ++i) {
        // The right node is drawn freely, so these edges can repeat a cycle edge or join a node to
        // itself.
        for (int extra = 0; extra < 2; ++extra) {
          input.edges.push_back(
              Edge{i, static_cast<int32_t>(rng.Below(static_cast<uint32_t>(n))),
                   BaseCost(rng, costRange)});
        }
      }
      break;
    }
    case GraphBase::kComplete:
      for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
          input.edges.push_back(Edge{i, j, BaseCost(rng, costRange)});
        }
      }
      break;
    case GraphBase::kNone:
      break;
  }
  // The top bit of the shape hides the regular order of the base edges. Explicit records are
  // appended afterwards and so keep their byte order at the end of the list.
  if ((shape & 0x80) != 0) {
    for (std::size_t k = input.edges.size(); k > 1; --k) {
      std::swap(input.edges[k - 1],
                input.edges[rng.Below(static_cast<uint32_t>(k))]);
    }
  }

  for (const RecordBytes& record : fields.records) {
    Edge edge;
    edge.leftNode = DecodeEndpoint(record.left, n);
    edge.rightNode = DecodeEndpoint(record.right, n);
    // The low two tag bits choose the cost encoding; 0 and 1 both mean the small cost in the upper
    // six bits, which SmallCostRecord writes.
    switch (record.tag & 3) {
      case 2:
        edge.cost = ExtremeValue(static_cast<uint32_t>(record.tag >> 2));
        break;
      case 3:
        edge.cost = static_cast<int32_t>(record.raw);
        break;
      default:
        edge.cost = static_cast<int32_t>(record.tag >> 2) - 32;
        break;
    }
    input.edges.push_back(edge);
  }
  input.edgeCount = static_cast<int32_t>(input.edges.size());

  switch (static_cast<GraphSizes>(Bits(shape, 4, 3))) {
    case GraphSizes::kHugeN:
      // an n that no array of the host holds, with a few thousand records
      // at most: no solution, and nothing of size n may be needed to see it
      input.n = (rng.Next() & 1) != 0 ? INT32_MAX_VALUE : 100000000;
      input.nullResult = true;
      input.hostile = true;
      break;
    case GraphSizes::kNegativeN:  // the call must not write `result`
      input.n = (rng.Next() & 1) != 0 ? -1 : INT32_MIN_VALUE;
      input.nullResult = true;
      input.hostile = true;
      break;
    case GraphSizes::kNegativeEdgeCount:  // the call must not read `edges`
      input.edgeCount = (rng.Next() & 1) != 0 ? -1 : INT32_MIN_VALUE;
      input.nullEdges = (rng.Next() & 1) != 0;
      input.hostile = true;
      break;
    // Not marked hostile: zero edges is a valid call, and for n = 0 it may even have a solution.
    // The null pointer goes with the zero count.
    case GraphSizes::kNoEdges:
      input.edges.clear();
      input.edgeCount = 0;
      input.nullEdges = true;
      break;
    // The large size needs no step here, since GraphNodeCount has already applied it.
    default:
      break;
  }
  // With a count of zero the matching array is passed as nullptr, so a call that touches it anyway
  // crashes instead of passing unnoticed.
  if (input.edgeCount == 0) input.nullEdges = true;
  if (input.n == 0) input.nullResult = true;
  return input;
}

// The first two bytes are options and pair count, and the rest is a graph layout. With fewer than
// two bytes the absent fields keep their defaults and the graph is read from nothing.
ImproveBytes ReadImproveBytes(const uint8_t* data, std::size_t size) {
  ImproveBytes fields;
  if (size > 0) fields.options = data[0];
  if (size > 1) fields.pairs = data[1];
  const std::size_t used = size < 2 ? size : 2;
  fields.graph = ReadGraphBytes(data + used, size - used);
  return fields;
}

std::vector<uint8_t> WriteImproveBytes(const ImproveBytes& fields) {
  std::vector<uint8_t> bytes = {fields.options, fields.pairs};
  const std::vector<uint8_t> graph = WriteGraphBytes(fields.graph);
  bytes.insert(bytes.end(), graph.begin(), graph.end());
  return bytes;
}

std::string ImproveCase::Describe() const {
  return graph.Describe() + ", precedences = " +
         IntList(precedences.data(), precedences.size()) +
         ", precedenceCount = " + std::to_string(precedenceCount) +
         (nullPrecedences ? " (nullptr)" : "") +
         ", effort = " + std::to_string(effort) +
         ", successors = " + IntList(start.data(), start.size());
}

// The options byte holds the start in bits 0-1, the precedence kind in bits 2-3, the effort in
// bits 4-5, a negative pair count in bit 6 and a null pointer for an empty list in bit 7.
// pathExport must be callable when the start kind asks for it.
ImproveCase DecodeImprove(const uint8_t* data, std::size_t size,
                          GraphExport* pathExport) {
  const ImproveBytes fields = ReadImproveBytes(data, size);
  const std::size_t used = size < 2 ? size : 2;
  ImproveCase input;
  input.graph = DecodeGraph(data + used, size - used);
  input.hostile = input.graph.hostile;
  const int32_t n = input.graph.n;
  // Options and pair count are mixed in above the seed's own bits, so changing either byte also
  // changes the random stream, even with the same graph seed.
  Rng rng(fields.graph.seed ^ (uint64_t{fields.options} << 32) ^
          (uint64_t{fields.pairs} << 40));

  // the start, for a buffer of n elements
  const bool buffer = !input.graph.nullResult && n > 0;
  // A huge or negative n comes with nullResult set, so the resize below is reached only for an n
  // that fits in memory. Otherwise the start stays empty.
  if (buffer) {
    std::vector<int32_t>& start = input.start;
    start.resize(static_cast<std::size_t>(n));
    switch (static_cast<ImproveStart>(Bits(fields.options, 0, 2))) {
      case ImproveStart::kNoPermutation:
        for (int32_t& value : start) {
          // Draws from -1 .. n, one step outside the valid nodes at either end; for n = 3 that is
          // -1 .. 3.
          value = static_cast<int32_t>(rng.Below(static_cast<uint32_t>(n) + 2)) - 1;
        }
        // The copied entry is a certain duplicate, so the start cannot be a permutation even when
        // the draws happen to form one.
        if (n >= 2) start[0] = start[1];
        break;
      case ImproveStart::kPathExport: {
        std::vector<int32_t> links(static_cast<std::size_t>(n), -1);
        const std::vector<Edge> passed = input.graph.PassedEdges();
        // Calls the library itself, with the edges the case really passes; for a negative
        // edgeCount that is an empty list. Its answer is used as the start only if it reports a
        // solution, else the start is all -1.
        if (pathExport(n, static_cast<int32_t>(passed.size()),
                       passed.empty() ? nullptr : passed.data(),
                       links.data()) == 1) {
          start = links;
        } else {
          std::fill(start.begin(), start.end(), -1);
        }
        break;
      }
      // A random permutation may fall apart into several cycles, unlike the next kind, which is
      // one cycle.
      case ImproveStart::kRandomPermutation:
        for (int32_t i = 0; i < n; ++i) start[i] = i;
        for (int32_t i = n - 1; i > 0; --i) {
          std::swap(start[i], start[rng.Below(static_cast<uint32_t>(i) + 1)]);
        }
        break;
      case ImproveStart::kIdentity:
        // The last node links back to the first: n = 3 gives {1, 2, 0}.
        for (int32_t i = 0; i < n; ++i) start[i] = i + 1 == n ? 0 : i + 1;
        break;
    }
  }

  const int32_t pairCount = fields.pairs;
  switch (static_cast<PrecedenceKind>(Bits(fields.options, 2, 2))) {
    case PrecedenceKind::kNone:
      break;
    case PrecedenceKind::kAlongAnOrder:
    case PrecedenceKind::kAlongTheStart: {
      // A pair needs two different nodes. This also stops negative sizes before they are converted
      // to unsigned below.
      if (n < 2) break;
      // positions along an order ending at node n - 1
      std::vector<int32_t> order;
      const bool alongStart =
          static_cast<PrecedenceKind>(Bits(fields.options, 2, 2)) ==
          PrecedenceKind::kAlongTheStart;
      if (alongStart && buffer) {
        // the start's path, when it is one cycle
        std::vector<char> seen(static_cast<std::size_t>(n), 0);
        int32_t x = n - 1;
        // Follows the successors from node n - 1, so a full cycle ends there again: the start {1,
        // 2, 0} gives the order 0, 1, 2. A link out of range or back to a visited node stops the
        // walk early.
        for (int32_t p = 0; p < n; ++p) {
          x = input.start[x];
          if (x < 0 || x >= n || seen[x]) break;
          seen[x] = 1;
          order.push_back(x);
        }
        // An incomplete walk is thrown away, and the random order below takes its place.
        if (static_cast<int32_t>(order.size()) != n || order.back() != n - 1) {
          order.clear();
        }
      }
      // Must come before the order is built, which would need n elements. Both nodes are at most
      // 1000 here, and a < a + 1 keeps the pairs free of cycles.
      if (n > kMaxLargeGraphNodes) {
        // an n no host array holds: pairs of small nodes, no order of n
        for (int32_t k = 0; k < pairCount; ++k) {
          const auto a = static_cast<int32_t>(rng.Below(1000));
          input.precedences.push_back(a);
          input.precedences.push_back(a + 1);
        }
        break;
      }
      // Shuffles nodes 0 .. n - 2 and then appends n - 1, so that the order ends where a path has
      // to end.
      if (order.empty()) {
        for (int32_t i = 0; i < n - 1; ++i) order.push_back(i);
        for (int32_t i = n - 2; i > 0; --i) {
          std::swap(order[i], order[rng.Below(static_cast<uint32_t>(i) + 1)]);
        }
        order.push_back(n - 1);
      }
      for (int32_t k = 0; k < pairCount; ++k) {
        const auto a = rng.Below(static_cast<uint32_t>(n - 1));
        // b lies strictly after a: with n = 5 and a = 1 the draw is 0 .. 2 and b is 2 .. 4. Since
        // a is at most n - 2, the bound is at least 1. Each pair follows the order, so the order
        // itself satisfies all of them.
        const auto b = a + 1 + rng.Below(static_cast<uint32_t>(n - 1) - a);
        input.precedences.push_back(order[a]);
        input.precedences.push_back(order[b]);
      }
      break;
    }
    case PrecedenceKind::kAny:
      // Draws single values, two per pair, so the list stays even. Pairs may name nodes outside
      // the graph, repeat, pair a node with itself or contradict each other.
      for (int32_t k = 0; k < 2 * pairCount; ++k) {
        // -1 .. n, in 64 bits for an n at the end of the int32 range
        const uint32_t bound = static_cast<uint32_t>(n > 0 ? n : 1) + 2u;
        input.precedences.push_back(
            static_cast<int32_t>(static_cast<int64_t>(rng.Below(bound)) - 1));
      }
      break;
  }
  // Counts pairs, not elements.
  input.precedenceCount = static_cast<int32_t>(input.precedences.size() / 2);
  // Replaces the true count after the list is built, so the list may still hold pairs while the
  // count is negative.
  if ((fields.options & 0x40) != 0) {
    input.precedenceCount = (rng.Next() & 1) != 0 ? -1 : INT32_MIN_VALUE;
    input.hostile = true;
  }
  input.nullPrecedences =
      input.precedences.empty() && (fields.options & 0x80) != 0;
  // Field values 0 .. 2 are used as the effort itself, and 3 stands for a negative effort.
  switch (Bits(fields.options, 4, 2)) {
    case 3:
      input.effort = (rng.Next() & 1) != 0 ? -1 : INT32_MIN_VALUE;
      input.hostile = true;
      break;
    default:
      input.effort = static_cast<int32_t>(Bits(fields.options, 4, 2));
      break;
  }
  return input;
}

// Runs one call on private copies and checks what holds for any input: the answer is 0 or 1, the
// edges are unchanged, a 0 leaves the result alone, and a hostile case gives 0. Whether a solution
// is right is left to the caller.
int32_t CallGraphExport(GraphExport* function, const GraphCase& input,
                        std::vector<int32_t>& result, const uint8_t* data,
                        std::size_t size) {
  // Fills the result beforehand, so that any entry that differs afterwards was written by the
  // call. It is far above the node indices of decoded graphs that get a buffer.
  static constexpr int32_t kUntouched = 0x5EEDF00D;
  const std::vector<Edge> edgesBefore = input.edges;
  // a fresh copy of exactly edgeCount records (when that is not negative)
  std::vector<Edge> edges(input.edges);
  // A negative count must not reach resize, where it would turn into an enormous size. The copy
  // then keeps all edges, so the comparison below still notices writes.
  if (input.edgeCount >= 0) edges.resize(input.edgeCount);
  result.assign(
      input.nullResult || input.n <= 0 ? 0 : static_cast<std::size_t>(input.n),
      kUntouched);
  const int32_t returned = function(input.n, input.edgeCount,
                                    input.nullEdges ? nullptr : edges.data(),
                                    input.nullResult ? nullptr : result.data());
  if (returned != 0 && returned != 1) {
    Fail("returned " + std::to_string(returned) + ", not 0 or 1",
         input.Describe(), data, size);
  }
  for (std::size_t k = 0; k < edges.size(); ++k) {
    if (edges[k].leftNode != edgesBefore[k].leftNode ||
        edges[k].rightNode != edgesBefore[k].rightNode ||
        edges[k].cost != edgesBefore[k].cost) {
      Fail("the call wrote into `edges`", input.Describe(), data, size);
    }
  }
  if (returned == 0) {
    for (const int32_t value : result) {
      if (value != kUntouched) {
        Fail("returned 0 but wrote `result`: " +
                 IntList(result.data(), result.size()),
             input.Describe(), data, size);
      }
    }
  }
  if (input.hostile && returned != 0) {
    Fail("a negative or huge size gave 1", input.Describe(), data, size);
  }
  return returned;
}

// Both calls get freshly filled buffers and equal input, so a difference points to state kept
// between calls or to a result that depends on something other than the input. It returns the
// first call's answer.
int32_t CallGraphExportTwice(GraphExport* function, const GraphCase& input,
                             std::vector<int32_t>& result, const uint8_t* data,
                             std::size_t size) {
  const int32_t returned = CallGraphExport(function, input, result, data, size);
  std::vector<int32_t> again;
  if (CallGraphExport(function, input, again, data, size) != returned ||
      again != result) {
    Fail("a second identical call answered differently", input.Describe(), data,
         size);
  }
  return returned;
}

void CheckPermutationOverEdges(const GraphCase& input,
                               const std::vector<int32_t>& result,
                               bool selfEdgesCount, const uint8_t* data,
                               std::size_t size) {
  // An empty string means that no fault was found. The check uses the edges that were really
  // passed, and selfEdgesCount decides whether an edge from a node to itself may carry the result.
  const std::string fault = graphopt_test::PermutationFault(
      input.n, input.PassedEdges(),
      selfEdgesCount ? graphopt::SelfEdges::kKeep : graphopt::SelfEdges::kIgnore,
      result);
  if (!fault.empty()) {
    Fail(fault + ": " + IntList(result.data(), result.size()), input.Describe(),
         data, size);
  }
}

// ---------------------------------------------------------------------------
// Matrices

std::vector<uint8_t> ExplicitBits(
    int32_t n, const std::vector<std::pair<int, int>>& pairs) {
  // One bit per cell, row by row, lowest bit first, rounded up to whole bytes. For n = 3 there are
  // 9 cells in 2 bytes, and the pair (1, 2) is cell 5, which sets 0x20 in byte 0. DecodeMatrix
  // reads the bits in the same order.
  const std::size_t cells = static_cast<std::size_t>(n) * n;
  std::vector<uint8_t> bits((cells + 7) / 8, 0);
  for (const auto& [i, j] : pairs) {
    const std::size_t cell = static_cast<std::size_t>(i) * n + j;
    bits[cell / 8] = static_cast<uint8_t>(bits[cell / 8] | 1u << (cell % 8));
  }
  return bits;
}

MatrixBytes ReadMatrixBytes(const uint8_t* data, std::size_t size) {
  MatrixBytes fields;
  ByteReader bytes(data, size);
  TransferMatrix(bytes, fields);
  return fields;
}

std::vector<uint8_t> WriteMatrixBytes(const MatrixBytes& fields) {
  ByteWriter bytes;
  TransferMatrix(bytes, fields);
  return std::move(bytes).bytes();
}

std::string MatrixCase::Describe() const {
  std::string text = "n = " + std::to_string(n);
  // A hostile case has a negative n and no matrix, so there are no rows to print.
  if (hostile) return text + ", constraints = nullptr, successors = nullptr";
  text += ", successors filled with " +
          std::to_string(sentinelPrefill ? kUntouchedSentinel : 0) +
          ", constraints (rows) = {";
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) text += ", ";
    text += IntList(&constraints[static_cast<std::size_t>(i) * n],
                    static_cast<std::size_t>(n));
  }
  return text + "}";
}

namespace {

int32_t ConstraintValue(ConstraintValues values, Rng& rng) {
  switch (values) {
    case ConstraintValues::kOnes:
      return 1;
    case ConstraintValues::kMinusOnes:
      return -1;
    default: {
      // All values are nonzero, and so all mean a constraint. 2 has a clear lowest bit and 256 a
      // clear lowest byte, which would expose code that tests only part of the value.
      static constexpr int32_t kValues[] = {1, -1, INT32_MIN_VALUE,
                                            INT32_MAX_VALUE, 2, 256};
      return kValues[rng.Below(6)];
    }
  }
}

}  // namespace

MatrixCase DecodeMatrix(const uint8_t* data, std::size_t size) {
  const MatrixBytes fields = ReadMatrixBytes(data, size);
  const uint8_t shape = fields.shape;
  const uint8_t density = fields.density;
  MatrixCase input;
  Rng rng(fields.seed);
  const bool unusual = (shape & kUnusualSize) != 0;
  // In an unusual size the lowest density bit chooses between a large matrix and a negative n, so
  // a large matrix has an odd density.
  const bool large = unusual && (density & 1) != 0;
  input.n = fields.size % ((large ? kMaxLargeMatrixNodes : kMaxMatrixNodes) + 1);
  // Returns before anything is allocated, since the sizes below are computed from n.
  if (unusual && !large) {
    input.n = (rng.Next() & 1) != 0 ? -1 : INT32_MIN_VALUE;
    input.hostile = true;
    return input;
  }
  const int32_t n = input.n;
  const auto order = static_cast<MatrixOrder>(Bits(shape, 0, 2));
  const auto fill =
      large ? MatrixFill::kRandom : static_cast<MatrixFill>(Bits(shape, 2, 2));
  const auto values = static_cast<ConstraintValues>(Bits(shape, 4, 2));
  input.sentinelPrefill = (shape & kSentinelPrefill) != 0;
  // The every-column fill needs a cycle, so it cannot be acyclic whatever the order says.
  input.acyclic = order != MatrixOrder::kAny && fill != MatrixFill::kEveryColumn;

  // rank[v]: v's place in an order that every constraint follows
  std::vector<int32_t> rank(static_cast<std::size_t>(n));
  for (int32_t v = 0; v < n; ++v) {
    rank[v] = order == MatrixOrder::kReversed ? n - 1 - v : v;
  }
  if (order == MatrixOrder::kShuffled) {
    for (int32_t v = n - 1; v > 0; --v) {
      std::swap(rank[v], rank[rng.Below(static_cast<uint32_t>(v) + 1)]);
    }
  }
  std::vector<int32_t> byRank(static_cast<std::size_t>(n));
  // Inverse of rank: byRank[r] is the node at place r. The every-column fill uses it to find a
  // node's follower.
  for (int32_t v = 0; v < n; ++v) byRank[rank[v]] = v;

  input.constraints.assign(static_cast<std::size_t>(n) * n, 0);
  auto set = [&](int32_t i, int32_t j) {
    // Drops cells that point backwards in the order, and the diagonal with them, so what remains
    // has no cycle. This applies to explicit bits too, so a set bit may have no effect.
    if (input.acyclic && rank[i] >= rank[j]) return;
    input.constraints[static_cast<std::size_t>(i) * n + j] =
        ConstraintValue(values, rng);
  };
  std::size_t cell = 0;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j, ++cell) {
      switch (fill) {
        case MatrixFill::kExplicit: {
          const uint8_t byte =
              cell / 8 < fields.bits.size() ? fields.bits[cell / 8] : 0;
          if ((byte >> (cell % 8) & 1) != 0) set(i, j);
          break;
        }
        case MatrixFill::kRandom:
          // A cell is set with a chance of about density / 256: density 0 sets none and 255 nearly
          // all.
          if (rng.Below(256) < density) set(i, j);
          break;
        case MatrixFill::kPathAndExtras:
          // Links each node to the next in rank, which forms one path through all nodes. The extra
          // cells are rare, at most 255 in 4096, so the path stays the main structure.
          if (rank[j] == rank[i] + 1 || rng.Below(4096) < density) set(i, j);
          break;
        // Links each node to the next in rank and the last back to the first; with ranks equal to
        // node numbers, n = 3 gives 0->1, 1->2 and 2->0.
        case MatrixFill::kEveryColumn:
          // every column nonzero: no node is free of predecessors
          if (j == byRank[(rank[i] + 1) % n] || rng.Below(512) < density) {
            set(i, j);
          }
          break;
      }
    }
  }
  return input;
}

// ---------------------------------------------------------------------------
// Assignments

double SpecialAssignmentFloat(uint32_t index) {
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  // The order matters: AssignmentFloat draws from the first 16 entries and relies on them being
  // finite. Infinities and NaN must stay behind them, where overrides can reach them.
  static constexpr double kValues[] = {0.0,
                                       -0.0,
                                       1.0,
                                       -1.0,
                                       0.5,
                                       3.0,
                                       1e12,
                                       -1e12,
                                       1e300,
                                       -1e300,
                                       1e-300,
                                       -1e-300,
                                       DBL_MAX,
                                       -DBL_MAX,
                                       DBL_MIN,
                                       4.9e-324,
                                       kInf,
                                       -kInf,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       1.7e308};
  return kValues[index % (sizeof(kValues) / sizeof(kValues[0]))];
}

int64_t SpecialAssignmentInteger(uint32_t index) {
  static constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  static constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Holds both ends of the range, values whose sums overflow 64 bits, and 2^53 + 1, which a double
  // cannot represent and which would come out wrong if costs passed through one.
  static constexpr int64_t kValues[] = {0,
                                        1,
                                        -1,
                                        kMin,
                                        kMax,
                                        kMin + 1,
                                        kMax - 1,
                                        int64_t{1} << 62,
                                        -(int64_t{1} << 62),
                                        (int64_t{1} << 53) + 1,
                                        1000,
                                        -1000,
                                        int64_t{1} << 40};
  return kValues[index % (sizeof(kValues) / sizeof(kValues[0]))];
}

namespace {

template <typename Bytes, typename Fields>
void TransferAssignment(Bytes& bytes, Fields& fields) {
  bytes.Field(fields.shape);
  bytes.Field(fields.rows);
  bytes.Field(fields.columns);
  bytes.Field(fields.detail);
  bytes.Field(fields.seed);
  // The reader stops at the limit and ignores further bytes, while the writer aborts on a longer
  // list.
  for (std::size_t k = 0;
       bytes.More(fields.overrides, k, kMaxAssignmentOverrides); ++k) {
    auto& entry = fields.overrides[k];
    bytes.Field(entry.row);
    bytes.Field(entry.column);
    bytes.Field(entry.value);
  }
}

double AssignmentFloat(Rng& rng, AssignmentCosts costs) {
  // The top 53 bits scaled by 2^-53 give a value in [0, 1) without rounding. It is drawn before
  // the switch, so cost kinds that do not use it still advance the generator.
  const double unit = static_cast<double>(rng.Next() >> 11) * 0x1p-53;
  switch (costs) {
    case AssignmentCosts::kTies:
      return static_cast<double>(rng.Below(4));
    case AssignmentCosts::kModerate:
      return static_cast<double>(rng.Below(2001)) - 1000;
    case AssignmentCosts::kUnit:
      return unit;
    case AssignmentCosts::kExtremes:
      return SpecialAssignmentFloat(rng.Below(16));  // no infinity, no NaN
    case AssignmentCosts::kTiny:
      return unit * 1e-300;
    case AssignmentCosts::kBigM:
      return rng.Below(8) == 0 ? 1e12 : unit;
    case AssignmentCosts::kMixed:
      // Centred on zero for both signs, then scaled by a power of ten from -300 to 300, so costs
      // in one matrix can differ by hundreds of orders of magnitude.
      return (unit - 0.5) *
             std::pow(10.0, static_cast<double>(rng.Below(601)) - 300);
    // Any bit pattern can appear, including NaN and both infinities, so such a case may be one
    // that the call has to refuse. The copy through memcpy is the defined way to reinterpret the
    // bits.
    case AssignmentCosts::kRawBits: {
      const uint64_t bits = rng.Next();
      double value = 0;
      std::memcpy(&value, &bits, sizeof(value));
      return value;
    }
  }
  return 0;
}

int64_t AssignmentInteger(Rng& rng, AssignmentCosts costs) {
  switch (costs) {
    case AssignmentCosts::kTies:
      return rng.Below(4);
    case AssignmentCosts::kModerate:
      return static_cast<int64_t>(rng.Below(2001)) - 1000;
    case AssignmentCosts::kUnit:
      return rng.Below(1u << 20);
    case AssignmentCosts::kExtremes:
      return SpecialAssignmentInteger(rng.Below(64));
    case AssignmentCosts::kTiny:
      // Values from 2^62 - 99 to 2^62: single costs fit, but the sum of any three exceeds int64.
      return (int64_t{1} << 62) - static_cast<int64_t>(rng.Below(100));
    case AssignmentCosts::kBigM:
      return rng.Below(8) == 0 ? 1000000000000000 : rng.Below(1001);
    case AssignmentCosts::kMixed:
    case AssignmentCosts::kRawBits:
      return static_cast<int64_t>(rng.Next());
  }
  return 0;
}

}  // namespace

AssignmentBytes ReadAssignmentBytes(const uint8_t* data, std::size_t size) {
  AssignmentBytes fields;
  ByteReader bytes(data, size);
  TransferAssignment(bytes, fields);
  return fields;
}

std::vector<uint8_t> WriteAssignmentBytes(const AssignmentBytes& fields) {
  ByteWriter bytes;
  TransferAssignment(bytes, fields);
  return std::move(bytes).bytes();
}

std::string AssignmentCase::Describe() const {
  // Indexed by the number of the enum value, so the names must stay in the enum's order.
  static const char* const kForms[] = {
      "MinimumCostAssignment", "MinimumCostSparseAssignment",
      "MinimumCostAssignmentInt64", "MinimumCostSparseAssignmentInt64"};
  std::string text = std::string(kForms[static_cast<int>(form)]) +
                     ": rows = " + std::to_string(rows) +
                     ", columns = " + std::to_string(columns) +
                     (maximize ? ", maximize" : "") + ", costs = {";
  char buffer[40];
  const std::size_t count = Integer() ? integerCosts.size() : floatCosts.size();
  for (std::size_t k = 0; k < count; ++k) {
    if (Integer()) {
      std::snprintf(buffer, sizeof(buffer), "%lld",
                    static_cast<long long>(integerCosts[k]));
    } else {
      // Seventeen significant digits are enough to read back the same double.
      std::snprintf(buffer, sizeof(buffer), "%.17g", floatCosts[k]);
    }
    text += (k ? ", " : "") + std::string(present[k] ? "" : "absent ") + buffer;
  }
  text += "}";
  if (Sparse()) {
    text += ", rowStarts = " + IntList(rowStarts.data(), rowStarts.size()) +
            ", columnIndices = " +
            IntList(columnIndices.data(), columnIndices.size());
  }
  if (nullCosts) text += ", costs passed as nullptr";
  if (nullColumnOfRow) text += ", columnOfRow = nullptr";
  if (nullRowOfColumn) text += ", rowOfColumn = nullptr";
  return text;
}

// Draws a full cost matrix, forbids pairs, applies the overrides, builds the sparse arrays from
// the result and finally damages one thing if the case is hostile. Each step reads what the
// previous ones left, so the order must stay.
AssignmentCase DecodeAssignment(const uint8_t* data, std::size_t size) {
  const AssignmentBytes fields = ReadAssignmentBytes(data, size);
  AssignmentCase input;
  input.form = static_cast<AssignmentExport>(Bits(fields.shape, 0, 2));
  input.maximize = (fields.shape & 4) != 0;
  const auto costs = static_cast<AssignmentCosts>(Bits(fields.shape, 3, 3));
  input.rows = fields.rows % (kMaxAssignmentSide + 1);
  input.columns = fields.columns % (kMaxAssignmentSide + 1);
  // The multiplier is odd, so different seeds remain different in 64 bits, and adding the shape
  // gives another stream for another shape.
  Rng rng(fields.seed * 0x9E3779B97F4A7C15ull + fields.shape);
  const std::size_t cells =
      static_cast<std::size_t>(input.rows) * input.columns;
  input.present.assign(cells, 1);
  // Costs are drawn for all cells, forbidden or not, so index k means row * columns + column in
  // the cost list and in `present` alike.
  for (std::size_t k = 0; k < cells; ++k) {
    if (input.Integer()) {
      input.integerCosts.push_back(AssignmentInteger(rng, costs));
    } else {
      input.floatCosts.push_back(AssignmentFloat(rng, costs));
    }
  }
  const double forbidden = input.maximize
                               ? -std::numeric_limits<double>::infinity()
                               : std::numeric_limits<double>::infinity();
  if ((fields.shape & kForbidsPairs) != 0) {
    for (std::size_t k = 0; k < cells; ++k) {
      // Forbids a cell with a chance of about detail / 256; a detail of 0 forbids nothing.
      if (rng.Below(256) >= fields.detail) continue;
      // the dense float64 form forbids with the infinity; the sparse forms
      // mostly leave the entry out
      if (!input.Integer() && (!input.Sparse() || rng.Below(4) == 0)) {
        input.floatCosts[k] = forbidden;
      } else if (input.Sparse()) {
        // A dense int64 cell reaches neither branch and stays usable, as that form has no infinity
        // and no way to leave a cell out.
        input.present[k] = 0;
      }
    }
  }
  // Tells the answer check that costs may differ widely in size, so that it measures float
  // rounding against the largest cost instead of the total alone.
  input.mixedMagnitudes = costs == AssignmentCosts::kExtremes ||
                          costs == AssignmentCosts::kMixed ||
                          costs == AssignmentCosts::kRawBits ||
                          (cells > 0 && !fields.overrides.empty());
  // Without cells the modulus by rows or columns would divide by zero.
  if (cells > 0) {
    for (const AssignmentOverride& entry : fields.overrides) {
      // Positions wrap into the matrix: in a 3 x 4 matrix, row 7 and column 9 mean row 1 and
      // column 1, which is k = 5.
      const std::size_t k =
          static_cast<std::size_t>(entry.row % input.rows) * input.columns +
          entry.column % input.columns;
      // An override brings back a pair that was left out, and a later override of the same cell
      // wins. It may also place NaN or an infinity in a case that is not hostile, for which the
      // call has to return -1.
      input.present[k] = 1;
      if (input.Integer()) {
        input.integerCosts[k] = SpecialAssignmentInteger(entry.value);
      } else {
        input.floatCosts[k] = SpecialAssignmentFloat(entry.value);
      }
    }
  }
  if (input.Sparse()) {
    // the entries of each row, optionally shuffled and with costlier
    // repeats (the cheapest counts; the largest when maximizing)
    const bool repeats = (fields.detail & 1) != 0;
    // rowStarts ends up with rows + 1 entries: row i owns the entries from rowStarts[i] up to, but
    // not including, rowStarts[i + 1].
    input.rowStarts.push_back(0);
    for (int32_t i = 0; i < input.rows; ++i) {
      const std::size_t first = input.columnIndices.size();
      for (int32_t j = 0; j < input.columns; ++j) {
        const std::size_t k = static_cast<std::size_t>(i) * input.columns + j;
        if (!input.present[k]) continue;
        const int copies = repeats && rng.Below(3) == 0 ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
          input.columnIndices.push_back(j);
          if (input.Integer()) {
            int64_t value = input.integerCosts[k];
            // Makes the second copy one worse, so that the best total is unchanged: a cost of 7 is
            // followed by 8, or by 6 when maximizing. At the end of the int64 range the copy stays
            // equal rather than overflow.
            if (copy == 1) {
              if (input.maximize &&
                  value > std::numeric_limits<int64_t>::min()) {
                --value;
              } else if (!input.maximize &&
                         value < std::numeric_limits<int64_t>::max()) {
                ++value;
              }
            }
            input.entryIntegerCosts.push_back(value);
          } else {
            double value = input.floatCosts[k];
            // a repeat of the forbidding infinity, or a worse finite cost
            if (copy == 1 && std::isfinite(value)) value = forbidden;
            input.entryFloatCosts.push_back(value);
          }
        }
      }
      if (repeats) {
        // Shuffles only inside the row, from `first` on, and swaps index and cost together so that
        // they stay paired. The worse copy can then come before the better one.
        for (std::size_t k = input.columnIndices.size(); k > first + 1; --k) {
          const std::size_t other =
              first + rng.Below(static_cast<uint32_t>(k - first));
          std::swap(input.columnIndices[k - 1], input.columnIndices[other]);
          if (input.Integer()) {
            std::swap(input.entryIntegerCosts[k - 1],
                      input.entryIntegerCosts[other]);
          } else {
            std::swap(input.entryFloatCosts[k - 1],
                      input.entryFloatCosts[other]);
          }
        }
      }
      input.rowStarts.push_back(
          static_cast<int32_t>(input.columnIndices.size()));
    }
  }
  if ((fields.shape & kHostileCall) == 0) return input;
  input.hostile = true;
  // The detail byte also set the forbidding rate and the repeats, so these vary together with the
  // kind of hostility.
  auto hostility = static_cast<AssignmentHostility>(fields.detail % 8);
  const bool entries =
      input.Sparse() ? !input.columnIndices.empty() : cells > 0;
  // a hostility the shape cannot carry turns into one it can
  if (!input.Sparse() &&
      (hostility == AssignmentHostility::kFirstRowStart ||
       hostility == AssignmentHostility::kDecreasingStarts ||
       hostility == AssignmentHostility::kColumnOutOfRange)) {
    hostility = AssignmentHostility::kNegativeRows;
  }
  // These three damage an existing entry, and without entries null costs would be what a valid
  // call passes as well.
  if (!entries && (hostility == AssignmentHostility::kNullCosts ||
                   hostility == AssignmentHostility::kInvalidCost ||
                   hostility == AssignmentHostility::kColumnOutOfRange)) {
    hostility = AssignmentHostility::kNegativeColumns;
  }
  // With no rows there is a single start, so no later one can fall below it.
  if (hostility == AssignmentHostility::kDecreasingStarts && input.rows == 0) {
    hostility = AssignmentHostility::kFirstRowStart;
  }
  // When both outputs have length zero, null pointers are what a valid call gets too, so nothing
  // would be wrong with the call.
  if (hostility == AssignmentHostility::kNullOutput && input.rows == 0 &&
      input.columns == 0) {
    hostility = AssignmentHostility::kNegativeRows;
  }
  switch (hostility) {
    case AssignmentHostility::kNegativeRows:
      // Gives -1, -1073741824 or -2147483647; the largest step still stays inside the int32 range.
      input.rows =
          -1 - static_cast<int32_t>(rng.Below(3)) * (INT32_MAX_VALUE / 2);
      break;
    case AssignmentHostility::kNegativeColumns:
      input.columns = rng.Below(2) == 0 ? -1 : INT32_MIN_VALUE;
      break;
    case AssignmentHostility::kNullCosts:
      input.nullCosts = true;
      break;
    case AssignmentHostility::kInvalidCost:
      // No int64 value is invalid as a cost, so an index one past the last column or a negative
      // row count takes its place.
      if (input.Integer()) {
        if (input.Sparse()) {
          input.columnIndices[rng.Below(static_cast<uint32_t>(
              input.columnIndices.size()))] = input.columns;
        } else {
          input.rows = -1;
        }
      } else {
        // Either NaN or the infinity opposite to the forbidding one: negative when minimizing,
        // positive when maximizing.
        const double bad = rng.Below(2) == 0
                               ? std::numeric_limits<double>::quiet_NaN()
                               : -forbidden;
        auto& target =
            input.Sparse() ? input.entryFloatCosts : input.floatCosts;
        target[rng.Below(static_cast<uint32_t>(target.size()))] = bad;
      }
      break;
    case AssignmentHostility::kFirstRowStart:
      input.rowStarts[0] = rng.Below(2) == 0 ? 1 : -1;
      break;
    case AssignmentHostility::kDecreasingStarts: {
      const std::size_t at = 1 + rng.Below(static_cast<uint32_t>(input.rows));
      // Puts one start just below its predecessor: {0, 2, 5} with at = 2 becomes {0, 2, 1}.
      input.rowStarts[at] = input.rowStarts[at - 1] - 1;
      break;
    }
    case AssignmentHostility::kColumnOutOfRange:
      input.columnIndices[rng.Below(
          static_cast<uint32_t>(input.columnIndices.size()))] =
          rng.Below(2) == 0 ? input.columns : -1;
      break;
    case AssignmentHostility::kNullOutput:
      // The null must hit an output with at least one element. If one side is zero, the other
      // side's output is taken; otherwise a draw decides.
      if (input.rows > 0 && (input.columns == 0 || rng.Below(2) == 0)) {
        input.nullColumnOfRow = true;
      } else {
        input.nullRowOfColumn = true;
      }
      break;
  }
  return input;
}

// Runs one call on private copies and checks the return range, the answer to hostile cases, the
// unchanged inputs and the untouched outputs. Whether an assignment is valid and cheapest is left
// to the caller.
int32_t CallAssignmentExport(const AssignmentCase& input,
                             std::vector<int32_t>& columnOfRow,
                             std::vector<int32_t>& rowOfColumn,
                             const uint8_t* data, std::size_t size) {
  // The four exports are looked up by name once, on the first call, with the signatures taken from
  // the public header.
  static auto* const dense =
      Export<std::remove_pointer_t<decltype(&MinimumCostAssignment)>>(
          "MinimumCostAssignment");
  static auto* const sparse =
      Export<std::remove_pointer_t<decltype(&MinimumCostSparseAssignment)>>(
          "MinimumCostSparseAssignment");
  static auto* const denseInt64 =
      Export<std::remove_pointer_t<decltype(&MinimumCostAssignmentInt64)>>(
          "MinimumCostAssignmentInt64");
  static auto* const sparseInt64 = Export<
      std::remove_pointer_t<decltype(&MinimumCostSparseAssignmentInt64)>>(
      "MinimumCostSparseAssignmentInt64");
  static constexpr int32_t kUntouched = 0x5EEDF00D;
  // fresh copies of exactly the sizes read
  std::vector<double> floats(input.Sparse() ? input.entryFloatCosts
                                            : input.floatCosts);
  std::vector<int64_t> integers(input.Sparse() ? input.entryIntegerCosts
                                               : input.integerCosts);
  std::vector<int32_t> starts(input.rowStarts);
  std::vector<int32_t> indices(input.columnIndices);
  // Negative sizes give an empty buffer, since converting them to an unsigned length would ask for
  // an enormous one.
  columnOfRow.assign(input.rows > 0 ? static_cast<std::size_t>(input.rows) : 0,
                     kUntouched);
  rowOfColumn.assign(
      input.columns > 0 ? static_cast<std::size_t>(input.columns) : 0,
      kUntouched);
  // Holds one column per row. A zero or negative row count also passes null, so only a positive
  // count makes a null output a fault of the caller.
  int32_t* rowsOut = input.nullColumnOfRow || columnOfRow.empty()
                         ? nullptr
                         : columnOfRow.data();
  int32_t* columnsOut = input.nullRowOfColumn || rowOfColumn.empty()
                            ? nullptr
                            : rowOfColumn.data();
  const double* floatData =
      input.nullCosts || floats.empty() ? nullptr : floats.data();
  const int64_t* integerData =
      input.nullCosts || integers.empty() ? nullptr : integers.data();
  const int32_t* startData = starts.empty() ? nullptr : starts.data();
  const int32_t* indexData = indices.empty() ? nullptr : indices.data();
  const int32_t maximize = input.maximize ? 1 : 0;
  int32_t returned = 0;
  switch (input.form) {
    case AssignmentExport::kDense:
      returned = dense(input.rows, input.columns, floatData, maximize, rowsOut,
                       columnsOut);
      break;
    case AssignmentExport::kSparse:
      returned = sparse(input.rows, input.columns, startData, indexData,
                        floatData, maximize, rowsOut, columnsOut);
      break;
    case AssignmentExport::kDenseInt64:
      returned = denseInt64(input.rows, input.columns, integerData, maximize,
                            rowsOut, columnsOut);
      break;
    case AssignmentExport::kSparseInt64:
      returned = sparseInt64(input.rows, input.columns, startData, indexData,
                             integerData, maximize, rowsOut, columnsOut);
      break;
  }
  if (returned < -2 || returned > 1) {
    Fail("returned " + std::to_string(returned) + ", not -2 .. 1",
         input.Describe(), data, size);
  }
  // -2 passes the range check above but is reported here, because inputs of this size should not
  // exhaust memory.
  if (returned == -2) {
    Fail("ran out of memory on a small input", input.Describe(), data, size);
  }
  if (input.hostile && returned != -1) {
    Fail("a hostile call returned " + std::to_string(returned) + ", not -1",
         input.Describe(), data, size);
  }
  // The float costs are compared as bytes because NaN differs from itself, which would look like a
  // write, and because -0.0 equals 0.0, which would hide one. An empty list skips memcmp, whose
  // pointers could be null.
  const bool inputsKept =
      starts == input.rowStarts && indices == input.columnIndices &&
      integers ==
          (input.Sparse() ? input.entryIntegerCosts : input.integerCosts) &&
      (floats.empty() ||
       std::memcmp(
           floats.data(),
           (input.Sparse() ? input.entryFloatCosts : input.floatCosts).data(),
           floats.size() * sizeof(double)) == 0);
  if (!inputsKept)
    Fail("the call wrote into its inputs", input.Describe(), data, size);
  // Only a solved answer may write the outputs. After 0 or -1 both buffers must still hold the
  // fill value throughout.
  if (returned != 1) {
    const auto untouched = [](const std::vector<int32_t>& buffer) {
      return std::all_of(buffer.begin(), buffer.end(),
                         [](int32_t value) { return value == kUntouched; });
    };
    if (!untouched(columnOfRow) || !untouched(rowOfColumn)) {
      Fail("returned " + std::to_string(returned) + " but wrote an output",
           input.Describe(), data, size);
    }
  }
  return returned;
}

}  // namespace graphopt_fuzz
