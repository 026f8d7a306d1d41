// SPDX-License-Identifier: MIT
// The commands of the graphopt tool. Each command lives in its own file and
// is listed once in the table of tools/graphopt.cpp.
#ifndef GRAPHOPT_TOOLS_COMMAND_H
#define GRAPHOPT_TOOLS_COMMAND_H

#include <chrono>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace graphopt_cli {

// Exit codes shared by every command.
inline constexpr int kExitSuccess = 0;      // solved, result printed
inline constexpr int kExitNoSolution = 1;   // well-formed input, no solution
inline constexpr int kExitInputError = 2;   // malformed input or bad usage
inline constexpr int kExitOutOfMemory = 3;  // memory ran out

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

// A command's arguments, once the tool has read the options every command
// shares.
struct Invocation {
  std::string_view file;  // the problem file; "-" is standard input
  OutputFormat format = OutputFormat::kText;
  // the command's own flags that were given, e.g. "--maximize"
  std::vector<std::string_view> flags;
  PhaseClock* clock = nullptr;  // never null while a command runs

  bool Has(std::string_view flag) const {
    for (const std::string_view given : flags) {
      if (given == flag) return true;
    }
    return false;
  }
};

struct Command {
  std::string_view name;     // as typed after `graphopt`
  std::string_view summary;  // one line for `graphopt --help`
  std::string_view help;     // the whole text of `graphopt NAME --help`
  // The command's own flags besides --format and --timing, which every
  // command takes. A flag that ends in '=' takes a value: "--effort=" allows
  // "--effort=12".
  std::span<const std::string_view> flags;
  // Runs the command and returns the exit code. Malformed input is thrown as
  // InputError (tools/problem_reader.h); the tool prints it and exits 2.
  int (*run)(const Invocation& invocation, std::ostream& out);
};

extern const Command kPerfectMatchingCommand;
extern const Command kPotentialSuccessorsCommand;
extern const Command kHamiltonianPathCommand;
extern const Command kSequenceCommand;

// Writes `text` as a JSON string, quotes included.
void WriteJsonString(std::ostream& out, std::string_view text);

// Says that the input has no solution, in the invocation's format: the
// message as a line of text, or {"status": "no_solution", "message": ...}
// on `out`; for CSV, whose readers expect records, on standard error.
// Returns kExitNoSolution.
int WriteNoSolution(const Invocation& invocation, std::ostream& out,
                    std::string_view message);

}  // namespace graphopt_cli

#endif  // GRAPHOPT_TOOLS_COMMAND_H
