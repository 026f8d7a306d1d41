// SPDX-License-Identifier: MIT
// The hand-made seeds of the fuzz targets, encoded with the same layout code
// the targets decode with (fuzz_support.cpp), so the seeds cannot drift from
// the layout. libFuzzer adds what it finds on top of them.
//
//   write_seed_corpus DIR          writes DIR/<target>/<seed> for every seed
//   write_seed_corpus --check DIR  fails unless every seed in DIR is exactly
//                                  what this program writes
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"

namespace {

using namespace graphopt_fuzz;

// Builds a fixed list of named byte strings for the fuzz targets and either writes each one to a
// file or compares it with the file already there. Small helpers pack their arguments into the
// layout structs and have the shared writers encode them; the table functions name the results,
// and Seeds joins the tables under their target folders. Both modes of main walk that same list,
// so a check compares against the bytes a write would produce. Target and name become parts of the
// path, so a name must be unique within its target: of two equal ones the later write would
// replace the earlier file.
struct Seed {
  std::string target;
  std::string name;
  std::vector<uint8_t> bytes;
};

// The struct is filled by position, so the arguments must keep the field order of the layout. The
// node count is one byte: 160 fits, while 256 would wrap to 0. Bigger or negative counts are
// therefore requested through the shape byte, as the rows with kHugeN and kNegativeN do.
std::vector<uint8_t> Graph(uint8_t shape, uint8_t n, uint32_t seed,
                           std::vector<RecordBytes> records = {}) {
  return WriteGraphBytes({shape, n, seed, std::move(records)});
}

// Seeds stores this table under two targets, so a row added or changed here affects two files.
std::vector<std::pair<std::string, std::vector<uint8_t>>> GraphSeeds() {
  using B = GraphBase;
  using C = CostRange;
  using S = GraphSizes;
  // Short local names for the record builders. The calls below pass the two endpoints first and
  // the cost argument last; raw takes the full int32 value there, the extreme calls a small
  // number.
  auto small = SmallCostRecord;
  auto extreme = ExtremeCostRecord;
  auto raw = RawCostRecord;
  std::vector<RecordBytes> planted;
  // 7 and 48 share no factor, so k * 7 % 48 takes each value from 0 to 47 once and the records
  // form a permutation: k = 1 gives 7, k = 7 gives 49 % 48 = 1. Multiples of 8 map to themselves,
  // so node 8 gets the edge (8, 8). The 48 must agree with the node count of planted_extremes_48,
  // which uses these records.
  for (uint8_t k = 0; k < 48; ++k) {
    // The product is computed as int and narrowed after the remainder. For k = 47 it is 329, which
    // gives 41; cut to a byte first it would be 73 and give 25, and the permutation would be lost.
    planted.push_back(extreme(k, static_cast<uint8_t>(k * 7 % 48), k % 9));
  }
  // Rows with kNone spell out their edges, while most others pass no records and leave the graph
  // to shape, n and seed. endpoints_out_of_range mixes endpoints from 240 to 244 with the cycle 0,
  // 1, 2, 3, 0 on its 4 nodes, so usable edges remain beside the bad ones.
  // self_edges_and_duplicates repeats (0, 1) with costs 4 and 2, and (2, 0) twice with cost 7.
  return {
      {"one_edge", Graph(GraphShape(B::kNone, C::kTies), 1, 0, {small(0, 0, 5)})},
      {"three_nodes_one_search",
       Graph(GraphShape(B::kNone, C::kTies), 3, 0,
             {small(0, 1, 5), small(1, 0, 7), small(1, 1, 1), small(1, 2, 4),
              small(2, 0, 9), small(2, 1, 2)})},
      {"two_left_nodes_share_one_right_node",
       Graph(GraphShape(B::kNone, C::kTies), 3, 0,
             {small(0, 0, 1), small(1, 0, 1), small(2, 0, 1), small(2, 1, 1),
              small(2, 2, 1)})},
      {"two_cycle", Graph(GraphShape(B::kNone, C::kTies), 2, 0,
                          {small(0, 1, 1), small(1, 0, 1)})},
      {"self_edges_and_duplicates",
       Graph(GraphShape(B::kNone, C::kTies), 3, 0,
             {small(0, 0, -3), small(0, 1, 4), small(0, 1, 2), small(1, 2, 0),
              small(2, 0, 7), small(2, 0, 7), small(1, 1, 1)})},
      {"endpoints_out_of_range",
       Graph(GraphShape(B::kNone, C::kTies), 4, 0,
             {small(240, 1, 1), small(1, 241, 1), small(242, 2, 1),
              small(243, 3, 1), small(244, 0, 1), small(0, 1, 2),
              small(1, 2, 2), small(2, 3, 2), small(3, 0, 2)})},
      {"int32_ends",
       Graph(GraphShape(B::kNone, C::kTies), 3, 0,
             {raw(0, 0, INT32_MIN_VALUE), raw(0, 1, INT32_MAX_VALUE),
              raw(1, 0, INT32_MAX_VALUE), raw(1, 1, INT32_MIN_VALUE),
              extreme(1, 2, 8), extreme(2, 1, 0), extreme(2, 2, 7),
              extreme(2, 0, 1)})},
      {"complete_ties_12", Graph(GraphShape(B::kComplete, C::kTies), 12, 7)},
      {"complete_full_range_30", Graph(GraphShape(B::kComplete, C::kFull), 30, 11)},
      {"complete_extremes_20",
       Graph(GraphShape(B::kComplete, C::kExtremes), 20, 3)},
      {"planted_extremes_48",
       Graph(GraphShape(B::kPermutation, C::kExtremes, S::kAsGiven, true), 48, 5,
             planted)},
      {"planted_moderate_40",
       Graph(GraphShape(B::kPermutation, C::kModerate), 40, 9)},
      {"sparse_moderate_40",
       Graph(GraphShape(B::kPermutationAndTwoPerNode, C::kModerate, S::kAsGiven,
                        true),
             40, 13)},
      {"sparse_ties_48",
       Graph(GraphShape(B::kPermutationAndTwoPerNode, C::kTies), 48, 17)},
      {"large_planted_160",
       Graph(GraphShape(B::kPermutation, C::kModerate, S::kLarge), 160, 23)},
      {"large_sparse_ties_150",
       Graph(GraphShape(B::kPermutationAndTwoPerNode, C::kTies, S::kLarge), 150,
             29)},
      {"large_sparse_full_range_120",
       Graph(GraphShape(B::kPermutationAndTwoPerNode, C::kFull, S::kLarge, true),
             120, 31)},
      {"negative_n", Graph(GraphShape(B::kNone, C::kTies, S::kNegativeN), 3, 1,
                           {small(0, 0, 1)})},
      {"huge_n_complete",
       Graph(GraphShape(B::kComplete, C::kTies, S::kHugeN), 48, 2)},
      {"huge_n_few_edges", Graph(GraphShape(B::kNone, C::kTies, S::kHugeN), 4, 3,
                                 {small(0, 1, 1), small(1, 0, 1)})},
      {"negative_edge_count",
       Graph(GraphShape(B::kPermutation, C::kTies, S::kNegativeEdgeCount), 3, 2)},
      {"no_edges_null_pointer",
       Graph(GraphShape(B::kComplete, C::kTies, S::kNoEdges), 5, 0)},
  };
}

// options byte of the improvement layout
constexpr uint8_t ImproveOptions(ImproveStart start, PrecedenceKind kind,
                                 uint8_t effort, uint8_t flags = 0) {
  // The start takes bits 0 and 1, the precedence kind bits 2 and 3, the effort bits 4 and 5, and
  // flags are given as ready-made bits 0x40 and 0x80. Nothing is masked, so a value too large for
  // its field spills into the next one: effort 3 gives 0x30, but effort 4 would give 0x40 and look
  // like a flag.
  return static_cast<uint8_t>(static_cast<unsigned>(start) |
                              static_cast<unsigned>(kind) << 2 |
                              static_cast<unsigned>(effort) << 4 | flags);
}

// The first four parameters are all bytes, so swapped arguments still compile and merely yield
// another seed. Options come from ImproveOptions and the shape from GraphShape.
std::vector<uint8_t> Improve(uint8_t options, uint8_t pairs, uint8_t shape,
                             uint8_t n, uint32_t seed,
                             std::vector<RecordBytes> records = {}) {
  // The inner braces build the graph part, with the same field order as in Graph.
  return WriteImproveBytes({options, pairs, {shape, n, seed, std::move(records)}});
}

// Names such as negative_n and huge_n_few_edges also occur in the graph table. They do not
// collide, because this table goes to a folder of its own.
std::vector<std::pair<std::string, std::vector<uint8_t>>> ImproveSeeds() {
  using B = GraphBase;
  using C = CostRange;
  using S = GraphSizes;
  using T = ImproveStart;
  using P = PrecedenceKind;
  auto small = SmallCostRecord;
  // In square_reordered_by_a_precedence the eight records are the cycle 0, 1, 2, 3, 0 in both
  // directions, so a tour exists either way round. In no_hamiltonian_cycle the records join only 0
  // with 1 and 2 with 3, so they hold no cycle through all four nodes. negative_effort passes
  // effort 3, the largest value its two bits can hold.
  return {
      {"square_reordered_by_a_precedence",
       Improve(ImproveOptions(T::kIdentity, P::kAlongAnOrder, 0), 1,
               GraphShape(B::kNone, C::kTies), 4, 1,
               {small(0, 1, 1), small(1, 2, 1), small(2, 3, 1), small(3, 0, 1),
                small(1, 0, 1), small(2, 1, 1), small(3, 2, 1), small(0, 3, 1)})},
      {"complete_from_the_path_export",
       Improve(ImproveOptions(T::kPathExport, P::kNone, 2), 0,
               GraphShape(B::kComplete, C::kModerate), 30, 3)},
      {"complete_extremes_kicks",
       Improve(ImproveOptions(T::kIdentity, P::kNone, 2), 0,
               GraphShape(B::kComplete, C::kExtremes), 20, 4)},
      {"planted_random_permutation",
       Improve(ImproveOptions(T::kRandomPermutation, P::kNone, 1), 0,
               GraphShape(B::kPermutationAndTwoPerNode, C::kModerate), 40, 5)},
      {"planted_own_start_precedences",
       Improve(ImproveOptions(T::kNoPermutation, P::kAlongAnOrder, 1), 12,
               GraphShape(B::kPermutationAndTwoPerNode, C::kTies), 30, 6)},
      {"precedences_along_the_start",
       Improve(ImproveOptions(T::kPathExport, P::kAlongTheStart, 2), 40,
               GraphShape(B::kComplete, C::kFull), 24, 7)},
      {"dense_precedences_sparse_graph",
       Improve(ImproveOptions(T::kPathExport, P::kAlongTheStart, 1), 200,
               GraphShape(B::kPermutationAndTwoPerNode, C::kModerate, S::kLarge),
               120, 8)},
      {"any_precedences",
       Improve(ImproveOptions(T::kIdentity, P::kAny, 0), 3,
               GraphShape(B::kComplete, C::kTies), 8, 9)},
      {"no_hamiltonian_cycle",
       Improve(ImproveOptions(T::kIdentity, P::kNone, 1), 0,
               GraphShape(B::kNone, C::kTies), 4, 10,
               {small(0, 1, 1), small(1, 0, 1), small(2, 3, 1), small(3, 2, 1)})},
      {"negative_effort",
       Improve(ImproveOptions(T::kIdentity, P::kNone, 3), 0,
               GraphShape(B::kComplete, C::kTies), 5, 11)},
      {"negative_precedence_count",
       Improve(ImproveOptions(T::kIdentity, P::kAlongAnOrder, 0, 0x40), 2,
               GraphShape(B::kComplete, C::kTies), 5, 12)},
      {"huge_n_few_edges",
       Improve(ImproveOptions(T::kIdentity, P::kNone, 0), 0,
               GraphShape(B::kNone, C::kTies, S::kHugeN), 4, 13,
               {small(0, 1, 1), small(1, 0, 1)})},
      {"negative_n",
       Improve(ImproveOptions(T::kIdentity, P::kNone, 0, 0x80), 0,
               GraphShape(B::kNone, C::kTies, S::kNegativeN), 3, 14,
               {small(0, 1, 1)})},
      {"negative_edge_count",
       Improve(ImproveOptions(T::kIdentity, P::kNone, 0), 0,
               GraphShape(B::kPermutation, C::kTies, S::kNegativeEdgeCount), 3,
               15)},
  };
}

// Rows with a list of cells pass it as bits; the others leave it empty and rely on fill, density
// and seed.
std::vector<uint8_t> Matrix(uint8_t shape, uint8_t n, uint8_t density,
                            uint32_t seed, std::vector<uint8_t> bits = {}) {
  return WriteMatrixBytes({shape, n, density, seed, std::move(bits)});
}

// The shape byte combines order, fill, values and option flags; flags are joined with |, as in
// kUnusualSize | kSentinelPrefill.
std::vector<std::pair<std::string, std::vector<uint8_t>>> MatrixSeeds() {
  using O = MatrixOrder;
  using F = MatrixFill;
  using V = ConstraintValues;
  // ExplicitBits must get the same n as the Matrix call around it, so change both together.
  // chain_3 lists the implied pair (0, 2) as well, whereas two_branches_5 leaves out (0, 3), which
  // follows from (0, 2) and (2, 3). In chain_with_detour_3 node 2 must lie between 0 and 1, so 1
  // cannot directly follow 0 despite the constraint (0, 1). The self loop and the two-cycle use
  // kAny, as they fit no order.
  return {
      {"no_constraint_3",
       Matrix(MatrixShape(O::kIdentity, F::kExplicit), 3, 0, 0,
              ExplicitBits(3, {}))},
      {"chain_3", Matrix(MatrixShape(O::kIdentity, F::kExplicit), 3, 0, 0,
                         ExplicitBits(3, {{0, 1}, {1, 2}, {0, 2}}))},
      {"chain_with_detour_3",
       Matrix(MatrixShape(O::kIdentity, F::kExplicit), 3, 0, 0,
              ExplicitBits(3, {{0, 1}, {0, 2}, {2, 1}}))},
      {"two_branches_5",
       Matrix(MatrixShape(O::kIdentity, F::kExplicit, V::kMinusOnes), 5, 0, 0,
              ExplicitBits(5, {{0, 1}, {0, 2}, {2, 3}, {2, 4}}))},
      {"join_4", Matrix(MatrixShape(O::kIdentity, F::kExplicit, V::kOnes,
                                    kSentinelPrefill),
                        4, 0, 0, ExplicitBits(4, {{0, 2}, {1, 2}, {2, 3}}))},
      {"self_loop", Matrix(MatrixShape(O::kAny, F::kExplicit), 3, 0, 0,
                           ExplicitBits(3, {{1, 1}, {0, 2}}))},
      {"two_cycle", Matrix(MatrixShape(O::kAny, F::kExplicit, V::kMixed), 4, 0,
                           0, ExplicitBits(4, {{0, 1}, {1, 0}, {2, 3}}))},
      {"every_column_nonzero",
       Matrix(MatrixShape(O::kShuffled, F::kEveryColumn), 12, 40, 21)},
      {"random_dense_40",
       Matrix(MatrixShape(O::kShuffled, F::kRandom, V::kMixed), 40, 128, 5)},
      {"random_sparse_40",
       Matrix(MatrixShape(O::kReversed, F::kRandom, V::kOnes, kSentinelPrefill),
              40, 12, 6)},
      {"long_paths_40",
       Matrix(MatrixShape(O::kShuffled, F::kPathAndExtras), 40, 200, 8)},
      {"cyclic_random_20", Matrix(MatrixShape(O::kAny, F::kRandom), 20, 30, 9)},
      // unusual sizes with an even density: a negative n
      {"negative_n", Matrix(MatrixShape(O::kAny, F::kExplicit, V::kOnes,
                                        kUnusualSize),
                            5, 0, 1)},
      // unusual sizes with an odd density: a large n, filled at random
      {"large_random_128",
       Matrix(MatrixShape(O::kShuffled, F::kExplicit, V::kOnes, kUnusualSize),
              128, 9, 41)},
      {"large_random_sentinel_100",
       Matrix(MatrixShape(O::kIdentity, F::kExplicit, V::kOnes,
                          kUnusualSize | kSentinelPrefill),
              100, 33, 43)},
  };
}

// The meaning of detail depends on the shape: rows with kForbidsPairs give it a nonzero amount,
// hostile calls store the kind of hostility in it, and the remaining rows pass 0.
std::vector<uint8_t> Assignment(
    uint8_t shape, uint8_t rows, uint8_t columns, uint8_t detail, uint32_t seed,
    std::vector<AssignmentOverride> overrides = {}) {
  return WriteAssignmentBytes(
      {shape, rows, columns, detail, seed, std::move(overrides)});
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> AssignmentSeeds() {
  using E = AssignmentExport;
  using C = AssignmentCosts;
  using H = AssignmentHostility;
  // Costs, direction and seed are held fixed, so hostile rows differ just in export, sizes and the
  // kind of bad argument. That kind travels in the detail byte and is therefore cast to uint8_t.
  const auto hostile = [](E form, H hostility, uint8_t rows, uint8_t columns) {
    return Assignment(AssignmentShape(form, C::kModerate, false, kHostileCall),
                      rows, columns, static_cast<uint8_t>(hostility), 1);
  };
  // The detail of the kForbidsPairs rows runs up to 255 in sparse_no_entries, the largest value a
  // byte holds. Overrides stay inside the sizes of their row: {0, 4, 19} needs the 5 columns that
  // dense_extreme_overrides has.
  return {
      {"dense_square_ties",
       Assignment(AssignmentShape(E::kDense, C::kTies), 12, 12, 0, 1)},
      {"dense_wide_unit",
       Assignment(AssignmentShape(E::kDense, C::kUnit), 8, 24, 0, 2)},
      {"dense_tall_unit_maximize",
       Assignment(AssignmentShape(E::kDense, C::kUnit, true), 24, 8, 0, 3)},
      {"dense_forbidden_half",
       Assignment(
           AssignmentShape(E::kDense, C::kModerate, false, kForbidsPairs), 16,
           16, 128, 4)},
      {"dense_mostly_forbidden_maximize",
       Assignment(AssignmentShape(E::kDense, C::kTies, true, kForbidsPairs), 10,
                  14, 230, 5)},
      {"dense_big_m",
       Assignment(AssignmentShape(E::kDense, C::kBigM), 20, 20, 0, 6)},
      {"dense_tiny",
       Assignment(AssignmentShape(E::kDense, C::kTiny), 15, 18, 0, 7)},
      {"dense_mixed_magnitudes",
       Assignment(AssignmentShape(E::kDense, C::kMixed), 18, 15, 0, 8)},
      {"dense_extremes",
       Assignment(AssignmentShape(E::kDense, C::kExtremes), 9, 9, 0, 9)},
      {"dense_raw_bits",
       Assignment(AssignmentShape(E::kDense, C::kRawBits), 3, 3, 0, 10)},
      {"dense_extreme_overrides",
       Assignment(AssignmentShape(E::kDense, C::kUnit), 4, 5, 0, 11,
                  {{0, 0, 16}, {1, 1, 12}, {2, 2, 13}, {3, 3, 6}, {0, 4, 19}})},
      {"dense_nan_override", Assignment(AssignmentShape(E::kDense, C::kUnit), 3,
                                        3, 0, 12, {{1, 2, 18}})},
      {"dense_empty_rows",
       Assignment(AssignmentShape(E::kDense, C::kUnit), 0, 5, 0, 13)},
      {"sparse_forbidden_repeats",
       Assignment(
           AssignmentShape(E::kSparse, C::kModerate, false, kForbidsPairs), 20,
           20, 181, 14)},
      {"sparse_wide_sparse",
       Assignment(AssignmentShape(E::kSparse, C::kUnit, false, kForbidsPairs),
                  10, 24, 200, 15)},
      {"sparse_tall_maximize",
       Assignment(AssignmentShape(E::kSparse, C::kTies, true, kForbidsPairs),
                  24, 9, 151, 16)},
      {"sparse_no_entries",
       Assignment(AssignmentShape(E::kSparse, C::kUnit, false, kForbidsPairs),
                  6, 6, 255, 17)},
      {"sparse_int64_ends",
       Assignment(
           AssignmentShape(E::kSparseInt64, C::kExtremes, false, kForbidsPairs),
           14, 14, 101, 18)},
      {"dense_int64_ends_maximize",
       Assignment(AssignmentShape(E::kDenseInt64, C::kExtremes, true), 12, 10,
                  0, 19)},
      {"dense_int64_any",
       Assignment(AssignmentShape(E::kDenseInt64, C::kMixed), 16, 16, 0, 20)},
      {"dense_int64_near_2_62",
       Assignment(AssignmentShape(E::kDenseInt64, C::kTiny), 20, 22, 0, 21)},
      {"sparse_int64_ties_repeats",
       Assignment(
           AssignmentShape(E::kSparseInt64, C::kTies, true, kForbidsPairs), 18,
           12, 77, 22)},
      {"negative_rows", hostile(E::kDense, H::kNegativeRows, 3, 3)},
      {"negative_columns_sparse",
       hostile(E::kSparse, H::kNegativeColumns, 3, 3)},
      {"null_costs", hostile(E::kDenseInt64, H::kNullCosts, 4, 4)},
      {"invalid_cost", hostile(E::kDense, H::kInvalidCost, 4, 6)},
      {"invalid_sparse_cost", hostile(E::kSparse, H::kInvalidCost, 6, 4)},
      {"first_row_start", hostile(E::kSparseInt64, H::kFirstRowStart, 3, 3)},
      {"decreasing_row_starts",
       hostile(E::kSparse, H::kDecreasingStarts, 5, 5)},
      {"column_out_of_range",
       hostile(E::kSparseInt64, H::kColumnOutOfRange, 5, 7)},
      {"null_output", hostile(E::kDense, H::kNullOutput, 4, 2)},
  };
}

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  // Both targets get the same graph bytes, so one table serves them and only the folder differs.
  for (const char* target : {"perfect_matching", "hamiltonian_path"}) {
    for (auto& [name, bytes] : GraphSeeds()) seeds.push_back({target, name, bytes});
  }
  for (auto& [name, bytes] : MatrixSeeds()) {
    seeds.push_back({"potential_successors", name, bytes});
  }
  for (auto& [name, bytes] : ImproveSeeds()) {
    seeds.push_back({"improve_path", name, bytes});
  }
  for (auto& [name, bytes] : AssignmentSeeds()) {
    seeds.push_back({"assignment", name, bytes});
  }
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] is read only when it exists.
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: %s [--check] CORPUS_DIR\n", argv[0]);
    return 2;
  }
  // The folder is the last argument in both forms: argv[1] when writing, argv[2] after --check.
  const std::filesystem::path root = argv[argc - 1];
  // Failures are counted rather than returned at once, so one run reports each bad seed. Files in
  // the folders that are not in the list are never looked at, which lets a corpus hold further
  // inputs.
  int failures = 0;
  for (const Seed& seed : Seeds()) {
    const std::filesystem::path path = root / seed.target / seed.name;
    if (check) {
      std::ifstream file(path, std::ios::binary);
      // The extra parentheses around the first iterator are needed: without them this line would
      // declare a function named stored instead of a vector.
      const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
      // A file that cannot be opened also reads as zero bytes, so is_open is tested separately to
      // tell it from an empty file.
      if (!file.is_open() || stored != seed.bytes) {
        std::fprintf(stderr, "%s: %s; write the seeds again with %s %s\n",
                     path.string().c_str(),
                     file.is_open() ? "differs from its seed" : "missing",
                     argv[0], root.string().c_str());
        ++failures;
      }
      // Keeps a check from reaching the writing code below, so it leaves the folder unchanged.
      continue;
    }
    // An output stream does not create missing folders. Existing ones are accepted here; a folder
    // that cannot be created raises an exception, which ends the program.
    std::filesystem::create_directories(path.parent_path());
    // Truncation drops the tail of a longer old file, and binary mode prevents newline
    // translation; either would otherwise make a later check differ.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(seed.bytes.data()),
               static_cast<std::streamsize>(seed.bytes.size()));
    // A failed open leaves the stream in its failed state and the write then does nothing, so the
    // open needs no test of its own.
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
      ++failures;
    }
  }
  if (failures == 0) {
    std::printf("%zu seeds %s\n", Seeds().size(),
                check ? "match the corpus" : "written");
  }
  // 1 means that at least one seed was missing, different or not written; 2 is kept for wrong
  // arguments.
  return failures == 0 ? 0 : 1;
}
