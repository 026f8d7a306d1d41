// SPDX-License-Identifier: MIT
// The commands of the graphopt tool. Each command lives in its own file, in
// three steps (read the problem, solve it through include/graphopt.h, print
// the result), and is listed once in the table of tools/graphopt.cpp.
#ifndef GRAPHOPT_TOOLS_COMMAND_H
#define GRAPHOPT_TOOLS_COMMAND_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output.h"

namespace graphopt_cli {

// The exit codes, one table for every command (its help lists the ones it
// uses).
inline constexpr int kExitSuccess = 0;      // solved, result printed
inline constexpr int kExitNoSolution = 1;   // well-formed input, no solution
inline constexpr int kExitInputError = 2;   // malformed input or bad usage
inline constexpr int kExitOutOfMemory = 3;  // memory ran out
inline constexpr int kExitWriteError = 4;   // standard output failed
// path --heuristic-only: the heuristic's links form several cycles
inline constexpr int kExitSeveralCycles = 5;

// How a command writes its result on standard output.
enum class OutputFormat {
  kText,  // lines for people, as the command's help describes them
  kJson,  // one JSON object
  kCsv,   // a header line and one line per record
};

// The times of a command's three phases, for --timing: each call of
// EndPhase closes the current phase (read, then solve); write is the rest.
class PhaseClock {
 public:
  using Clock = std::chrono::steady_clock;
  PhaseClock() : start_(Clock::now()) {}
  void EndPhase() {
    if (ends_.size() < 2) ends_.push_back(Clock::now());
  }
  // "read 1.234 ms, solve 0.567 ms, write 0.089 ms", up to now
  std::string Report() const;

 private:
  Clock::time_point start_;
  std::vector<Clock::time_point> ends_;
};

// Whether an option takes a value, which may follow as `--name value` or be
// joined as `--name=value`.
enum class OptionValue {
  kNone,      // a flag: --maximize
  kRequired,  // --effort 12, --effort=12
  // --improve, --improve=12, or --improve 12 when the next argument is a
  // number and is not the FILE (another argument follows, or FILE was given)
  kOptional,
};

struct Option {
  std::string_view name;  // "--effort"
  OptionValue value = OptionValue::kNone;
};

// A command's arguments, once the tool's one option parser has read them.
struct Invocation {
  std::string_view file;  // the problem file; "-" is standard input
  OutputFormat format = OutputFormat::kText;
  bool timing = false;
  // the command's own options in the order given, each with its value
  std::vector<std::pair<std::string_view, std::optional<std::string_view>>>
      options;
  PhaseClock* clock = nullptr;  // never null while a command runs

  bool Has(std::string_view name) const {
    for (const auto& given : options) {
      if (given.first == name) return true;
    }
    return false;
  }
};

struct Command {
  std::string_view name;     // as typed after `graphopt`
  std::string_view summary;  // one line for `graphopt --help`
  std::string_view help;     // the whole text of `graphopt NAME --help`
  // The command's own options besides --format and --timing, which every
  // command takes.
  std::span<const Option> options;
  // Runs the command and returns the exit code. Malformed input is thrown as
  // InputError (tools/problem_reader.h), bad usage as UsageError, memory
  // running out as std::bad_alloc; the tool prints them and exits.
  int (*run)(const Invocation& invocation, Output& out);
};

extern const Command kPerfectMatchingCommand;
extern const Command kPotentialSuccessorsCommand;
extern const Command kHamiltonianPathCommand;
extern const Command kSequenceCommand;

// Reads the arguments after the command's name; throws UsageError for
// anything the command does not take.
Invocation ParseArguments(const Command& command,
                          std::span<const std::string_view> arguments);

// The EFFORT given to `option` (--effort, --improve): an integer in
// [0, 2147483647]. Throws UsageError naming the option otherwise.
int32_t EffortValue(std::string_view option, std::string_view value);

// Says that the input has no result, in the invocation's format: the
// message as a line of text, or {"status": STATUS, "message": ...} on `out`;
// for CSV, whose readers expect records, on standard error. Returns `code`.
int WriteNoSolution(const Invocation& invocation, Output& out,
                    std::string_view message, int code = kExitNoSolution,
                    std::string_view status = "no_solution");

}  // namespace graphopt_cli

#endif  // GRAPHOPT_TOOLS_COMMAND_H
