// SPDX-License-Identifier: MIT
// ImproveHamiltonianPath as a host calls it, through the export of a library
// loaded by name, on instances of our own making (fixed seeds) and on the
// TSPLIB files of data/:
//   sparse/n=N/degree=D           a planted Hamiltonian cycle plus D - 1
//                                 further random arcs out of every node;
//   precedences/n=N/extra=E/pairs=P
//                                 a planted path ending at node n - 1 (its
//                                 closing link included) plus E further
//                                 random arcs out of every node, and P
//                                 precedence pairs that the planted path
//                                 keeps;
//   dense/CLASS/n=N               complete graphs of the classes of
//                                 dense_classes.h;
//   effort/INSTANCE/effort=K      a few instances at efforts 0 .. 1000;
//   huge/ftv33/effort=2147483647  the largest effort;
//   memory/uniform/n=10000        the peak memory of the whole process
//                                 making the call, the caller's edges
//                                 included ("peak_mb").
// The last two run the call in a child process, which is stopped after
// --child_timeout seconds (default 300; "returned" says whether it ended in
// time).
// Every call passes no start (every successor -1), the edges and the
// precedences and nothing else, at GRAPHOPT_DEFAULT_EFFORT unless the name
// says otherwise. The counters: "found" (1 when the call returned a path that
// is one cycle of edges keeping every precedence), "cost", "cost/bound"
// (over the least cost of an assignment of a successor to every node on the
// same edges, HungarianMinimumWeightPerfectMatching of the same library, a
// lower bound on every path), "ms" (mean time of one call) and, on dense
// graphs, "assignment_ms" and "x_assignment" (ms over the assignment's time).
// ATSP instances also show "cost/optimum".
//
//   improve_path_families_bench [--library=LABEL:FILE]... [--data_dir=DIR]
//                               [--child_timeout=SECONDS] [benchmark flags]
//
// Each --library adds a build to time, its benchmarks named LABEL/...; the
// builds run one after the other on every instance, so a before/after pair
// shares the run. Without one, the library of this tree is timed as
// "graphopt". Without --benchmark_filter only the quick set runs (a few
// seconds); --benchmark_filter=. runs everything, and bench/README.md names
// the filters of the large families.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <csignal>
#include <thread>
#endif

#include "dense_classes.h"
#include "graphopt.h"
#include "path_check.h"
#include "path_library.h"
#include "planted_cycle.h"
#include "tsplib_matrix.h"

namespace {

using Library = graphopt_bench::PathLibrary;

std::vector<Library>& Libraries() {
  static std::vector<Library> libraries;
  return libraries;
}

std::filesystem::path& DataFolder() {
  static std::filesystem::path folder =
      std::filesystem::path(GRAPHOPT_SOURCE_DIR) / "data";
  return folder;
}

double& ChildTimeoutSeconds() {
  static double seconds = 300;
  return seconds;
}

// A problem as the benchmark passes it.
struct Problem {
  int32_t n = 0;
  std::vector<Edge> edges;
  std::vector<int32_t> precedences;  // pairs (before, after)
  int64_t optimum = 0;               // ATSP: the published optimum, else 0
};

// How to make a problem, and how to call the export on it.
struct Case {
  std::string name;  // without the library's label
  std::function<Problem()> make;
  int32_t effort = GRAPHOPT_DEFAULT_EFFORT;
  bool timeAssignment = false;  // dense: the assignment's time as a ratio
  bool inChild = false;         // run in a child process with a timeout
};

// The last problem made, so that the builds of one instance share it.
struct Cached {
  std::string name;
  Problem problem;
  std::map<std::string, std::pair<int64_t, double>> bound;  // label ->
                                                            // (cost, ms)
};

Cached& Cache() {
  static Cached cached;
  return cached;
}

Cached& Get(const Case& benchCase) {
  Cached& cached = Cache();
  if (cached.name != benchCase.name) {
    cached = Cached();
    cached.problem = benchCase.make();
    cached.name = benchCase.name;
  }
  return cached;
}

double Milliseconds(std::chrono::steady_clock::time_point begin,
                    std::chrono::steady_clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - begin).count();
}

// The cost of the n links of `successors` and whether they form a valid
// path of the problem (bench/support/path_check.h).
bool Evaluate(const Problem& problem, const std::vector<int32_t>& successors,
              int64_t& cost) {
  return graphopt_bench::CheckPath(problem.n, problem.edges,
                                   problem.precedences, successors, cost);
}

// The least-cost assignment of a successor to every node on the problem's
// edges, with the library's matching export, and the time of that call;
// cost 0 when there is none.
std::pair<int64_t, double> Bound(Cached& cached, const Library& library) {
  const auto found = cached.bound.find(library.label);
  if (found != cached.bound.end()) return found->second;
  const Problem& problem = cached.problem;
  std::vector<int32_t> matched(problem.n);
  const auto begin = std::chrono::steady_clock::now();
  const int32_t returned =
      library.match(problem.n, static_cast<int32_t>(problem.edges.size()),
                    problem.edges.data(), matched.data());
  const double ms = Milliseconds(begin, std::chrono::steady_clock::now());
  int64_t cost = 0;
  if (returned == 1) {
    std::vector<int64_t> link(problem.n, INT64_MAX);
    for (const Edge& e : problem.edges) {
      if (e.leftNode != e.rightNode && matched[e.leftNode] == e.rightNode) {
        link[e.leftNode] = std::min<int64_t>(link[e.leftNode], e.cost);
      }
    }
    for (const int64_t c : link) cost += c;
  }
  cached.bound[library.label] = {cost, ms};
  return {cost, ms};
}

int32_t Call(const Library& library, const Problem& problem, int32_t effort,
             std::vector<int32_t>& successors) {
  successors.assign(problem.n, -1);
  return library.improve(problem.n, static_cast<int32_t>(problem.edges.size()),
                         problem.edges.data(),
                         static_cast<int32_t>(problem.precedences.size() / 2),
                         problem.precedences.data(), effort, successors.data());
}

#if !defined(_WIN32)
// The call in a child process, stopped after the timeout: whether it
// returned in time, the cost of its path (-1 when it found none) and the
// child's peak resident memory in MiB (which starts with what it shares with
// this process: the problem, above all, but not the heap this process has
// freed).
bool CallInChild(const Library& library, const Problem& problem, int32_t effort,
                 double& ms, int64_t& cost, double& peakMb) {
  int channel[2];
  if (pipe(channel) != 0) return false;
#if defined(__GLIBC__)
  // the heap this process freed (the bound's assignment, above all) goes
  // back to the system first: else the child starts with it resident and
  // its peak counts it
  malloc_trim(0);
#endif
  const auto begin = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::vector<int32_t> successors;
    int64_t found = -1;
    if (Call(library, problem, effort, successors) == 1 &&
        !Evaluate(problem, successors, found)) {
      found = -1;
    }
    const ssize_t written = write(channel[1], &found, sizeof found);
    _exit(written == static_cast<ssize_t>(sizeof found) ? 0 : 1);
  }
  close(channel[1]);
  bool returned = false;
  while (child > 0) {
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, WNOHANG, &usage) == child) {
      returned = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      peakMb = static_cast<double>(usage.ru_maxrss) / 1024;
      break;
    }
    ms = Milliseconds(begin, std::chrono::steady_clock::now());
    if (ms > 1000 * ChildTimeoutSeconds()) {
      kill(child, SIGKILL);
      wait4(child, &status, 0, &usage);
      peakMb = static_cast<double>(usage.ru_maxrss) / 1024;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ms = Milliseconds(begin, std::chrono::steady_clock::now());
  cost = -1;
  if (returned && read(channel[0], &cost, sizeof cost) != sizeof cost) {
    cost = -1;
  }
  close(channel[0]);
  return returned;
}
#endif

void Run(benchmark::State& state, const Case* benchCase,
         const Library* library) {
  Cached& cached = Get(*benchCase);
  const Problem& problem = cached.problem;
  const auto [bound, assignmentMs] = Bound(cached, *library);
  std::vector<int32_t> successors;
  int32_t returned = 0;
  double totalMs = 0;
  int64_t calls = 0;
  bool found = false;
  int64_t cost = 0;
  if (benchCase->inChild) {
#if !defined(_WIN32)
    for (auto _ : state) {
      double ms = 0;
      double peakMb = 0;
      const bool inTime =
          CallInChild(*library, problem, benchCase->effort, ms, cost, peakMb);
      totalMs += ms;
      ++calls;
      state.counters["returned"] = inTime ? 1 : 0;
      state.counters["peak_mb"] = peakMb;
      found = inTime && cost >= 0;
    }
#else
    state.SkipWithError("the call in a child process needs POSIX");
    return;
#endif
  } else {
    for (auto _ : state) {
      const auto begin = std::chrono::steady_clock::now();
      returned = Call(*library, problem, benchCase->effort, successors);
      const double ms = Milliseconds(begin, std::chrono::steady_clock::now());
      benchmark::DoNotOptimize(successors.data());
      totalMs += ms;
      ++calls;
    }
    found = returned == 1 && Evaluate(problem, successors, cost);
  }
  const double ms = calls > 0 ? totalMs / static_cast<double>(calls) : 0;
  state.counters["n"] = problem.n;
  state.counters["found"] = found ? 1 : 0;
  state.counters["ms"] = ms;
  if (found) {
    state.counters["cost"] = static_cast<double>(cost);
    if (bound > 0) {
      state.counters["cost/bound"] =
          static_cast<double>(cost) / static_cast<double>(bound);
    }
    if (problem.optimum > 0) {
      state.counters["cost/optimum"] =
          static_cast<double>(cost) / static_cast<double>(problem.optimum);
    }
  }
  if (benchCase->timeAssignment && assignmentMs > 0) {
    state.counters["assignment_ms"] = assignmentMs;
    state.counters["x_assignment"] = ms / assignmentMs;
  }
}

// ---- the instances ----

Problem Sparse(int32_t n, int32_t degree) {
  Problem problem;
  problem.n = n;
  problem.edges = graphopt_bench::PlantedCycleEdges(
      n, degree, 1000003ULL * static_cast<uint64_t>(n) + degree);
  return problem;
}

Problem Precedences(int32_t n, int32_t extra, int32_t pairs) {
  const uint64_t seed = 7000003ULL * static_cast<uint64_t>(n) + extra;
  graphopt_bench::PlantedPath planted =
      graphopt_bench::PlantedPathEdges(n, extra, seed);
  Problem problem;
  problem.n = n;
  problem.edges = std::move(planted.edges);
  problem.precedences =
      graphopt_bench::PrecedencesAlong(planted.order, pairs, seed + pairs);
  return problem;
}

Problem Dense(graphopt_bench::DenseClass dense, int32_t n) {
  Problem problem;
  problem.n = n;
  problem.edges = graphopt_bench::DenseEdges(
      dense, n,
      9000011ULL * static_cast<uint64_t>(n) + static_cast<int>(dense));
  return problem;
}

int64_t AtspOptimum(const std::string& name) {
  std::ifstream file(DataFolder() / "atsp" / "optima.tsv");
  for (std::string line; std::getline(file, line);) {
    std::istringstream fields(line);
    std::vector<std::string> columns;
    for (std::string field; std::getline(fields, field, '\t');) {
      columns.push_back(field);
    }
    if (columns.size() >= 3 && columns[0] == name) {
      try {
        return std::stoll(columns[2]);
      } catch (...) {
        return 0;
      }
    }
  }
  return 0;
}

Problem Atsp(const std::string& name) {
  Problem problem;
  graphopt_bench::TsplibMatrix matrix;
  if (!graphopt_bench::ReadTsplibMatrix(
          DataFolder() / "atsp" / (name + ".atsp"), matrix)) {
    std::fprintf(stderr, "improve_path_families_bench: cannot read %s\n",
                 (DataFolder() / "atsp" / (name + ".atsp")).string().c_str());
    return problem;
  }
  problem.n = matrix.n;
  problem.edges = graphopt_bench::MatrixEdges(matrix);
  problem.optimum = AtspOptimum(name);
  return problem;
}

struct Registry {
  std::vector<Case> cases;
  std::vector<std::string> quick;  // names of the default set

  void Add(Case benchCase, bool inQuickSet) {
    if (inQuickSet) quick.push_back(benchCase.name);
    cases.push_back(std::move(benchCase));
  }
};

Registry Families() {
  Registry registry;
  for (const int32_t n : {1000, 10000, 100000}) {
    for (const int32_t degree : {8, 32}) {
      registry.Add({"sparse/n=" + std::to_string(n) +
                        "/degree=" + std::to_string(degree),
                    [=] { return Sparse(n, degree); }},
                   n == 1000);
    }
  }
  for (const int32_t n : {1000, 10000}) {
    for (const int32_t extra : {2, 4, 8, 32}) {
      for (const int32_t pairs : {1, 10, 100, 1000}) {
        registry.Add({"precedences/n=" + std::to_string(n) +
                          "/extra=" + std::to_string(extra) +
                          "/pairs=" + std::to_string(pairs),
                      [=] { return Precedences(n, extra, pairs); }},
                     n == 1000 && (extra == 2 || extra == 8) &&
                         (pairs == 1 || pairs == 100));
      }
    }
  }
  for (const int32_t n : {500, 1000, 2000, 5000}) {
    for (const graphopt_bench::DenseClass dense :
         graphopt_bench::kDenseClasses) {
      Case benchCase{"dense/" + graphopt_bench::DenseClassName(dense) +
                    "/n=" + std::to_string(n),
                [=] { return Dense(dense, n); }};
      benchCase.timeAssignment = true;
      registry.Add(std::move(benchCase), n == 500);
    }
  }
  const std::pair<std::string, std::function<Problem()>> curves[] = {
      {"atsp_ftv170", [] { return Atsp("ftv170"); }},
      {"sparse_n=10000_degree=8", [] { return Sparse(10000, 8); }},
      {"uniform_n=1000",
       [] { return Dense(graphopt_bench::DenseClass::kUniform, 1000); }},
      {"uniform_n=5000",
       [] { return Dense(graphopt_bench::DenseClass::kUniform, 5000); }},
  };
  for (const auto& [instance, make] : curves) {
    for (const int32_t effort : {0, 1, 12, 50, 200, 1000}) {
      Case benchCase{"effort/" + instance + "/effort=" + std::to_string(effort),
                make, effort};
      registry.Add(std::move(benchCase),
                   instance == "atsp_ftv170" && effort <= 50);
    }
  }
  // the effort on sparse graphs of other sizes and degrees
  for (const int32_t n : {3000, 30000}) {
    for (const int32_t degree : {4, 8, 16}) {
      const std::string instance = "sparse_n=" + std::to_string(n) +
                                   "_degree=" + std::to_string(degree);
      for (const int32_t effort : {0, 12, 50, 200}) {
        registry.Add({"effort/" + instance + "/effort=" + std::to_string(effort),
                      [=] { return Sparse(n, degree); }, effort},
                     false);
      }
    }
  }
  // and on n = 2 * 10^4 graphs of lower and higher degree, of their own seeds
  for (const int32_t degree : {6, 12}) {
    const std::string instance =
        "sparse_n=20000_degree=" + std::to_string(degree);
    for (const int32_t effort : {0, 12, 50, 200}) {
      registry.Add({"effort/" + instance + "/effort=" + std::to_string(effort),
                    [=] { return Sparse(20000, degree); }, effort},
                   false);
    }
  }
  Case huge{"huge/ftv33/effort=" + std::to_string(INT32_MAX),
            [] { return Atsp("ftv33"); }, INT32_MAX};
  huge.inChild = true;
  registry.Add(std::move(huge), false);
  Case memory{"memory/uniform/n=10000", [] {
                return Dense(graphopt_bench::DenseClass::kUniform, 10000);
              }};
  memory.inChild = true;
  registry.Add(std::move(memory), false);
  return registry;
}

bool AddLibrary(const std::string& label, const std::string& path) {
  Library library;
  std::string error;
  if (!graphopt_bench::LoadPathLibrary(label, path, library, error)) {
    std::fprintf(stderr, "improve_path_families_bench: %s\n", error.c_str());
    return false;
  }
  Libraries().push_back(std::move(library));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> remaining;
  bool filtered = false;
  for (int k = 0; k < argc; ++k) {
    const std::string argument = argv[k];
    const auto value = [&](const char* flag) -> const char* {
      const std::size_t length = std::strlen(flag);
      return argument.compare(0, length, flag) == 0 ? argv[k] + length
                                                    : nullptr;
    };
    if (const char* library = value("--library=")) {
      const std::string text = library;
      const std::size_t colon = text.find(':');
      if (colon == std::string::npos ||
          !AddLibrary(text.substr(0, colon), text.substr(colon + 1))) {
        std::fprintf(stderr,
                     "improve_path_families_bench: --library=%s: "
                     "expected LABEL:FILE of a loadable library\n",
                     library);
        return 2;
      }
    } else if (const char* folder = value("--data_dir=")) {
      DataFolder() = folder;
    } else if (const char* seconds = value("--child_timeout=")) {
      ChildTimeoutSeconds() = std::atof(seconds);
    } else {
      if (value("--benchmark_filter=") != nullptr) filtered = true;
      remaining.push_back(argv[k]);
    }
  }
  if (Libraries().empty() && !AddLibrary("graphopt", GRAPHOPT_LIBRARY_PATH)) {
    return 2;
  }
  static const Registry registry = Families();
  std::string quickFilter;
  if (!filtered) {
    quickFilter = "--benchmark_filter=/(";
    for (std::size_t k = 0; k < registry.quick.size(); ++k) {
      quickFilter += (k ? "|" : "") + registry.quick[k];
    }
    quickFilter += ")/";
    remaining.insert(remaining.begin() + 1, quickFilter.data());
  }
  int remainingCount = static_cast<int>(remaining.size());
  benchmark::Initialize(&remainingCount, remaining.data());
  for (const Case& benchCase : registry.cases) {
    for (const Library& library : Libraries()) {
      auto* registered = benchmark::RegisterBenchmark(
          (library.label + "/" + benchCase.name).c_str(), Run, &benchCase,
          &library);
      // one call each: --benchmark_repetitions=K repeats it
      registered->Unit(benchmark::kMillisecond)->Iterations(1);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
