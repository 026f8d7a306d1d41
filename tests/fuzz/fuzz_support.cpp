// SPDX-License-Identifier: MIT
#include "fuzz_support.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "instance.h"
#include "result_check.h"

namespace graphopt_fuzz {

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
  char buffer[8];
  for (std::size_t k = 0; k < size; ++k) {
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
    if (position_ >= size_ || k >= limit) return false;
    list.resize(k + 1);
    return true;
  }

 private:
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }

  const uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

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
    if (list.size() > limit) {
      // the reader would stop early: these bytes would not read back
      std::fprintf(stderr, "%zu list elements, the layout reads %zu\n",
                   list.size(), limit);
      std::abort();
    }
    return k < list.size();
  }

  std::vector<uint8_t> bytes() && { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

uint32_t Bits(uint8_t value, int first, int count) {
  return (static_cast<uint32_t>(value) >> first) & ((1u << count) - 1);
}

bool LargeGraph(uint8_t shape) {
  return Bits(shape, 4, 3) == static_cast<uint32_t>(GraphSizes::kLarge) &&
         (shape & 1) != 0;
}

int32_t GraphNodeCount(uint8_t shape, uint8_t size) {
  return size % ((LargeGraph(shape) ? kMaxLargeGraphNodes : kMaxGraphNodes) + 1);
}

// The explicit records fill the edge list up to kMaxEdges, after the base
// graph's edges.
std::size_t ExplicitRecordLimit(uint8_t shape, uint8_t size) {
  const auto n = static_cast<std::size_t>(GraphNodeCount(shape, size));
  std::size_t base = 0;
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
  return base >= kMaxEdges ? 0 : kMaxEdges - base;
}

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
    if ((record.tag & 3) == 3) bytes.Field(record.raw);
  }
}

template <typename Bytes, typename Fields>
void TransferMatrix(Bytes& bytes, Fields& fields) {
  bytes.Field(fields.shape);
  bytes.Field(fields.size);
  bytes.Field(fields.density);
  bytes.Field(fields.seed);
  for (std::size_t k = 0; bytes.More(fields.bits, k, SIZE_MAX); ++k) {
    bytes.Field(fields.bits[k]);
  }
}

}  // namespace

void Fail(const std::string& what, const std::string& input,
          const uint8_t* data, std::size_t size) {
  std::fprintf(stderr, "contract broken: %s\ninput: %s\nbytes (%zu): %s\n",
               what.c_str(), input.c_str(), size,
               BytesLiteral(data, size).c_str());
  std::fflush(stderr);
  std::abort();
}

// ---------------------------------------------------------------------------
// Graphs

RecordBytes SmallCostRecord(uint8_t left, uint8_t right, int32_t cost) {
  if (cost < -32 || cost > 31) std::abort();
  return {left, right, static_cast<uint8_t>((cost + 32) << 2), 0};
}

RecordBytes ExtremeCostRecord(uint8_t left, uint8_t right, uint32_t index) {
  return {left, right, static_cast<uint8_t>(index << 2 | 2), 0};
}

RecordBytes RawCostRecord(uint8_t left, uint8_t right, int32_t cost) {
  return {left, right, 3, static_cast<uint32_t>(cost)};
}

GraphBytes ReadGraphBytes(const uint8_t* data, std::size_t size) {
  GraphBytes fields;
  ByteReader bytes(data, size);
  TransferGraph(bytes, fields);
  return fields;
}

std::vector<uint8_t> WriteGraphBytes(const GraphBytes& fields) {
  ByteWriter bytes;
  TransferGraph(bytes, fields);
  return std::move(bytes).bytes();
}

std::string GraphCase::Describe() const {
  std::string text = graphopt_test::Pasteable({n, edges}) +
                     ", edgeCount = " + std::to_string(edgeCount);
  if (nullEdges) text += ", edges passed as nullptr";
  if (nullResult) text += ", result = nullptr";
  return text;
}

std::vector<Edge> GraphCase::PassedEdges() const {
  if (edgeCount <= 0) return {};
  return std::vector<Edge>(edges.begin(), edges.begin() + edgeCount);
}

namespace {

// An endpoint: mostly a node in 0 .. n-1, sometimes one just outside or at
// the ends of the int32 range, which the library must ignore.
int32_t DecodeEndpoint(uint8_t code, int32_t n) {
  if (code < 240) return n > 0 ? code % n : code % 4;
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

GraphCase DecodeGraph(const uint8_t* data, std::size_t size) {
  const GraphBytes fields = ReadGraphBytes(data, size);
  const uint8_t shape = fields.shape;
  GraphCase input;
  input.n = GraphNodeCount(shape, fields.size);
  Rng rng(fields.seed);
  const int32_t n = input.n;

  const auto costRange = static_cast<CostRange>(Bits(shape, 2, 2));
  const auto base = static_cast<GraphBase>(Bits(shape, 0, 2));
  switch (base) {
    case GraphBase::kPermutation:
    case GraphBase::kPermutationAndTwoPerNode: {
      std::vector<int32_t> order(static_cast<std::size_t>(n));
      for (int32_t i = 0; i < n; ++i) order[i] = i;
      for (int32_t i = n - 1; i > 0; --i) {
        std::swap(order[i], order[rng.Below(static_cast<uint32_t>(i) + 1)]);
      }
      for (int32_t k = 0; k < n; ++k) {
        input.edges.push_back(
            Edge{order[k], order[(k + 1) % n], BaseCost(rng, costRange)});
      }
      for (int32_t i = 0; i < n && base == GraphBase::kPermutationAndTwoPerNode;
           ++i) {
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
    case GraphSizes::kNoEdges:
      input.edges.clear();
      input.edgeCount = 0;
      input.nullEdges = true;
      break;
    default:
      break;
  }
  if (input.edgeCount == 0) input.nullEdges = true;
  if (input.n == 0) input.nullResult = true;
  return input;
}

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

ImproveCase DecodeImprove(const uint8_t* data, std::size_t size,
                          GraphExport* pathExport) {
  const ImproveBytes fields = ReadImproveBytes(data, size);
  const std::size_t used = size < 2 ? size : 2;
  ImproveCase input;
  input.graph = DecodeGraph(data + used, size - used);
  input.hostile = input.graph.hostile;
  const int32_t n = input.graph.n;
  Rng rng(fields.graph.seed ^ (uint64_t{fields.options} << 32) ^
          (uint64_t{fields.pairs} << 40));

  // the start, for a buffer of n elements
  const bool buffer = !input.graph.nullResult && n > 0;
  if (buffer) {
    std::vector<int32_t>& start = input.start;
    start.resize(static_cast<std::size_t>(n));
    switch (static_cast<ImproveStart>(Bits(fields.options, 0, 2))) {
      case ImproveStart::kNoPermutation:
        for (int32_t& value : start) {
          value = static_cast<int32_t>(rng.Below(static_cast<uint32_t>(n) + 2)) - 1;
        }
        if (n >= 2) start[0] = start[1];
        break;
      case ImproveStart::kPathExport: {
        std::vector<int32_t> links(static_cast<std::size_t>(n), -1);
        const std::vector<Edge> passed = input.graph.PassedEdges();
        if (pathExport(n, static_cast<int32_t>(passed.size()),
                       passed.empty() ? nullptr : passed.data(),
                       links.data()) == 1) {
          start = links;
        } else {
          std::fill(start.begin(), start.end(), -1);
        }
        break;
      }
      case ImproveStart::kRandomPermutation:
        for (int32_t i = 0; i < n; ++i) start[i] = i;
        for (int32_t i = n - 1; i > 0; --i) {
          std::swap(start[i], start[rng.Below(static_cast<uint32_t>(i) + 1)]);
        }
        break;
      case ImproveStart::kIdentity:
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
        for (int32_t p = 0; p < n; ++p) {
          x = input.start[x];
          if (x < 0 || x >= n || seen[x]) break;
          seen[x] = 1;
          order.push_back(x);
        }
        if (static_cast<int32_t>(order.size()) != n || order.back() != n - 1) {
          order.clear();
        }
      }
      if (n > kMaxLargeGraphNodes) {
        // an n no host array holds: pairs of small nodes, no order of n
        for (int32_t k = 0; k < pairCount; ++k) {
          const auto a = static_cast<int32_t>(rng.Below(1000));
          input.precedences.push_back(a);
          input.precedences.push_back(a + 1);
        }
        break;
      }
      if (order.empty()) {
        for (int32_t i = 0; i < n - 1; ++i) order.push_back(i);
        for (int32_t i = n - 2; i > 0; --i) {
          std::swap(order[i], order[rng.Below(static_cast<uint32_t>(i) + 1)]);
        }
        order.push_back(n - 1);
      }
      for (int32_t k = 0; k < pairCount; ++k) {
        const auto a = rng.Below(static_cast<uint32_t>(n - 1));
        const auto b = a + 1 + rng.Below(static_cast<uint32_t>(n - 1) - a);
        input.precedences.push_back(order[a]);
        input.precedences.push_back(order[b]);
      }
      break;
    }
    case PrecedenceKind::kAny:
      for (int32_t k = 0; k < 2 * pairCount; ++k) {
        // -1 .. n, in 64 bits for an n at the end of the int32 range
        const uint32_t bound = static_cast<uint32_t>(n > 0 ? n : 1) + 2u;
        input.precedences.push_back(
            static_cast<int32_t>(static_cast<int64_t>(rng.Below(bound)) - 1));
      }
      break;
  }
  input.precedenceCount = static_cast<int32_t>(input.precedences.size() / 2);
  if ((fields.options & 0x40) != 0) {
    input.precedenceCount = (rng.Next() & 1) != 0 ? -1 : INT32_MIN_VALUE;
    input.hostile = true;
  }
  input.nullPrecedences =
      input.precedences.empty() && (fields.options & 0x80) != 0;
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

int32_t CallGraphExport(GraphExport* function, const GraphCase& input,
                        std::vector<int32_t>& result, const uint8_t* data,
                        std::size_t size) {
  static constexpr int32_t kUntouched = 0x5EEDF00D;
  const std::vector<Edge> edgesBefore = input.edges;
  // a fresh copy of exactly edgeCount records (when that is not negative)
  std::vector<Edge> edges(input.edges);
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
  const bool large = unusual && (density & 1) != 0;
  input.n = fields.size % ((large ? kMaxLargeMatrixNodes : kMaxMatrixNodes) + 1);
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
  for (int32_t v = 0; v < n; ++v) byRank[rank[v]] = v;

  input.constraints.assign(static_cast<std::size_t>(n) * n, 0);
  auto set = [&](int32_t i, int32_t j) {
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
          if (rng.Below(256) < density) set(i, j);
          break;
        case MatrixFill::kPathAndExtras:
          if (rank[j] == rank[i] + 1 || rng.Below(4096) < density) set(i, j);
          break;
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

}  // namespace graphopt_fuzz
