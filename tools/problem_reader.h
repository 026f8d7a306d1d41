// SPDX-License-Identifier: MIT
// Reading problem files for the graphopt tool: a line-oriented tokenizer that
// knows the file name and line number of every token, the errors it reports,
// and the plain edge-list format that every command can read.
//
// Comment rule of every input format: a line whose first token is `c` or
// starts with `#` is a comment; blank lines are skipped too. A line ends at
// LF, CR LF or a lone CR.
#ifndef GRAPHOPT_TOOLS_PROBLEM_READER_H
#define GRAPHOPT_TOOLS_PROBLEM_READER_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "graphopt.h"

namespace graphopt_cli {

// Malformed input. what() is the whole one-line message, "FILE:LINE: message"
// (or "FILE: message" when no line is to blame).
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Wrong arguments on the command line. what() is the message.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `text` as a message may show it: at most kShownLength characters (longer
// text is cut and ends in "…"), control characters and bytes that are not
// UTF-8 written as \n, \t, \xHH, so that no input reaches the terminal raw.
inline constexpr std::size_t kShownLength = 60;
std::string Shown(std::string_view text);

// The lines of one input, read whole when the reader is made, handed out one
// non-comment line at a time as tokens separated by blanks or tabs.
class ProblemReader {
 public:
  // Reads all of `path`; "-" reads standard input. A UTF-8 byte-order mark
  // at the start is skipped. Throws InputError when the input cannot be read
  // (a directory, named or on standard input, has a message of its own) or
  // holds nothing but blanks and line breaks.
  explicit ProblemReader(std::string_view path);

  // Moves to the next line that is neither blank nor a comment. Returns false
  // at the end of the input.
  bool NextLine();

  // Moves to the first line of the problem; fails with "no problem in the
  // input" when every line is a comment.
  void FirstLine();

  // Where the current line is, for messages: "<stdin>" stands for "-".
  const std::string& FileName() const { return fileName_; }
  int64_t LineNumber() const { return lineNumber_; }

  // The tokens of the current line.
  std::size_t TokenCount() const { return tokens_.size(); }
  std::string_view Token(std::size_t index) const { return tokens_[index]; }

  // Throws InputError "FILE:LINE: message" for the current line, or for
  // `line` (0 names the file alone).
  [[noreturn]] void Fail(std::string_view message) const;
  [[noreturn]] void FailAt(int64_t line, std::string_view message) const;

  // Fails unless the current line has exactly `count` tokens; `form` shows
  // the expected line, e.g. "a SRC DST COST".
  void ExpectTokenCount(std::size_t count, std::string_view form) const;

  // Token `index` as a decimal integer in [minimum, maximum]; fails naming
  // `what` otherwise.
  int64_t Integer(std::size_t index, int64_t minimum, int64_t maximum,
                  std::string_view what) const;

 private:
  std::string fileName_;
  std::string text_;               // the whole input
  std::size_t nextLineStart_ = 0;  // offset in text_ of the line after the
                                   // current one
  int64_t lineNumber_ = 0;         // 1-based number of the current line
  std::vector<std::string_view> tokens_;  // of the current line, into text_
};

// What the first line of a problem says about its format; each command
// reads the forms it knows and names them all in its message for any other.
enum class ProblemForm {
  kDimacs,   // first token 'p': a DIMACS problem line
  kNumbers,  // first token a number: an edge list, a matrix, a count
  kKeyword,  // anything else: a TSPLIB keyword line, or no known format
};
ProblemForm SniffForm(const ProblemReader& reader);

// A problem in the plain edge-list format: a line `N` with the node count,
// then one line `LEFT RIGHT COST` per edge, nodes numbered 0 .. N-1, every
// value a 32-bit signed integer.
struct EdgeListProblem {
  int32_t n = 0;
  std::vector<Edge> edges;  // in the order of the file
};

// Reads an edge list whose `N` line is the reader's current line, to the end
// of the input; or, when `endWord` is given, up to the first line whose first
// token it is, where the reader then stands.
EdgeListProblem ReadEdgeList(ProblemReader& reader,
                             std::string_view endWord = {});

}  // namespace graphopt_cli

#endif  // GRAPHOPT_TOOLS_PROBLEM_READER_H
