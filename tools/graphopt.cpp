// graphopt: the command-line tool. Runs one command of the table below on
// problem files; each command lives in its own file.
#include <exception>
#include <iostream>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "command.h"
#include "problem_reader.h"

namespace graphopt_cli {
namespace {

// Every command of the tool, in the order `graphopt --help` lists them.
const Command* const kCommands[] = {
    &kMatchCommand,
    &kSuccessorsCommand,
    &kPathCommand,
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
         "Exit codes: 0 solved; 1 no solution exists; 2 malformed input or "
         "bad usage.\n";
}

const Command* FindCommand(std::string_view name) {
  for (const Command* command : kCommands) {
    if (command->name == name) return command;
  }
  return nullptr;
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
  if (command == nullptr) {
    std::cerr << "graphopt: unknown command '" << first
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
    const int code = command->run(rest, std::cout);
    std::cout.flush();
    return code;
  } catch (const InputError& error) {
    std::cout.flush();
    std::cerr << error.what() << "\n";
  } catch (const UsageError& error) {
    std::cerr << "graphopt " << command->name << ": " << error.what()
              << " (see graphopt " << command->name << " --help)\n";
  } catch (const std::bad_alloc&) {
    std::cerr << "graphopt " << command->name << ": out of memory\n";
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
