// SPDX-License-Identifier: MIT
// graphopt: the command-line tool. Runs one command of the table below on
// problem files; each command lives in its own file.
#include <cstdio>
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

void WriteJsonString(std::ostream& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out << '"';
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else if (byte < 0x20) {
      out << "\\u00" << kHex[byte >> 4] << kHex[byte & 0x0Fu];
    } else {
      out << c;
    }
  }
  out << '"';
}

int WriteNoSolution(const Invocation& invocation, std::ostream& out,
                    std::string_view message) {
  switch (invocation.format) {
    case OutputFormat::kText:
      out << message << "\n";
      break;
    case OutputFormat::kJson:
      out << "{\"status\": \"no_solution\", \"message\": ";
      WriteJsonString(out, message);
      out << "}\n";
      break;
    case OutputFormat::kCsv:
      std::cerr << message << "\n";
      break;
  }
  return kExitNoSolution;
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

void PrintUsage(std::ostream& out) {
  out << "usage: graphopt COMMAND [ARGUMENTS]\n"
         "       graphopt COMMAND --help\n"
         "\n"
         "Combinatorial optimisation on weighted graphs.\n"
         "\n"
         "Commands:\n";
  for (const Command* command : kCommands) {
    out << "  " << command->name;
    for (std::size_t k = command->name.size(); k < 12; ++k) out << ' ';
    out << command->summary << "\n";
  }
  out << "\n"
         "Options:\n"
         "  -h, --help  show this help, or a command's help after its name\n"
         "  --version   show the version\n"
         "\n"
         "Every command takes:\n"
         "  --format text|json|csv  how the result is written (default text)\n"
         "  --timing    print the read, solve and write times on standard "
         "error\n"
         "\n"
         "Exit codes: 0 solved; 1 no solution exists; 2 malformed input or "
         "bad usage;\n"
         "3 out of memory.\n";
}

const Command* FindCommand(std::string_view name) {
  for (const Command* command : kCommands) {
    if (command->name == name) return command;
  }
  return nullptr;
}

// Reads the arguments after the command's name into `invocation`; throws
// UsageError for anything the command does not take.
void ParseArguments(const Command& command,
                    std::span<const std::string_view> arguments,
                    Invocation& invocation, bool& timing) {
  bool fileSeen = false;
  bool optionsEnded = false;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k];
    const bool isOption =
        !optionsEnded && argument.size() > 1 && argument.front() == '-';
    if (!isOption) {
      if (fileSeen) {
        throw UsageError("expected one FILE (or - for standard input)");
      }
      invocation.file = argument;
      fileSeen = true;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--timing") {
      timing = true;
    } else if (argument == "--format" || argument.starts_with("--format=")) {
      std::string_view value;
      if (argument.size() > 8) {
        value = argument.substr(9);
      } else if (k + 1 < arguments.size()) {
        value = arguments[++k];
      } else {
        throw UsageError("--format needs a value: text, json or csv");
      }
      if (value == "text") {
        invocation.format = OutputFormat::kText;
      } else if (value == "json") {
        invocation.format = OutputFormat::kJson;
      } else if (value == "csv") {
        invocation.format = OutputFormat::kCsv;
      } else {
        throw UsageError("unknown format '" + Shown(value) +
                         "' (expected text, json or csv)");
      }
    } else {
      bool known = false;
      for (const std::string_view flag : command.flags) {
        known = known || flag == argument ||
                (flag.ends_with('=') && argument.starts_with(flag));
      }
      if (!known) throw UsageError("unknown option " + Shown(argument));
      invocation.flags.push_back(argument);
    }
  }
  if (!fileSeen) {
    throw UsageError("expected one FILE (or - for standard input)");
  }
}

int Run(std::span<const std::string_view> arguments) {
  if (arguments.empty()) {
    PrintUsage(std::cerr);
    return kExitInputError;
  }
  const std::string_view first = arguments[0];
  if (IsHelp(first)) {
    PrintUsage(std::cout);
    return kExitSuccess;
  }
  if (first == "--version") {
    std::cout << "graphopt " << GRAPHOPT_VERSION << "\n";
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
  const std::span<const std::string_view> rest = arguments.subspan(1);
  for (const std::string_view argument : rest) {
    if (IsHelp(argument)) {
      std::cout << command->help;
      return kExitSuccess;
    }
  }
  try {
    Invocation invocation;
    bool timing = false;
    ParseArguments(*command, rest, invocation, timing);
    PhaseClock clock;
    invocation.clock = &clock;
    const int code = command->run(invocation, std::cout);
    std::cout.flush();
    if (timing) {
      std::cerr << "graphopt " << command->name << ": " << clock.Report()
                << "\n";
    }
    return code;
  } catch (const InputError& error) {
    std::cout.flush();
    std::cerr << error.what() << "\n";
  } catch (const UsageError& error) {
    std::cerr << "graphopt " << command->name << ": " << error.what()
              << " (see graphopt " << command->name << " --help)\n";
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "graphopt " << command->name << ": out of memory\n";
    return kExitOutOfMemory;
  } catch (const std::length_error&) {
    // a vector asked for more elements than it can ever hold
    std::cout.flush();
    std::cerr << "graphopt " << command->name << ": out of memory\n";
    return kExitOutOfMemory;
  }
  return kExitInputError;
}

}  // namespace
}  // namespace graphopt_cli

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return graphopt_cli::Run(arguments);
}
