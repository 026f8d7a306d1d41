// SPDX-License-Identifier: MIT
// The assignment exports, as a host calls them, against the int32 edge
// export HungarianMinimumWeightPerfectMatching and LEMON's NetworkSimplex
// (the assignment as a min-cost flow) on the same seeded instances, in one
// run. Only the solver is timed: instances, edge lists and LEMON's graph are
// made before. Each peer's optimum must equal graphopt's. The table at the
// end gives every peer's time over graphopt's (above 1: graphopt is faster).
//
//   assignment_bench [--library=LABEL:PATH]... [benchmark flags]
//
// Every --library loads another build of the library at run time (an older
// one, for a before/after comparison in one run) and times its
// MinimumCostAssignment / MinimumCostSparseAssignment as LABEL/<instance>.
//
// Instances: dense n x n with integer costs uniform in 0 .. 1000 (held as
// float64) and with uniform floats in [0, 1); rectangular 500 x 2000 and
// 2000 x 500 of both kinds; sparse n = 1e4 and 1e5 with 8 and 32 entries per
// row, random (a planted permutation, so an assignment exists, plus random
// columns; costs 0 .. 1000) and geometric (rows random points in the unit
// square, each with a column moved from it by about the distance between
// neighbouring points; each row joined to its k nearest columns and to its
// own column, costs the distance in units of 1e-6).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "graphopt.h"

#if defined(GRAPHOPT_BENCH_WITH_LEMON)
#include <lemon/network_simplex.h>
#include <lemon/smart_graph.h>
#endif

namespace {

// Solves each generated assignment problem with several solvers inside one Google Benchmark
// process and cross-checks their optimal totals. The program first reads its own flags, then
// builds all instances, registers one benchmark per solver and instance, and runs them through a
// reporter that collects times. Registered benchmarks hold raw pointers to instances and
// libraries, so both lists must be complete and must not move before registration starts.
// Graphopt's own run stores its total in a global map that later runs compare against, so it is
// registered first for each instance. Names of the form solver/instance tie the timings together
// in the final table.
struct Instance {
  std::string name;
  int32_t rows = 0;
  int32_t columns = 0;
  bool integral = false;      // integer costs: the peers solve it too
  std::vector<double> dense;  // row-major, empty for a sparse instance
  std::vector<int32_t> rowStarts;
  std::vector<int32_t> columnIndices;
  std::vector<double> costs;  // of the sparse entries
  // The kind is read off the data, not a flag, so a dense instance must hold at least one entry.
  bool Sparse() const { return dense.empty(); }
};

// One seed fixes the whole matrix. The same seed serves the integer and the float variant, but
// they draw through different distributions and so are separate problems.
Instance DenseInstance(int32_t rows, int32_t columns, bool integral,
                       uint64_t seed) {
  Instance instance;
  instance.name = std::string("dense/") + (integral ? "ints" : "floats") + "/" +
                  std::to_string(rows) + "x" + std::to_string(columns);
  instance.rows = rows;
  instance.columns = columns;
  instance.integral = integral;
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int32_t> cost(0, 1000);
  std::uniform_real_distribution<double> unit(0, 1);
  // The cast makes the product 64-bit before the multiplication where std::size_t is, instead of
  // multiplying two int32 values.
  instance.dense.resize(static_cast<std::size_t>(rows) * columns);
  for (double& c : instance.dense) {
    c = integral ? static_cast<double>(cost(random)) : unit(random);
  }
  return instance;
}

// Requires perRow <= n: a row needs perRow distinct columns, and the rejection loop below would
// never finish if fewer existed.
Instance RandomSparseInstance(int32_t n, int32_t perRow, uint64_t seed) {
  Instance instance;
  instance.name = "sparse/random/n=" + std::to_string(n) +
                  "/per_row=" + std::to_string(perRow);
  instance.rows = instance.columns = n;
  instance.integral = true;
  std::mt19937_64 random(seed);
  std::vector<int32_t> planted(n);
  std::iota(planted.begin(), planted.end(), 0);
  std::shuffle(planted.begin(), planted.end(), random);
  std::uniform_int_distribution<int32_t> column(0, n - 1);
  std::uniform_int_distribution<int32_t> cost(0, 1000);
  instance.rowStarts.push_back(0);
  std::vector<int32_t> chosen;
  for (int32_t i = 0; i < n; ++i) {
    // The planted column goes in first, so row i can always take planted[i]. As planted is a
    // permutation, these entries together form a complete assignment.
    chosen.assign(1, planted[i]);
    while (static_cast<int32_t>(chosen.size()) < perRow) {
      const int32_t j = column(random);
      // Repeated columns are drawn again, so each row ends with exactly perRow distinct entries. A
      // linear search is enough for rows of 8 or 32.
      if (std::find(chosen.begin(), chosen.end(), j) == chosen.end()) {
        chosen.push_back(j);
      }
    }
    for (const int32_t j : chosen) {
      instance.columnIndices.push_back(j);
      instance.costs.push_back(cost(random));
    }
    // Row i occupies the range rowStarts[i] up to but excluding rowStarts[i + 1], which needs n +
    // 1 starts. With 8 entries per row they are 0, 8, 16 and so on.
    instance.rowStarts.push_back(
        static_cast<int32_t>(instance.columnIndices.size()));
  }
  return instance;
}

// Columns are sorted into grid cells so that each row looks at nearby cells rather than measuring
// its distance to all n columns, which would be 1e10 distances at n = 1e5.
Instance GeometricSparseInstance(int32_t n, int32_t perRow, uint64_t seed) {
  Instance instance;
  instance.name = "sparse/geometric/n=" + std::to_string(n) +
                  "/per_row=" + std::to_string(perRow);
  instance.rows = instance.columns = n;
  instance.integral = true;
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  // every column lies near its own row: the row's point moved by about
  // the distance between neighbouring points
  std::normal_distribution<double> jitter(
      0, 1 / std::sqrt(static_cast<double>(n)));
  std::vector<double> rowX(n), rowY(n), columnX(n), columnY(n);
  for (int32_t k = 0; k < n; ++k) {
    rowX[k] = unit(random);
    rowY[k] = unit(random);
    // Clamping keeps a moved point inside the unit square, which the cell lookup relies on for
    // non-negative indices. At n = 10000 the standard deviation of each coordinate's move is 1 /
    // 100 = 0.01.
    columnX[k] = std::clamp(rowX[k] + jitter(random), 0.0, 1.0);
    columnY[k] = std::clamp(rowY[k] + jitter(random), 0.0, 1.0);
  }
  // a grid of the columns with about perRow of them per cell
  const int32_t side = std::max(
      1, static_cast<int32_t>(std::sqrt(static_cast<double>(n) / perRow)));
  // For n = 10000 and perRow = 8, sqrt(1250) is about 35.4, so side is 35 and the 1225 cells hold
  // about 8.2 columns each.
  std::vector<std::vector<int32_t>> cells(static_cast<std::size_t>(side) *
                                          side);
  // A coordinate of exactly 1.0 would give index side, one past the end, so it is pulled back into
  // the last cell.
  auto cellOf = [side](double value) {
    return std::min(side - 1, static_cast<int32_t>(value * side));
  };
  for (int32_t j = 0; j < n; ++j) {
    cells[static_cast<std::size_t>(cellOf(columnY[j])) * side +
          cellOf(columnX[j])]
        .push_back(j);
  }
  // The planted assignment is the identity here, because column i was placed around row i.
  std::vector<int32_t> planted(n);
  std::iota(planted.begin(), planted.end(), 0);
  // Rounding to whole units keeps the costs integral, so the peers' integer conversions lose
  // nothing. The longest possible distance, the diagonal of the square, is about 1414214 and fits
  // int32.
  auto distance = [&](int32_t i, int32_t j) {
    return static_cast<double>(std::llround(
        1e6 * std::hypot(rowX[i] - columnX[j], rowY[i] - columnY[j])));
  };
  instance.rowStarts.push_back(0);
  std::vector<std::pair<double, int32_t>> near;
  for (int32_t i = 0; i < n; ++i) {
    // grow the ring of cells until it holds enough columns
    const int32_t cx = cellOf(rowX[i]);
    const int32_t cy = cellOf(rowY[i]);
    // Ring 1 is a block of 3 x 3 cells, fewer at the border. Each larger ring gathers its whole
    // block again, hence the clear. Once ring exceeds side the block covers the entire grid, so
    // the search ends even if there are fewer than perRow columns.
    for (int32_t ring = 1;; ++ring) {
      near.clear();
      for (int32_t y = std::max(0, cy - ring);
           y <= std::min(side - 1, cy + ring); ++y) {
        for (int32_t x = std::max(0, cx - ring);
             x <= std::min(side - 1, cx + ring); ++x) {
          for (const int32_t j :
               cells[static_cast<std::size_t>(y) * side + x]) {
            near.emplace_back(distance(i, j), j);
          }
        }
      }
      if (static_cast<int32_t>(near.size()) >= perRow || ring > side) break;
    }
    // Pairs compare by distance and then by column index, so equal distances are still resolved
    // the same way in each run.
    std::partial_sort(near.begin(),
                      near.begin() + std::min<std::size_t>(perRow, near.size()),
                      near.end());
    near.resize(std::min<std::size_t>(perRow, near.size()));
    // Without the row's own column a complete assignment might not exist. Adding it when it is
    // missing gives such a row one entry more than the others, for example 9 instead of 8.
    if (std::none_of(near.begin(), near.end(), [&](const auto& entry) {
          return entry.second == planted[i];
        })) {
      near.emplace_back(distance(i, planted[i]), planted[i]);
    }
    for (const auto& [cost, j] : near) {
      instance.columnIndices.push_back(j);
      instance.costs.push_back(cost);
    }
    instance.rowStarts.push_back(
        static_cast<int32_t>(instance.columnIndices.size()));
  }
  return instance;
}

// All instances are built up front and stay in memory, whatever benchmark filter is given. The two
// 5000 x 5000 matrices alone take 2 * 25e6 * 8 bytes, or 400 MB.
std::vector<Instance> MakeInstances() {
  std::vector<Instance> instances;
  for (const int32_t n : {10, 100, 1000, 2000, 5000}) {
    for (const bool integral : {true, false}) {
      instances.push_back(DenseInstance(n, n, integral, 1000 + n));
    }
  }
  for (const bool integral : {true, false}) {
    instances.push_back(DenseInstance(500, 2000, integral, 7));
    instances.push_back(DenseInstance(2000, 500, integral, 8));
  }
  for (const int32_t n : {10000, 100000}) {
    for (const int32_t perRow : {8, 32}) {
      // The seed mixes in both n and perRow, so each sparse size has its own fixed random stream,
      // for example 11 + 10000 + 8 = 10019.
      instances.push_back(RandomSparseInstance(n, perRow, 11 + n + perRow));
      instances.push_back(GeometricSparseInstance(n, perRow, 13 + n + perRow));
    }
  }
  return instances;
}

// The total of an answer in long double, or NaN for none.
long double Total(const Instance& instance,
                  const std::vector<int32_t>& columnOfRow) {
  long double total = 0;
  for (int32_t i = 0; i < instance.rows; ++i) {
    const int32_t j = columnOfRow[i];
    // A negative column counts as an unassigned row and adds nothing. With 2000 rows and 500
    // columns at least 1500 rows must stay unassigned.
    if (j < 0) continue;
    if (!instance.Sparse()) {
      total +=
          instance.dense[static_cast<std::size_t>(i) * instance.columns + j];
      continue;
    }
    // Should a column be listed twice in a row, the cheaper entry counts. A pair that is no entry
    // at all leaves the total infinite, so a peer's bad answer fails the comparison with a finite
    // graphopt total.
    double best = INFINITY;
    for (int32_t k = instance.rowStarts[i]; k < instance.rowStarts[i + 1];
         ++k) {
      if (instance.columnIndices[k] == j)
        best = std::min(best, instance.costs[k]);
    }
    total += best;
  }
  return total;
}

// graphopt's total of every instance, for the peers to agree with
std::map<std::string, long double> graphoptTotal;

using DenseExport = decltype(&MinimumCostAssignment);
using SparseExport = decltype(&MinimumCostSparseAssignment);

// The defaults point at the exports linked into this program, so a Library given nothing but a
// label measures the current build.
struct Library {
  std::string label;
  DenseExport dense = &MinimumCostAssignment;
  SparseExport sparse = &MinimumCostSparseAssignment;
};

// Splits at the first colon, so the path may contain further colons but the label may not. Any
// failure ends the process, which happens before instances are built or anything is timed.
Library LoadLibrary(const std::string& argument) {
  Library library;
  const std::size_t colon = argument.find(':');
  if (colon == std::string::npos) {
    std::fprintf(stderr, "--library=LABEL:PATH, not %s\n", argument.c_str());
    std::exit(1);
  }
  library.label = argument.substr(0, colon);
  const std::string path = argument.substr(colon + 1);
  // RTLD_NOW resolves the symbols at load time, keeping that work out of the timed calls.
  // RTLD_LOCAL keeps this build's symbols out of the lookup for libraries loaded later. The handle
  // stays open because the function pointers are used until the program ends.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
    std::exit(1);
  }
  // dlsym returns an untyped address, so nothing checks the signature: the loaded build must
  // declare both exports with the same parameters as the current header.
  library.dense =
      reinterpret_cast<DenseExport>(dlsym(handle, "MinimumCostAssignment"));
  library.sparse = reinterpret_cast<SparseExport>(
      dlsym(handle, "MinimumCostSparseAssignment"));
  if (library.dense == nullptr || library.sparse == nullptr) {
    std::fprintf(stderr, "%s has no assignment exports\n", path.c_str());
    std::exit(1);
  }
  return library;
}

// With own set, the total becomes the reference for this instance. Otherwise it is compared at a
// relative tolerance of 1e-9, so a reference of 20000 allows a difference of 2e-5 and a reference
// of 0 allows none. If graphopt was filtered out there is no reference, and the total is reported
// unchecked.
bool CheckTotal(benchmark::State& state, const Instance& instance,
                long double total, bool own) {
  if (own) {
    graphoptTotal[instance.name] = total;
  } else {
    const auto it = graphoptTotal.find(instance.name);
    if (it != graphoptTotal.end() &&
        std::fabs(it->second - total) > 1e-9L * std::fabs(it->second)) {
      state.SkipWithError("the optimum differs from graphopt's");
      return false;
    }
  }
  state.counters["total"] = static_cast<double>(total);
  return true;
}

void SolveWithExport(benchmark::State& state, const Instance* instance,
                     const Library* library) {
  // The output buffers are allocated once outside the loop, so the timing covers the solver call
  // and not their allocation.
  std::vector<int32_t> columnOfRow(instance->rows);
  std::vector<int32_t> rowOfColumn(instance->columns);
  int32_t returned = 0;
  for (auto _ : state) {
    returned = instance->Sparse()
                   ? library->sparse(instance->rows, instance->columns,
                                     instance->rowStarts.data(),
                                     instance->columnIndices.data(),
                                     instance->costs.data(), 0,
                                     columnOfRow.data(), rowOfColumn.data())
                   : library->dense(instance->rows, instance->columns,
                                    instance->dense.data(), 0,
                                    columnOfRow.data(), rowOfColumn.data());
    benchmark::DoNotOptimize(columnOfRow.data());
  }
  // Each iteration solves the same input, so the status and the answer left by the last one are
  // what is checked.
  if (returned != 1) {
    state.SkipWithError("no assignment");
    return;
  }
  // The label decides who sets the reference, so a library loaded for comparison needs a label
  // other than graphopt.
  CheckTotal(state, *instance, Total(*instance, columnOfRow),
             library->label == "graphopt");
}

// The int32 edge export on a square integral instance: every entry an edge.
void SolveWithEdgeExport(benchmark::State& state, const Instance* instance) {
  // The dense or sparse entries are flattened into one edge list before timing starts. The casts
  // to int32 are exact because main registers this benchmark for integral instances only, and it
  // passes a single node count because those instances are also square.
  std::vector<Edge> edges;
  for (int32_t i = 0; i < instance->rows; ++i) {
    if (instance->Sparse()) {
      for (int32_t k = instance->rowStarts[i]; k < instance->rowStarts[i + 1];
           ++k) {
        edges.push_back({i, instance->columnIndices[k],
                         static_cast<int32_t>(instance->costs[k])});
      }
    } else {
      for (int32_t j = 0; j < instance->columns; ++j) {
        edges.push_back(
            {i, j,
             static_cast<int32_t>(instance->dense[static_cast<std::size_t>(i) *
                                                      instance->columns +
                                                  j])});
      }
    }
  }
  std::vector<int32_t> result(instance->rows);
  int32_t returned = 0;
  for (auto _ : state) {
    returned = HungarianMinimumWeightPerfectMatching(
        instance->rows, static_cast<int32_t>(edges.size()), edges.data(),
        result.data());
    benchmark::DoNotOptimize(result.data());
  }
  if (returned != 1) {
    state.SkipWithError("no perfect matching");
    return;
  }
  // The result is indexed by left node, here the row, so it can be totalled like a columnOfRow
  // array.
  CheckTotal(state, *instance, Total(*instance, result), false);
}

#if defined(GRAPHOPT_BENCH_WITH_LEMON)
// The assignment as a min-cost flow: supply 1 at every row, demand 1 at
// every column, one arc of capacity 1 per entry.
void SolveWithLemon(benchmark::State& state, const Instance* instance) {
  using Graph = lemon::SmartDigraph;
  Graph graph;
  const int32_t n = instance->rows;
  // Nodes 0 to n - 1 stand for the rows and n to 2n - 1 for the columns, so column j is node n +
  // j.
  graph.reserveNode(2 * n);
  std::vector<Graph::Node> nodes;
  for (int32_t k = 0; k < 2 * n; ++k) nodes.push_back(graph.addNode());
  // The cost map is attached to the graph before any arc exists. LEMON extends such maps as arcs
  // are added, which lets the lambda below write a cost straight after addArc.
  Graph::ArcMap<int64_t> cost(graph);
  Graph::NodeMap<int64_t> supply(graph);
  for (int32_t i = 0; i < n; ++i) {
    // The supplies sum to zero, so an optimal flow sends one unit out of each row and one into
    // each column.
    supply[nodes[i]] = 1;
    supply[nodes[n + i]] = -1;
  }
  for (int32_t i = 0; i < n; ++i) {
    auto add = [&](int32_t j, double c) {
      cost[graph.addArc(nodes[i], nodes[n + j])] = static_cast<int64_t>(c);
    };
    if (instance->Sparse()) {
      for (int32_t k = instance->rowStarts[i]; k < instance->rowStarts[i + 1];
           ++k) {
        add(instance->columnIndices[k], instance->costs[k]);
      }
    } else {
      for (int32_t j = 0; j < n; ++j) {
        add(j, instance->dense[static_cast<std::size_t>(i) * n + j]);
      }
    }
  }
  int64_t total = 0;
  bool optimal = true;
  for (auto _ : state) {
    // The solver object is made anew in each iteration, so LEMON's copying of the graph into its
    // own arrays is part of its measured time. No upper bounds are set: a row supplies one unit,
    // so none of its arcs can carry more.
    lemon::NetworkSimplex<Graph, int64_t, int64_t> simplex(graph);
    simplex.costMap(cost).supplyMap(supply);
    optimal = simplex.run() == decltype(simplex)::OPTIMAL;
    total = simplex.totalCost<int64_t>();
    benchmark::DoNotOptimize(total);
  }
  if (!optimal) {
    state.SkipWithError("LEMON found no optimal flow");
    return;
  }
  // The flow cost already is the assignment's cost, so no row-to-column answer has to be read
  // back.
  CheckTotal(state, *instance, static_cast<long double>(total), false);
}
#endif

// Collects each run's mean wall time and prints, after the usual output,
// every peer's time over graphopt's per instance.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // A run that failed, for instance on a differing optimum, records no time and so never
      // yields a ratio.
      if (run.error_occurred || run.iterations == 0) continue;
      const std::string name = run.benchmark_name();
      // The part before the first slash is the solver and the rest names the instance:
      // edge_export/dense/ints/10x10/real_time gives edge_export and dense/ints/10x10. A library
      // label must therefore not contain a slash.
      const std::size_t slash = name.find('/');
      const std::string solver = name.substr(0, slash);
      std::string instance = name.substr(slash + 1);
      // UseRealTime appends /real_time to the name. Cutting it off leaves the same instance key
      // for all solvers.
      instance = instance.substr(0, instance.rfind("/real_time"));
      // The adjusted time is already per iteration and in the run's own unit, which is
      // milliseconds for all registrations in main.
      milliseconds_[instance][solver] =
          run.GetAdjustedRealTime() *
          (run.time_unit == benchmark::kMillisecond ? 1 : 1e-3);
      // The maps sort their keys, so these vectors remember first appearance instead, and the
      // table keeps the order in which results arrived.
      if (std::find(solvers_.begin(), solvers_.end(), solver) ==
          solvers_.end()) {
        solvers_.push_back(solver);
      }
      if (std::find(instances_.begin(), instances_.end(), instance) ==
          instances_.end()) {
        instances_.push_back(instance);
      }
    }
  }
  // Prints a Markdown table once all runs are reported. Graphopt has the fixed first column, which
  // is why the solver loops skip it.
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n| instance | graphopt ms |");
    for (const std::string& solver : solvers_) {
      if (solver != "graphopt")
        std::printf(" %s ms | %s / graphopt |", solver.c_str(), solver.c_str());
    }
    std::printf("\n|---|---:|");
    for (const std::string& solver : solvers_) {
      if (solver != "graphopt") std::printf("---:|---:|");
    }
    std::printf("\n");
    for (const std::string& instance : instances_) {
      const auto& times = milliseconds_[instance];
      const auto own = times.find("graphopt");
      // Without graphopt's time there is nothing to divide by, so the instance gets no row.
      if (own == times.end()) continue;
      std::printf("| %s | %.4g |", instance.c_str(), own->second);
      for (const std::string& solver : solvers_) {
        if (solver == "graphopt") continue;
        const auto it = times.find(solver);
        // A solver may not have run on this instance, as with the edge export on float costs. The
        // dashes keep the columns aligned with the header.
        if (it == times.end()) {
          std::printf(" — | — |");
        } else {
          // With 30 ms for the peer and 12 ms for graphopt the ratio column shows 2.50.
          std::printf(" %.4g | %.2f |", it->second, it->second / own->second);
        }
      }
      std::printf("\n");
    }
  }

 private:
  // Keyed by instance first and solver second, in milliseconds.
  std::map<std::string, std::map<std::string, double>> milliseconds_;
  std::vector<std::string> solvers_;
  std::vector<std::string> instances_;
};

}  // namespace

int main(int argc, char** argv) {
  // Benchmarks keep pointers to these elements, so the vector is filled completely by the flag
  // loop before the first registration. Growing it later could move them.
  static std::vector<Library> libraries;
  std::vector<char*> arguments;
  for (int k = 0; k < argc; ++k) {
    constexpr const char* kLibraryFlag = "--library=";
    if (std::strncmp(argv[k], kLibraryFlag, std::strlen(kLibraryFlag)) == 0) {
      libraries.push_back(LoadLibrary(argv[k] + std::strlen(kLibraryFlag)));
    } else {
      // Everything else, including the program name at index 0, is passed on to the benchmark
      // library. The --library flags are held back because it would report them as unrecognized.
      arguments.push_back(argv[k]);
    }
  }
  int count = static_cast<int>(arguments.size());
  // Initialize removes the flags it understands and lowers count, so what remains afterwards is
  // unknown and ends the program before the costly instance generation.
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
#if !defined(GRAPHOPT_BENCH_WITH_LEMON)
  std::fprintf(
      stderr,
      "LEMON is not installed (Debian liblemon-dev): it is not measured\n");
#endif
  static const std::vector<Instance> instances = MakeInstances();
  static const Library own{"graphopt"};
  for (const Instance& instance : instances) {
    // Benchmarks run in registration order by default, so graphopt's total is stored before the
    // peers below are checked against it. UseRealTime makes wall time, not CPU time, decide the
    // number of iterations.
    benchmark::RegisterBenchmark(("graphopt/" + instance.name).c_str(),
                                 SolveWithExport, &instance, &own)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const Library& library : libraries) {
      benchmark::RegisterBenchmark(
          (library.label + "/" + instance.name).c_str(), SolveWithExport,
          &instance, &library)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    const bool square = instance.rows == instance.columns;
    // The edge export takes int32 costs and one node count for both sides, which rules out float
    // and rectangular instances.
    if (instance.integral && square) {
      benchmark::RegisterBenchmark(("edge_export/" + instance.name).c_str(),
                                   SolveWithEdgeExport, &instance)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
#if defined(GRAPHOPT_BENCH_WITH_LEMON)
    // the dense min-cost flows above n = 1000 take minutes
    if (instance.integral && square &&
        (instance.Sparse() || instance.rows <= 1000)) {
      benchmark::RegisterBenchmark(("lemon/" + instance.name).c_str(),
                                   SolveWithLemon, &instance)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
#endif
  }
  RatioReporter reporter;
  // Passing the reporter replaces the default console output, which RatioReporter still produces
  // through its base class.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
