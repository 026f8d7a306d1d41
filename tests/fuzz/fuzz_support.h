// SPDX-License-Identifier: MIT
// What the fuzz targets share: the library, loaded at run time and called by
// export name as a host calls it; the byte layouts that turn the fuzzer's
// bytes into the arguments a host passes, in both directions (the seed
// corpus writer encodes with the same fields the targets decode); calling an
// export and reporting a broken contract.
#ifndef GRAPHOPT_TESTS_FUZZ_FUZZ_SUPPORT_H
#define GRAPHOPT_TESTS_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "graphopt.h"
#include "loaded_library.h"

namespace graphopt_fuzz {

inline constexpr int32_t INT32_MIN_VALUE = std::numeric_limits<int32_t>::min();
inline constexpr int32_t INT32_MAX_VALUE = std::numeric_limits<int32_t>::max();

// The C signatures of the exports, as a host declares them.
using GraphExport = int32_t(int32_t n, int32_t edgeCount, const Edge* edges,
                            int32_t* result);
using SuccessorsExport = void(int32_t n, const int32_t* constraints,
                              int32_t* successors);

// The built library, loaded once and kept loaded for the whole process;
// aborts when it cannot be loaded.
const graphopt_test::LoadedLibrary& Library();

// The export `name`; aborts when the library does not have it.
template <typename Function>
Function* Export(const char* name) {
  Function* function = Library().Resolve<Function>(name);
  if (function == nullptr) {
    std::fprintf(stderr, "%s: export %s not found\n", GRAPHOPT_LIBRARY_PATH,
                 name);
    std::abort();
  }
  return function;
}

// splitmix64: expands a seed from the bytes into as many values as a large
// input needs, so that short byte strings reach dense graphs too.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // uniform enough in 0 .. bound - 1, bound > 0
  uint32_t Below(uint32_t bound) {
    return static_cast<uint32_t>(Next() % bound);
  }

 private:
  uint64_t state_;
};

// Costs at and next to the ends of the int32 range, where sums leave it.
int32_t ExtremeValue(uint32_t index);

std::string IntList(const int32_t* values, std::size_t count);

// A broken contract: prints what broke, the decoded input and the bytes as a
// C string literal, then aborts, which libFuzzer reports as a crash and a
// replay as a failed test.
[[noreturn]] void Fail(const std::string& what, const std::string& input,
                       const uint8_t* data, std::size_t size);

// ---------------------------------------------------------------------------
// The graph layout, read by the two graph targets.
//
//   byte 0   shape: bits 0-1 base graph (GraphBase), bits 2-3 range of the
//            base costs (CostRange), bits 4-6 sizes (GraphSizes), bit 7
//            shuffles the base edges
//   byte 1   n, modulo kMaxGraphNodes + 1 (kMaxLargeGraphNodes + 1 if large)
//   bytes 2-5  seed of the base graph, little-endian
//   then     explicit records of 3 bytes (left, right, cost tag) and 4 more,
//            a little-endian int32, when the cost tag asks for a raw cost;
//            as many as there are bytes for, up to kMaxEdges edges in all.
//            An endpoint byte below 240 names node byte % n; the others lie
//            just outside the graph or at the ends of the int32 range.

enum class GraphBase : uint8_t {
  kNone = 0,
  kPermutation = 1,  // a perfect matching; a Hamiltonian cycle for paths
  kComplete = 2,
  kPermutationAndTwoPerNode = 3,  // and two random edges out of every node
};

enum class CostRange : uint8_t {
  kTies = 0,      // 0 .. 3
  kModerate = 1,  // -1000 .. 1000
  kFull = 2,      // all of int32
  kExtremes = 3,  // ExtremeValue
};

enum class GraphSizes : uint8_t {
  kAsGiven = 0,
  kHugeN = 3,   // an n no host array holds, over the records
  kLarge = 4,   // up to kMaxLargeGraphNodes, with a planted permutation
  kNegativeN = 5,
  kNegativeEdgeCount = 6,
  kNoEdges = 7,  // no records and a null pointer
};

inline constexpr int32_t kMaxGraphNodes = 48;
inline constexpr int32_t kMaxLargeGraphNodes = 160;
inline constexpr std::size_t kMaxEdges = 4096;

constexpr uint8_t GraphShape(GraphBase base, CostRange costs,
                             GraphSizes sizes = GraphSizes::kAsGiven,
                             bool shuffled = false) {
  return static_cast<uint8_t>(static_cast<unsigned>(base) |
                              static_cast<unsigned>(costs) << 2 |
                              static_cast<unsigned>(sizes) << 4 |
                              (shuffled ? 0x80u : 0u));
}

// One explicit record as bytes.
struct RecordBytes {
  uint8_t left = 0;
  uint8_t right = 0;
  uint8_t tag = 0;   // bits 0-1: 0 or 1 small cost (tag >> 2) - 32,
                     // 2 ExtremeValue(tag >> 2), 3 the raw cost below
  uint32_t raw = 0;  // read and written only for tag 3
};

// Records with a cost in -32 .. 31, ExtremeValue(index), any int32.
RecordBytes SmallCostRecord(uint8_t left, uint8_t right, int32_t cost);
RecordBytes ExtremeCostRecord(uint8_t left, uint8_t right, uint32_t index);
RecordBytes RawCostRecord(uint8_t left, uint8_t right, int32_t cost);

// The fields of the graph layout, before they mean anything.
struct GraphBytes {
  uint8_t shape = 0;
  uint8_t size = 0;
  uint32_t seed = 0;
  std::vector<RecordBytes> records;
};

GraphBytes ReadGraphBytes(const uint8_t* data, std::size_t size);
std::vector<uint8_t> WriteGraphBytes(const GraphBytes& fields);

// What a host passes to a graph export, decoded from the bytes.
struct GraphCase {
  int32_t n = 0;
  int32_t edgeCount = 0;    // as passed; negative in the hostile cases
  std::vector<Edge> edges;  // the records of the caller's array
  bool nullEdges = false;   // pass a null `edges` pointer
  bool nullResult = false;  // pass a null `result` pointer (n <= 0 only)
  bool hostile = false;     // negative sizes, or an n far beyond the
                            // records: the call must give 0

  std::string Describe() const;
  // the records the call reads: the first edgeCount, none if negative
  std::vector<Edge> PassedEdges() const;
};

GraphCase DecodeGraph(const uint8_t* data, std::size_t size);

// Calls a graph export the way a host does, with buffers of exactly the
// sizes the contract names (so that AddressSanitizer sees any access past
// them), and checks what every call must do: return 0 or 1, leave `edges`
// as it was, and write `result` only on 1. Returns the return value; `result`
// holds what the call left there.
int32_t CallGraphExport(GraphExport* function, const GraphCase& input,
                        std::vector<int32_t>& result, const uint8_t* data,
                        std::size_t size);

// CallGraphExport twice: the same call must give the same answer.
int32_t CallGraphExportTwice(GraphExport* function, const GraphCase& input,
                             std::vector<int32_t>& result, const uint8_t* data,
                             std::size_t size);

// On 1: result is a permutation of 0 .. n-1 whose every pair (i, result[i])
// is an edge of the library's cost graph of the records, self-edges kept
// for a matching and left out for a path.
void CheckPermutationOverEdges(const GraphCase& input,
                               const std::vector<int32_t>& result,
                               bool selfEdgesCount, const uint8_t* data,
                               std::size_t size);

// ---------------------------------------------------------------------------
// The path improvement layout, read by the improve_path target: two bytes,
// then the graph layout.
//
//   byte 0   bits 0-1 the start in `successors` (ImproveStart), bits 2-3
//            the precedences (PrecedenceKind), bits 4-5 effort 0, 1, 2 or a
//            negative one, bit 6 a negative precedenceCount, bit 7 a null
//            `precedences` pointer when there are no pairs
//   byte 1   the number of precedence pairs
//   then     the graph layout above

enum class ImproveStart : uint8_t {
  kNoPermutation = 0,      // values out of range and repeated
  kPathExport = 1,         // what HungarianMinimumWeightHamiltonianPath gives
  kRandomPermutation = 2,  // usually several cycles
  kIdentity = 3,           // one cycle 0 -> 1 -> ... -> n-1 -> 0
};

enum class PrecedenceKind : uint8_t {
  kNone = 0,
  kAlongAnOrder = 1,  // acyclic: along a random order with n - 1 last
  kAlongTheStart = 2,  // along the start's path, when it is one
  kAny = 3,           // random pairs: out of range, repeated, cyclic
};

struct ImproveBytes {
  uint8_t options = 0;
  uint8_t pairs = 0;
  GraphBytes graph;
};

ImproveBytes ReadImproveBytes(const uint8_t* data, std::size_t size);
std::vector<uint8_t> WriteImproveBytes(const ImproveBytes& fields);

using ImproveExport = int32_t(int32_t n, int32_t edgeCount, const Edge* edges,
                              int32_t precedenceCount,
                              const int32_t* precedences, int32_t effort,
                              int32_t* successors);

// What a host passes to the path improvement, decoded from the bytes.
struct ImproveCase {
  GraphCase graph;
  std::vector<int32_t> precedences;  // pairs (before, after)
  int32_t precedenceCount = 0;       // as passed; negative in hostile cases
  bool nullPrecedences = false;
  int32_t effort = 0;
  std::vector<int32_t> start;  // `successors` on entry (n > 0 only)
  bool hostile = false;        // a negative size: the call must give 0

  std::string Describe() const;
};

// Decodes the bytes; the path export gives the start where the layout asks
// for it.
ImproveCase DecodeImprove(const uint8_t* data, std::size_t size,
                          GraphExport* pathExport);

// ---------------------------------------------------------------------------
// The matrix layout, read by the potential successors target.
//
//   byte 0   bits 0-1 order (MatrixOrder), bits 2-3 fill (MatrixFill), bits
//            4-5 nonzero values (ConstraintValues), bit 6 prefills
//            `successors` with kUntouchedSentinel, bit 7 unusual sizes: a
//            negative n when byte 2 is even, else a large n with the random
//            fill
//   byte 1   n, modulo kMaxMatrixNodes + 1 (kMaxLargeMatrixNodes + 1 if
//            large)
//   byte 2   density of the random fill
//   bytes 3-6  seed, little-endian
//   then     one bit per matrix entry for the explicit fill, row-major,
//            least significant bit first; zeros once the bytes run out

enum class MatrixOrder : uint8_t {
  kAny = 0,  // cycles and diagonal entries allowed
  kIdentity = 1,
  kReversed = 2,
  kShuffled = 3,
};

enum class MatrixFill : uint8_t {
  kExplicit = 0,
  kRandom = 1,          // byte 2 / 256 per entry
  kPathAndExtras = 2,   // a path along the order plus sparse extras
  kEveryColumn = 3,     // every column nonzero: no node is free
};

enum class ConstraintValues : uint8_t {
  kOnes = 0,
  kMinusOnes = 1,
  kMixed = 2,  // 1, -1, 2, 256 and the int32 ends
};

inline constexpr uint8_t kSentinelPrefill = 0x40;
inline constexpr uint8_t kUnusualSize = 0x80;
inline constexpr int32_t kMaxMatrixNodes = 40;
inline constexpr int32_t kMaxLargeMatrixNodes = 128;
inline constexpr int32_t kUntouchedSentinel = -7;

constexpr uint8_t MatrixShape(MatrixOrder order, MatrixFill fill,
                              ConstraintValues values = ConstraintValues::kOnes,
                              uint8_t flags = 0) {
  return static_cast<uint8_t>(static_cast<unsigned>(order) |
                              static_cast<unsigned>(fill) << 2 |
                              static_cast<unsigned>(values) << 4 | flags);
}

struct MatrixBytes {
  uint8_t shape = 0;
  uint8_t size = 0;
  uint8_t density = 0;
  uint32_t seed = 0;
  std::vector<uint8_t> bits;
};

// The explicit fill of an n x n matrix whose nonzero entries are `pairs`.
std::vector<uint8_t> ExplicitBits(int32_t n,
                                  const std::vector<std::pair<int, int>>& pairs);

MatrixBytes ReadMatrixBytes(const uint8_t* data, std::size_t size);
std::vector<uint8_t> WriteMatrixBytes(const MatrixBytes& fields);

struct MatrixCase {
  int32_t n = 0;
  bool acyclic = false;
  bool hostile = false;              // negative n: nothing may be touched
  bool sentinelPrefill = false;      // `successors` starts as -7, not 0
  std::vector<int32_t> constraints;  // n x n, row-major

  std::string Describe() const;
};

MatrixCase DecodeMatrix(const uint8_t* data, std::size_t size);

// ---------------------------------------------------------------------------
// The assignment layout, read by the assignment target.
//
//   byte 0   bits 0-1 the export (AssignmentExport), bit 2 maximize, bits
//            3-5 the costs (AssignmentCosts), bit 6 forbids pairs (dense
//            float64: the infinity of the direction; sparse: no entry, or
//            for float64 sometimes that infinity), bit 7 a hostile call
//            (AssignmentHostility, from byte 3) instead
//   byte 1   rows, modulo kMaxAssignmentSide + 1
//   byte 2   columns, modulo kMaxAssignmentSide + 1
//   byte 3   how many pairs are forbidden (byte / 256 of them), or which
//            hostility; its low bit also makes the sparse arrays carry a
//            costlier repeat of some entries, in shuffled order
//   bytes 4-7  seed, little-endian
//   then     overrides of 3 bytes (row, column, value): the cost of pair
//            (row % rows, column % columns) becomes SpecialAssignmentValue
//            (value), and the pair is usable in the sparse form

enum class AssignmentExport : uint8_t {
  kDense = 0,
  kSparse = 1,
  kDenseInt64 = 2,
  kSparseInt64 = 3,
};

enum class AssignmentCosts : uint8_t {
  kTies = 0,      // 0 .. 3
  kModerate = 1,  // -1000 .. 1000
  kUnit = 2,      // floats in [0, 1); int64 0 .. 2^20
  kExtremes = 3,  // the special values below
  kTiny = 4,      // about 1e-300; int64 near 2^62
  kBigM = 5,      // [0, 1) with some 1e12; int64 0 .. 1000 with 10^15
  kMixed = 6,     // 10^-300 .. 10^300 of both signs; any int64
  kRawBits = 7,   // any 64-bit pattern: NaN and infinities included
};

enum class AssignmentHostility : uint8_t {
  kNegativeRows = 0,
  kNegativeColumns = 1,
  kNullCosts = 2,
  kInvalidCost = 3,       // NaN or the wrong infinity (float64), else a
                          // bad column index
  kFirstRowStart = 4,     // sparse: rowStarts[0] != 0 (dense: kNullCosts)
  kDecreasingStarts = 5,  // sparse: a row start below the one before
  kColumnOutOfRange = 6,  // sparse: an index at columns or below 0
  kNullOutput = 7,        // a null columnOfRow or rowOfColumn
};

inline constexpr int32_t kMaxAssignmentSide = 24;
inline constexpr std::size_t kMaxAssignmentOverrides = 64;
inline constexpr uint8_t kForbidsPairs = 0x40;
inline constexpr uint8_t kHostileCall = 0x80;

constexpr uint8_t AssignmentShape(AssignmentExport form, AssignmentCosts costs,
                                  bool maximize = false, uint8_t flags = 0) {
  return static_cast<uint8_t>(static_cast<unsigned>(form) |
                              (maximize ? 4u : 0u) |
                              static_cast<unsigned>(costs) << 3 | flags);
}

// The values an override or the kExtremes costs take: index % their count.
double SpecialAssignmentFloat(uint32_t index);
int64_t SpecialAssignmentInteger(uint32_t index);

struct AssignmentOverride {
  uint8_t row = 0;
  uint8_t column = 0;
  uint8_t value = 0;
};

struct AssignmentBytes {
  uint8_t shape = 0;
  uint8_t rows = 0;
  uint8_t columns = 0;
  uint8_t detail = 0;
  uint32_t seed = 0;
  std::vector<AssignmentOverride> overrides;
};

AssignmentBytes ReadAssignmentBytes(const uint8_t* data, std::size_t size);
std::vector<uint8_t> WriteAssignmentBytes(const AssignmentBytes& fields);

// What a host passes to an assignment export, decoded from the bytes.
struct AssignmentCase {
  AssignmentExport form = AssignmentExport::kDense;
  int32_t rows = 0;
  int32_t columns = 0;
  bool maximize = false;
  // the matrix, row-major: the value of every pair and whether the sparse
  // form has an entry for it (the dense form reads every value)
  std::vector<double> floatCosts;
  std::vector<int64_t> integerCosts;
  std::vector<char> present;
  // the arrays passed, for the sparse exports
  std::vector<int32_t> rowStarts;
  std::vector<int32_t> columnIndices;
  std::vector<double> entryFloatCosts;
  std::vector<int64_t> entryIntegerCosts;
  bool nullCosts = false;
  bool nullColumnOfRow = false;
  bool nullRowOfColumn = false;
  bool hostile = false;  // the call must return -1
  // costs of very different magnitudes in one matrix (kExtremes, kMixed,
  // kRawBits, overrides): float64 potentials resolve a difference only to
  // the precision of the largest cost
  bool mixedMagnitudes = false;

  bool Sparse() const {
    return form == AssignmentExport::kSparse ||
           form == AssignmentExport::kSparseInt64;
  }
  bool Integer() const {
    return form == AssignmentExport::kDenseInt64 ||
           form == AssignmentExport::kSparseInt64;
  }
  std::string Describe() const;
};

AssignmentCase DecodeAssignment(const uint8_t* data, std::size_t size);

// Calls the export the case names, resolved by name, with buffers of exactly
// the sizes the contract names, and checks what every call must do: return
// one of the four codes, -1 for a hostile call, write both buffers only on
// 1 and leave the inputs as they were. Returns the return value; the
// buffers hold what the call left.
int32_t CallAssignmentExport(const AssignmentCase& input,
                             std::vector<int32_t>& columnOfRow,
                             std::vector<int32_t>& rowOfColumn,
                             const uint8_t* data, std::size_t size);

}  // namespace graphopt_fuzz

#endif  // GRAPHOPT_TESTS_FUZZ_FUZZ_SUPPORT_H
