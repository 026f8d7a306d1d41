// SPDX-License-Identifier: MIT
// Standard output of the graphopt tool: every write goes through one Output,
// which buffers it, checks every write to the stream and, in Close, the final
// flush and close, as coreutils' close_stdout does. A full disk or a closed
// pipe is thus an error the tool reports, never a result lost in silence.
#ifndef GRAPHOPT_TOOLS_OUTPUT_H
#define GRAPHOPT_TOOLS_OUTPUT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace graphopt_cli {

class Output {
 public:
  explicit Output(std::FILE* stream) : stream_(stream) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  Output& operator<<(std::string_view text);
  Output& operator<<(char c) { return *this << std::string_view(&c, 1); }
  Output& operator<<(int64_t value);
  Output& operator<<(int32_t value) { return *this << int64_t{value}; }

  // Writes what is buffered, flushes and closes the stream. Returns 0, or
  // the errno of the first write, flush or close that failed; nothing is
  // written after a failure.
  int Close();

 private:
  void Drain();

  std::FILE* stream_;
  std::string buffer_;  // not yet handed to the stream
  int error_ = 0;       // errno of the first failed write, or 0
};

// The shortest decimal text that reads back as `value` (std::to_chars):
// "0.1", "3", "1e-300"; "inf", "-inf" or "nan" for those.
std::string ShortestText(double value);

}  // namespace graphopt_cli

#endif  // GRAPHOPT_TOOLS_OUTPUT_H
