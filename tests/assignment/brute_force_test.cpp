// SPDX-License-Identifier: MIT
// Every small shape (1 .. 5 rows and columns: square, wide and tall), many
// random matrices of each family below, solved by the four exports (linked
// and loaded by name) and compared with the best total over all
// assignments: exactly for int64 costs, to relative 1e-12 for float64. A
// problem the oracle finds no assignment for must return 0 and write
// nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "assignment_problems.h"

namespace {

using graphopt_test::AnswerFault;
using graphopt_test::AssignmentExports;
using graphopt_test::BruteForceTotal;
using graphopt_test::kInf;
using graphopt_test::kUntouched;
using graphopt_test::Problem;
using graphopt_test::SameTotal;
using graphopt_test::ToString;
using graphopt_test::Total;

// Five costs at either end sum past 64 bits, which is why the totals compared for int64 costs are
// kept in 128 bits.
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

// A random family: makes the costs of a rows x columns problem; it may mark
// pairs absent for the sparse form (Problem::present) and set `maximize`.
template <typename Cost>
struct Family {
  std::string name;
  // Gets a problem whose shape is set, with zero costs, every pair present and minimizing, and
  // changes it in place.
  std::function<void(std::mt19937&, Problem<Cost>&)> fill;
};

// Callers name Cost explicitly: it cannot be deduced from a plain function such as Unit, which
// still has to convert to std::function.
template <typename Cost>
void Uniform(std::mt19937& random, Problem<Cost>& p,
             const std::function<Cost(std::mt19937&)>& draw) {
  for (Cost& cost : p.costs) cost = draw(random);
}

double Unit(std::mt19937& random) {
  return std::uniform_real_distribution<double>(0, 1)(random);
}

// forbids each pair with probability `share` (the infinity of the
// direction), so that some problems have no assignment
void Forbid(std::mt19937& random, Problem<double>& p, double share) {
  // Reads p.maximize to pick the sign, so a family that maximizes must set the flag before it
  // calls this, and must draw its costs first, or the draw would overwrite the infinities.
  for (double& cost : p.costs) {
    if (Unit(random) < share) cost = p.maximize ? -kInf : kInf;
  }
}

// Only the flags change; the costs stay in the matrix, where a dense solve would still use them.
// With share 0.3 a draw of 0.2 drops the pair and a draw of 0.7 keeps it.
void Absent(std::mt19937& random, Problem<double>& p, double share) {
  for (char& present : p.present) present = Unit(random) >= share;
}

std::vector<Family<double>> FloatFamilies() {
  auto scaled = [](double scale) {
    // Captures scale by value because the returned function outlives the call that made it. Costs
    // lie in [-scale, scale): a draw of 0.25 gives -scale / 2.
    return [scale](std::mt19937& random, Problem<double>& p) {
      for (double& cost : p.costs) cost = scale * (Unit(random) * 2 - 1);
    };
  };
  return {
      {"unit", [](std::mt19937& r,
                  Problem<double>& p) { Uniform<double>(r, p, Unit); }},
      {"unit maximize",
       [](std::mt19937& r, Problem<double>& p) {
         Uniform<double>(r, p, Unit);
         p.maximize = true;
       }},
      {"small integers as floats, ties",
       [](std::mt19937& r, Problem<double>& p) {
         for (double& cost : p.costs) cost = static_cast<double>(r() % 4);
       }},
      {"magnitude 1e-300", scaled(1e-300)},
      {"magnitude 1e-150", scaled(1e-150)},
      {"magnitude 1e150", scaled(1e150)},
      {"magnitude 1e300", scaled(1e300)},
      // sums of these leave the double range: the solver must work wider
      {"near the largest double", scaled(1.7e308)},
      {"subnormal", scaled(1e-310)},
      {"mixed magnitudes",
       [](std::mt19937& r, Problem<double>& p) {
         // The exponent runs from -300 to 300 and the factor stays within 0.5, so every cost is
         // finite. A draw of 0.75 with remainder 450 gives 0.25 * 1e150.
         for (double& cost : p.costs) {
           cost = (Unit(r) - 0.5) *
                  std::pow(10.0, static_cast<double>(r() % 601) - 300);
         }
       }},
      {"big-M 1e12 among [0, 1)",
       [](std::mt19937& r, Problem<double>& p) {
         // The large cost is finite, so the pair stays usable and an assignment always exists. At
         // most five small costs add up to less than 5, so the best total uses as few large ones
         // as possible.
         for (double& cost : p.costs) cost = Unit(r) < 0.3 ? 1e12 : Unit(r);
       }},
      {"big-M 1e12 among [0, 1), maximize",
       [](std::mt19937& r, Problem<double>& p) {
         // The sign is turned because a maximizing solver has to avoid the very negative cost.
         for (double& cost : p.costs) cost = Unit(r) < 0.3 ? -1e12 : Unit(r);
         p.maximize = true;
       }},
      {"forbidden pairs",
       [](std::mt19937& r, Problem<double>& p) {
         Uniform<double>(r, p, Unit);
         Forbid(r, p, 0.4);
       }},
      {"forbidden pairs, maximize",
       [](std::mt19937& r, Problem<double>& p) {
         Uniform<double>(r, p, Unit);
         p.maximize = true;
         Forbid(r, p, 0.4);
       }},
      {"mostly forbidden",
       [](std::mt19937& r, Problem<double>& p) {
         Uniform<double>(r, p, Unit);
         Forbid(r, p, 0.75);
       }},
      {"absent entries (sparse only)",
       [](std::mt19937& r, Problem<double>& p) {
         Uniform<double>(r, p, Unit);
         Absent(r, p, 0.5);
       }},
      {"absent and forbidden entries, maximize",
       [](std::mt19937& r, Problem<double>& p) {
         // The remainder becomes a double before 3 is taken off, so the costs run from -3 to 3
         // instead of wrapping as unsigned values.
         for (double& cost : p.costs) cost = static_cast<double>(r() % 7) - 3;
         p.maximize = true;
         Forbid(r, p, 0.2);
         Absent(r, p, 0.3);
       }},
  };
}

std::vector<Family<int64_t>> IntegerFamilies() {
  // The lambdas below copy this array, since they are called after this function has returned.
  // Their index r() % 7 must match its length.
  const int64_t extremes[] = {kMin64, kMin64 + 1, -1, 0, 1, kMax64 - 1, kMax64};
  return {
      {"ties 0 .. 3",
       [](std::mt19937& r, Problem<int64_t>& p) {
         for (int64_t& cost : p.costs) cost = static_cast<int64_t>(r() % 4);
       }},
      {"-1000 .. 1000 maximize",
       [](std::mt19937& r, Problem<int64_t>& p) {
         // The cast comes before the subtraction because the generator's values are unsigned:
         // remainder 0 must give -1000, not a wrapped value.
         for (int64_t& cost : p.costs)
           cost = static_cast<int64_t>(r() % 2001) - 1000;
         p.maximize = true;
       }},
      {"int64 ends",
       [extremes](std::mt19937& r, Problem<int64_t>& p) {
         for (int64_t& cost : p.costs) cost = extremes[r() % 7];
       }},
      {"int64 ends, maximize",
       [extremes](std::mt19937& r, Problem<int64_t>& p) {
         for (int64_t& cost : p.costs) cost = extremes[r() % 7];
         p.maximize = true;
       }},
      {"any int64",
       [](std::mt19937& r, Problem<int64_t>& p) {
         // One draw of r has only 32 bits, so it seeds a 64-bit generator whose values cover both
         // signs.
         std::mt19937_64 wide(r());
         for (int64_t& cost : p.costs) cost = static_cast<int64_t>(wide());
       }},
      {"beyond 2^53",
       [](std::mt19937& r, Problem<int64_t>& p) {
         // Doubles near 2^60 are 256 apart, so the five values 2^60 .. 2^60 + 4 all round to the
         // same double. Only integer arithmetic tells them apart.
         for (int64_t& cost : p.costs) {
           cost = (int64_t{1} << 60) + static_cast<int64_t>(r() % 5);
         }
       }},
      {"absent entries (sparse only)",
       [](std::mt19937& r, Problem<int64_t>& p) {
         for (int64_t& cost : p.costs) cost = static_cast<int64_t>(r() % 100);
         for (char& present : p.present) present = r() % 2;
       }},
      {"absent entries, int64 ends",
       [extremes](std::mt19937& r, Problem<int64_t>& p) {
         for (int64_t& cost : p.costs) cost = extremes[r() % 7];
         for (char& present : p.present) present = r() % 3 != 0;
       }},
  };
}

class BruteForce : public testing::TestWithParam<AssignmentExports> {};

// Returns void because the ASSERT macros leave the function on failure; the first wrong answer
// therefore ends the whole check, including the families still to come.
template <typename Cost>
void CheckAgainstBruteForce(const AssignmentExports& exports,
                            const std::vector<Family<Cost>>& families) {
  for (const Family<Cost>& family : families) {
    // Restarting from a fixed seed makes a family's problems independent of the other families and
    // the same for both routes.
    std::mt19937 random(12345);
    for (int32_t rows = 1; rows <= 5; ++rows) {
      for (int32_t columns = 1; columns <= 5; ++columns) {
        for (int round = 0; round < 12; ++round) {
          Problem<Cost> p{
              rows, columns, std::vector<Cost>(rows * columns), {}, false};
          // Must come before fill: Absent and the integer families loop over the existing flags,
          // and Usable indexes them.
          p.present.assign(p.costs.size(), 1);
          family.fill(random, p);
          // The dense form cannot express a missing pair and would solve a different problem from
          // the oracle's, so it runs only when no pair is absent.
          const bool allPresent = std::find(p.present.begin(), p.present.end(),
                                            0) == p.present.end();
          SCOPED_TRACE(family.name + ": " + p.Describe());
          const auto best = BruteForceTotal(p);
          std::vector<std::pair<std::string, graphopt_test::Answer>> answers;
          if (allPresent) answers.emplace_back("dense", SolveDense(exports, p));
          // Drawn for every problem, whether or not the dense form ran. ToCsr shuffles each row
          // for any seed but 0.
          const uint32_t seed = static_cast<uint32_t>(random());
          answers.emplace_back("sparse",
                               SolveSparse(exports, p, ToCsr(p, seed, false)));
          // Setting the lowest bit keeps the seed from being 0, so this form is sure to be
          // shuffled: 6 becomes 7. The added duplicates never cost less for the direction, so the
          // oracle's best total still holds.
          answers.emplace_back(
              "sparse, shuffled with duplicates",
              SolveSparse(exports, p, ToCsr(p, seed | 1, true)));
          for (const auto& [form, answer] : answers) {
            SCOPED_TRACE(form);
            if (!best) {
              // The buffers were filled with kUntouched, not -1, because -1 is a valid mark for an
              // unassigned node and would hide a write.
              ASSERT_EQ(answer.returned, 0);
              ASSERT_EQ(answer.columnOfRow,
                        std::vector<int32_t>(rows, kUntouched));
              ASSERT_EQ(answer.rowOfColumn,
                        std::vector<int32_t>(columns, kUntouched));
              continue;
            }
            ASSERT_EQ(answer.returned, 1);
            Total<Cost> total{};
            // Fills total as it checks the pairs, so it must precede the comparison. A matching
            // total alone would not show that the buffers agree or that each pair is usable.
            ASSERT_EQ(AnswerFault(p, answer, total), "");
            ASSERT_TRUE(SameTotal(total, *best))
                << "total " << ToString(total) << ", best " << ToString(*best);
          }
        }
      }
    }
  }
}

TEST_P(BruteForce, FloatCosts) {
  CheckAgainstBruteForce(GetParam(), FloatFamilies());
}

TEST_P(BruteForce, IntegerCosts) {
  CheckAgainstBruteForce(GetParam(), IntegerFamilies());
}

// Among equal totals row i keeps column i where it can: a constant square
// matrix is assigned along its diagonal in every form, as SciPy's users
// expect (its test_constant_cost_matrix), and a wide one assigns its first
// columns. The tie-break of the column reduction and of the row reduction
// decides this; any other optimum would pass the brute-force check above.
TEST_P(BruteForce, ConstantMatricesAreAssignedAlongTheDiagonal) {
  const AssignmentExports& exports = GetParam();
  // No shape has more rows than columns, so every row gets a column and the expected answer is i
  // for row i; for 3 x 5 it is 0, 1, 2.
  for (const auto& [rows, columns] : std::vector<std::pair<int32_t, int32_t>>{
           {1, 1}, {2, 2}, {8, 8}, {3, 5}, {20, 20}}) {
    const std::size_t size = static_cast<std::size_t>(rows) * columns;
    const auto floats = graphopt_test::MakeProblem<double>(
        rows, columns, std::vector<double>(size, 2.5));
    const auto integers = graphopt_test::MakeProblem<int64_t>(
        rows, columns, std::vector<int64_t>(size, -7));
    std::vector<int32_t> diagonal(static_cast<std::size_t>(rows));
    for (int32_t i = 0; i < rows; ++i)
      diagonal[static_cast<std::size_t>(i)] = i;
    const std::string shape =
        std::to_string(rows) + " x " + std::to_string(columns);
    // EXPECT lets the remaining forms and shapes report too. A solve that writes nothing also
    // fails here, since its buffer keeps kUntouched.
    EXPECT_EQ(graphopt_test::SolveDense(exports, floats).columnOfRow, diagonal)
        << "dense float " << shape;
    EXPECT_EQ(graphopt_test::SolveDense(exports, integers).columnOfRow,
              diagonal)
        << "dense int64 " << shape;
    // The default seed 0 leaves each row's columns ascending and adds no duplicates, so the sparse
    // form sees the entries in the dense order.
    EXPECT_EQ(graphopt_test::SolveSparse(exports, floats,
                                         graphopt_test::ToCsr(floats))
                  .columnOfRow,
              diagonal)
        << "sparse float " << shape;
    EXPECT_EQ(graphopt_test::SolveSparse(exports, integers,
                                         graphopt_test::ToCsr(integers))
                  .columnOfRow,
              diagonal)
        << "sparse int64 " << shape;
  }
}

// The loaded route's pointers stay valid during the tests because LoadedExports keeps its library
// in a function-local static.
INSTANTIATE_TEST_SUITE_P(
    Routes, BruteForce,
    testing::Values(graphopt_test::LinkedExports(),
                    graphopt_test::LoadedExports()),
    [](const testing::TestParamInfo<AssignmentExports>& route) {
      // The route becomes the suffix of the test name, so it must be unique and made of characters
      // GoogleTest accepts there, such as letters and digits.
      return std::string(route.param.route);
    });

}  // namespace
