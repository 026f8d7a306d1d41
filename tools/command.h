// The commands of the graphopt tool. Each command lives in its own file and
// is listed once in the table of tools/graphopt.cpp.
#ifndef GRAPHOPT_TOOLS_COMMAND_H
#define GRAPHOPT_TOOLS_COMMAND_H

#include <iosfwd>
#include <span>
#include <string_view>

namespace graphopt_cli {

// Exit codes shared by every command.
inline constexpr int kExitSuccess = 0;     // solved, result printed
inline constexpr int kExitNoSolution = 1;  // well-formed input, no solution
inline constexpr int kExitInputError = 2;  // malformed input or bad usage

struct Command {
  std::string_view name;     // as typed after `graphopt`
  std::string_view summary;  // one line for `graphopt --help`
  std::string_view help;     // the whole text of `graphopt NAME --help`
  // Runs the command on the arguments that follow its name and returns the
  // exit code. Malformed input and bad usage are thrown as InputError or
  // UsageError (tools/problem_reader.h); the tool prints them and exits 2.
  int (*run)(std::span<const std::string_view> arguments, std::ostream& out);
};

extern const Command kMatchCommand;
extern const Command kSuccessorsCommand;
extern const Command kPathCommand;

}  // namespace graphopt_cli

#endif  // GRAPHOPT_TOOLS_COMMAND_H
