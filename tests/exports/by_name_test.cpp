// Loads the built library from its file and looks its exports up by name, as
// a host does, for every function the public header declares.
#include <gtest/gtest.h>

#include <cstdint>

#include "exported_names.h"
#include "graphopt.h"
#include "loaded_library.h"

namespace {

using graphopt_test::LoadedLibrary;

TEST(ExportsByName, EveryDeclaredFunctionResolves) {
  const LoadedLibrary library(GRAPHOPT_LIBRARY_PATH);
  ASSERT_TRUE(library.loaded())
      << GRAPHOPT_LIBRARY_PATH << ": " << library.error();
  for (const char* name : kExportedNames) {
    EXPECT_NE(library.Resolve<void()>(name), nullptr)
        << "export not found by name: " << name;
  }
}

// names of the library's own routines, and decorated or miscased forms of
// the exports, must not resolve: the host sees the plain C names only
TEST(ExportsByName, NoOtherNameResolves) {
  const LoadedLibrary library(GRAPHOPT_LIBRARY_PATH);
  ASSERT_TRUE(library.loaded())
      << GRAPHOPT_LIBRARY_PATH << ": " << library.error();
  for (const char* name :
       {"MinimumWeightPerfectMatching", "MinimumWeightHamiltonianPath",
        "BuildCostGraph", "_GetMagicNumber", "GetMagicNumber@0",
        "getmagicnumber", "GETMAGICNUMBER"}) {
    EXPECT_EQ(library.Resolve<void()>(name), nullptr)
        << "unexpected name resolves: " << name;
  }
}

// the resolved addresses are callable with the platform's C calling
// convention and give the same answers as the header promises
TEST(ExportsByName, ResolvedFunctionsAnswerThroughTheirPointers) {
  const LoadedLibrary library(GRAPHOPT_LIBRARY_PATH);
  ASSERT_TRUE(library.loaded())
      << GRAPHOPT_LIBRARY_PATH << ": " << library.error();
  auto* getMagicNumber =
      library.Resolve<decltype(GetMagicNumber)>("GetMagicNumber");
  ASSERT_NE(getMagicNumber, nullptr);
  EXPECT_EQ(getMagicNumber(), GRAPHOPT_MAGIC_NUMBER);

  auto* matching =
      library.Resolve<decltype(HungarianMinimumWeightPerfectMatching)>(
          "HungarianMinimumWeightPerfectMatching");
  ASSERT_NE(matching, nullptr);
  // the unique optimum pairs 0 with 1 and 1 with 0 (cost 3 against 20)
  const Edge edges[] = {{0, 0, 10}, {0, 1, 1}, {1, 0, 2}, {1, 1, 10}};
  int32_t result[3] = {-5, -5, -5};
  EXPECT_EQ(matching(2, 4, edges, result), 1);
  EXPECT_EQ(result[0], 1);
  EXPECT_EQ(result[1], 0);
  EXPECT_EQ(result[2], -5) << "written beyond result[n - 1]";
}

}  // namespace
