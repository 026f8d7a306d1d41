// SPDX-License-Identifier: MIT
// The tool's one option parser: --format and --timing for every command,
// each command's own options from its table, one FILE.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "command.h"
#include "limits.h"
#include "problem_reader.h"

namespace graphopt_cli {
namespace {

// Turns a command's arguments into an Invocation in one pass from left to right: an argument is
// the FILE, the marker -- or an option, which is split at '=', looked up in the shared table and
// then the command's, and given its value. Whatever does not fit ends the pass with a UsageError.
// The values of a command's own options stay text here; EffortValue is the separate step that
// makes a checked number of one.
constexpr Option kSharedOptions[] = {
    {"--format", OptionValue::kRequired},
    {"--timing", OptionValue::kNone},
};

const Option* FindOption(const Command& command, std::string_view name) {
  for (const Option& option : kSharedOptions) {
    if (option.name == name) return &option;
  }
  for (const Option& option : command.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Looks at the first character only: "3x" passes, "-3" and "+3" do not.
bool IsNumber(std::string_view text) {
  return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

OutputFormat FormatValue(std::string_view value) {
  if (value == "text") return OutputFormat::kText;
  if (value == "json") return OutputFormat::kJson;
  if (value == "csv") return OutputFormat::kCsv;
  throw UsageError("unknown format '" + Shown(value) +
                   "' (expected text, json or csv)");
}

}  // namespace

int32_t EffortValue(std::string_view option, std::string_view value) {
  int64_t parsed = -1;
  const auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), parsed);
  // The end test refuses trailing characters, as in "12x", and the upper bound refuses 2147483648,
  // which int64_t still holds, before the value is narrowed.
  if (error != std::errc() || end != value.data() + value.size() ||
      parsed < 0 || parsed > kInt32Max) {
    throw UsageError(std::string(option) +
                     "=EFFORT needs an integer in [0, 2147483647], found '" +
                     Shown(value) + "'");
  }
  return static_cast<int32_t>(parsed);
}

Invocation ParseArguments(const Command& command,
                          std::span<const std::string_view> arguments) {
  Invocation invocation;
  bool fileSeen = false;
  bool optionsEnded = false;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k];
    // A lone "-" is too short to be an option and so counts as the FILE, as does "-x" once "--"
    // has been seen.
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
      continue;
    }
    // --name=value or --name [value]
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    std::optional<std::string_view> value;
    // "--format=" gives an empty value, not a missing one, so the next argument is not taken for
    // it.
    if (equals != std::string_view::npos) value = argument.substr(equals + 1);
    const Option* option = FindOption(command, name);
    if (option == nullptr || (value && option->value == OptionValue::kNone)) {
      throw UsageError("unknown option " + Shown(argument));
    }
    const bool nextExists = k + 1 < arguments.size();
    if (!value && option->value == OptionValue::kRequired) {
      if (!nextExists) {
        throw UsageError(std::string(name) + " needs a value" +
                         (name == "--format" ? ": text, json or csv" : ""));
      }
      value = arguments[++k];
    } else if (!value && option->value == OptionValue::kOptional &&
               nextExists && IsNumber(arguments[k + 1]) &&
               (fileSeen || k + 2 < arguments.size())) {
      // Without a FILE so far, the number is taken only if another argument follows it: a final
      // "5" is itself the FILE, while in "5 graph.txt" it is the value.
      value = arguments[++k];
    }
    if (name == "--format") {
      invocation.format = FormatValue(*value);
    } else if (name == "--timing") {
      invocation.timing = true;
    } else {
      invocation.options.emplace_back(name, value);
    }
  }
  if (!fileSeen) {
    throw UsageError("expected one FILE (or - for standard input)");
  }
  return invocation;
}

}  // namespace graphopt_cli
