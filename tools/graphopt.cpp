// SPDX-License-Identifier: MIT
// graphopt: the command-line tool. Runs one command of the table below on
// problem files; each command lives in its own file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "json_writer.h"
#include "output.h"
#include "problem_reader.h"

namespace graphopt_cli {

std::string PhaseClock::Report() const {
  static constexpr const char* kPhases[] = {"read", "solve", "write"};
  std::string text;
  Clock::time_point begin = start_;
  for (std::size_t phase = 0; phase < 3; ++phase) {
    const Clock::time_point end =
        phase < ends_.size() ? ends_[phase] : Clock::now();
    const double milliseconds =
        std::chrono::duration<double, std::milli>(end - begin).count();
    char number[32];
    std::snprintf(number, sizeof number, "%.3f", milliseconds);
    if (phase > 0) text += ", ";
    text += kPhases[phase];
    text += ' ';
    text += number;
    text += " ms";
    begin = end;
  }
  return text;
}

int WriteNoSolution(const Invocation& invocation, Output& out,
                    std::string_view message, int code,
                    std::string_view status) {
  switch (invocation.format) {
    case OutputFormat::kText:
      out << message << '\n';
      break;
    case OutputFormat::kJson: {
      JsonWriter json(out);
      json.BeginObject();
      json.Key("status");
      json.String(status);
      json.Key("message");
      json.String(message);
      json.EndObject();
      break;
    }
    case OutputFormat::kCsv:
      std::cerr << message << "\n";
      break;
  }
  return code;
}

namespace {

// Every command of the tool, in the order `graphopt --help` lists them.
const Command* const kCommands[] = {
    &kPerfectMatchingCommand,
    &kPotentialSuccessorsCommand,
    &kHamiltonianPathCommand,
    &kSequenceCommand,
};

bool IsHelp(std::string_view argument) {
  return argument == "--help" || argument == "-h";
}

std::string UsageText() {
  std::string text =
      "usage: graphopt COMMAND [ARGUMENTS]\n"
      "       graphopt COMMAND --help\n"
      "\n"
      "Combinatorial optimisation on weighted graphs.\n"
      "\n"
      "Commands:\n";
  for (const Command* command : kCommands) {
    text += "  ";
    text += command->name;
    text.append(12 - std::min<std::size_t>(command->name.size(), 11), ' ');
    text += command->summary;
    text += '\n';
  }
  text +=
      "\n"
      "Options:\n"
      "  -h, --help  show this help, or a command's help after its name\n"
      "  --version   show the version\n"
      "\n"
      "Every command takes:\n"
      "  --format text|json|csv  how the result is written (default text)\n"
      "  --timing    print the read, solve and write times on standard "
      "error\n"
      "An option with a value takes it as '--name value' or '--name=value'.\n"
      "\n"
      "Exit codes: 0 solved; 1 no solution exists; 2 malformed input or "
      "bad usage;\n"
      "3 out of memory; 4 standard output could not be written (a message "
      "on\n"
      "standard error); 5 (path --heuristic-only) the heuristic's links form\n"
      "several cycles.\n";
  return text;
}

const Command* FindCommand(std::string_view name) {
  for (const Command* command : kCommands) {
    if (command->name == name) return command;
  }
  return nullptr;
}

// Runs a command, or the tool's own --help and --version, writing on `out`;
// returns the exit code. `name` becomes the prefix of messages; `timing` is
// set when the command's phases are to be reported, as `clock` timed them.
int Dispatch(std::span<const std::string_view> arguments, Output& out,
             std::string& name, PhaseClock& clock, bool& timing) {
  if (arguments.empty()) {
    std::cerr << UsageText();
    return kExitInputError;
  }
  const std::string_view first = arguments[0];
  if (IsHelp(first)) {
    out << UsageText();
    return kExitSuccess;
  }
  if (first == "--version") {
    out << "graphopt " << GRAPHOPT_VERSION << "\n";
    return kExitSuccess;
  }
  const Command* command = FindCommand(first);
  if (command == nullptr && first.size() > 1 && first.front() == '-') {
    std::cerr << "graphopt: unknown option " << Shown(first)
              << " (see graphopt --help)\n";
    return kExitInputError;
  }
  if (command == nullptr) {
    std::cerr << "graphopt: unknown command '" << Shown(first)
              << "' (see graphopt --help)\n";
    return kExitInputError;
  }
  name += ' ';
  name += command->name;
  const std::span<const std::string_view> rest = arguments.subspan(1);
  for (const std::string_view argument : rest) {
    if (IsHelp(argument)) {
      out << command->help;
      return kExitSuccess;
    }
  }
  try {
    Invocation invocation = ParseArguments(*command, rest);
    clock = PhaseClock();
    invocation.clock = &clock;
    const int code = command->run(invocation, out);
    timing = invocation.timing;  // a command that failed reports no times
    return code;
  } catch (const InputError& error) {
    std::cerr << error.what() << "\n";
  } catch (const UsageError& error) {
    std::cerr << name << ": " << error.what() << " (see " << name
              << " --help)\n";
  } catch (const std::bad_alloc&) {
    std::cerr << name << ": out of memory\n";
    return kExitOutOfMemory;
  } catch (const std::length_error&) {
    // a vector asked for more elements than it can ever hold
    std::cerr << name << ": out of memory\n";
    return kExitOutOfMemory;
  }
  return kExitInputError;
}

// The whole tool: the command's exit code, unless standard output failed.
int Run(std::span<const std::string_view> arguments) {
  Output out(stdout);
  std::string name = "graphopt";
  PhaseClock clock;
  bool timing = false;
  int code = kExitSuccess;
  try {
    code = Dispatch(arguments, out, name, clock, timing);
  } catch (const std::bad_alloc&) {
    // the usage text or a message did not fit in memory
    std::cerr << name << ": out of memory\n";
    code = kExitOutOfMemory;
  }
  // the write phase ends once the output is flushed
  const int error = out.Close();
  if (timing) std::cerr << name << ": " << clock.Report() << "\n";
  if (error != 0) {
    std::cerr << name << ": write error: " << std::strerror(error) << "\n";
    return kExitWriteError;
  }
  return code;
}

}  // namespace
}  // namespace graphopt_cli

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return graphopt_cli::Run(arguments);
}
