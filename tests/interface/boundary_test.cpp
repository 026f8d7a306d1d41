// The contract of the matching export at the C boundary, through the linked
// library and through the library loaded at run time and resolved by name,
// as a host does: what is written, when, and what is never touched.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "graphopt.h"
#include "loaded_library.h"

namespace {

using MatchingExport = int32_t(int32_t, int32_t, const Edge*, int32_t*);
using MagicExport = int32_t();

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kGuard = 0x5A5A5A5A;

const graphopt_test::LoadedLibrary& Library() {
  static const graphopt_test::LoadedLibrary library(GRAPHOPT_LIBRARY_PATH);
  return library;
}

// One way of reaching the exports.
struct Route {
  const char* name;
  MatchingExport* (*matching)();
  MagicExport* (*magic)();
};

const Route kRoutes[] = {
    {"Linked",
     []() -> MatchingExport* { return &HungarianMinimumWeightPerfectMatching; },
     []() -> MagicExport* { return &GetMagicNumber; }},
    {"Loaded",
     [] {
       return Library().Resolve<MatchingExport>(
           "HungarianMinimumWeightPerfectMatching");
     },
     [] { return Library().Resolve<MagicExport>("GetMagicNumber"); }},
};

void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

class Boundary : public testing::TestWithParam<Route> {
 protected:
  void SetUp() override {
    if (std::string(GetParam().name) == "Loaded") {
      ASSERT_TRUE(Library().loaded()) << Library().error();
    }
    match_ = GetParam().matching();
    ASSERT_NE(match_, nullptr);
  }

  // Calls the export with `result` pointing into a buffer with guard
  // elements on both sides; returns the export's value and checks that the
  // guards and, on 0, the whole buffer stay untouched.
  int32_t Call(int32_t n, int32_t edgeCount, const Edge* edges,
               std::vector<int32_t>* written, int32_t room) {
    std::vector<int32_t> buffer(static_cast<std::size_t>(room) + 8, kGuard);
    const int32_t found = match_(n, edgeCount, edges, buffer.data() + 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(buffer[k], kGuard) << "written before result[0]";
      EXPECT_EQ(buffer[buffer.size() - 1 - k], kGuard)
          << "written past result[" << room - 1 << "]";
    }
    if (found == 0) {
      EXPECT_EQ(buffer, std::vector<int32_t>(buffer.size(), kGuard))
          << "written although the export returned 0";
    }
    written->assign(buffer.begin() + 4, buffer.begin() + 4 + room);
    return found;
  }

  MatchingExport* match_ = nullptr;
};

TEST_P(Boundary, MagicNumberIsFixed) {
  MagicExport* magic = GetParam().magic();
  ASSERT_NE(magic, nullptr);
  EXPECT_EQ(magic(), GRAPHOPT_MAGIC_NUMBER);
  EXPECT_EQ(magic(), magic());
}

TEST_P(Boundary, SuccessWritesExactlyTheFirstNEntries) {
  const Edge edges[] = {{0, 1, 5}, {1, 0, 7}, {1, 1, 1},
                        {1, 2, 4}, {2, 0, 9}, {2, 1, 2}};
  std::vector<int32_t> written;
  EXPECT_EQ(Call(3, 6, edges, &written, 3), 1);
  EXPECT_EQ(written, (std::vector<int32_t>{1, 2, 0}));
}

TEST_P(Boundary, SingleEdge) {
  const Edge edges[] = {{0, 0, 5}};
  std::vector<int32_t> written;
  EXPECT_EQ(Call(1, 1, edges, &written, 1), 1);
  EXPECT_EQ(written, std::vector<int32_t>{0});
}

// Every call here returns 0 and leaves the buffer as it was.
struct NoResultCase {
  const char* name;
  int32_t n;
  int32_t edgeCount;
  bool nullEdges;
};

TEST_P(Boundary, NoResultLeavesBufferUntouched) {
  // records enough for every edgeCount below that is read at all
  const Edge edges[] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
  const NoResultCase cases[] = {
      {"zero nodes, no edges", 0, 0, false},
      {"zero nodes, edges", 0, 4, false},
      {"null edges, one node", 1, 0, true},
      {"null edges, three nodes", 3, 0, true},
      {"negative n", -1, 4, false},
      {"most negative n", kMin, 4, false},
      {"negative edgeCount", 2, -1, false},
      {"most negative edgeCount", 2, kMin, false},
      {"both negative", -5, -5, false},
      {"node without an edge", 3, 4, false},
  };
  for (const NoResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> written;
    const int32_t room = c.n > 0 ? c.n : 4;
    EXPECT_EQ(
        Call(c.n, c.edgeCount, c.nullEdges ? nullptr : edges, &written, room),
        0);
  }
}

TEST_P(Boundary, NoPerfectMatchingLeavesBufferUntouched) {
  // left nodes 0 and 1 both have only right node 0
  const Edge edges[] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {2, 1, 1}, {2, 2, 1}};
  std::vector<int32_t> written;
  EXPECT_EQ(Call(3, 5, edges, &written, 3), 0);
}

// A host that passes a huge n by mistake gets 0 at once: fewer usable edges
// than nodes decide the outcome before anything of size n is allocated (the
// allocation tests measure that no large block is requested).
TEST_P(Boundary, HugeNodeCountWithFewEdgesReturnsAtOnce) {
  const Edge edges[] = {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}};
  int32_t result[4] = {kGuard, kGuard, kGuard, kGuard};
  EXPECT_EQ(match_(kMax, 3, edges, result), 0);
  EXPECT_EQ(match_(kMax / 2, 3, edges, result), 0);
  for (const int32_t value : result) EXPECT_EQ(value, kGuard);
}

INSTANTIATE_TEST_SUITE_P(Routes, Boundary, testing::ValuesIn(kRoutes),
                         [](const testing::TestParamInfo<Route>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
