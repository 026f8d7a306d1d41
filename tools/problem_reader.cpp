// SPDX-License-Identifier: MIT
#include "problem_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "limits.h"

namespace graphopt_cli {
namespace {

// Loads a whole input, from a file or standard input, and serves it as numbered lines of tokens
// and range-checked integers, with bad input reported by a thrown InputError. The constructor
// fills text_, then NextLine walks it by offset and leaves the current line's tokens as views into
// it, so text_ must stay unchanged while tokens are in use. Integer, ExpectTokenCount and Fail
// work on the line where NextLine last stopped, so a successful FirstLine or NextLine comes first.
// SniffForm and ReadEdgeList build on this and expect a reader already standing on a problem line.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// All of `file`, or the errno of the read that failed (EISDIR for a
// directory, which some systems let fopen open).
int ReadWhole(std::FILE* file, std::string& text) {
  char block[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, file);
    text.append(block, got);
    // A short count means end of file or an error; ferror below tells which.
    if (got < sizeof block) break;
  }
  // errno may still be 0 after a failed read, and 0 would mean success to the caller, hence EIO.
  if (std::ferror(file)) return errno != 0 ? errno : EIO;
  return 0;
}

// The length of the UTF-8 sequence that starts `text` when it is a valid one
// of a printable character (no C1 control), else 0.
std::size_t PrintableSequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t k) {
    return static_cast<unsigned char>(text[k]);
  };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  uint32_t point = 0;
  // C0 and C1 could only start overlong forms and F5 upward would pass U+10FFFF, so no branch
  // takes them. Bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07u;
  } else {
    return 0;
  }
  // Must precede the loop, which would otherwise read past a sequence cut short at the end of the
  // text.
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0u) != 0x80u) return 0;
    point = (point << 6) | (byte(k) & 0x3Fu);
  }
  // overlong forms, surrogates, beyond U+10FFFF, C1 controls
  constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // kSmallest is indexed by length: E0 80 80 decodes to 0, below the 0x800 a three-byte form
  // needs, and is refused.
  if (point < kSmallest[length] || (point >= 0xD800 && point <= 0xDFFF) ||
      point > 0x10FFFF || point <= 0x9F) {
    return 0;
  }
  return length;
}

}  // namespace

std::string Shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  std::size_t characters = 0;
  std::size_t k = 0;
  while (k < text.size()) {
    // Counts characters of the input, not of the output: an escape such as \x1b is one. Text of
    // exactly kShownLength characters ends the loop first and gets no ellipsis.
    if (characters == kShownLength) {
      shown += "\xE2\x80\xA6";  // …
      break;
    }
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
      // Doubled so that a backslash and an n in the input differ from an escaped line break.
      if (c == '\\') shown += '\\';
      ++k;
    } else if (const std::size_t length =
                   c >= 0x80 ? PrintableSequenceLength(text.substr(k)) : 0;
               length > 0) {
      shown.append(text.substr(k, length));
      k += length;
    } else {
      shown += '\\';
      if (c == '\n') {
        shown += 'n';
      } else if (c == '\t') {
        shown += 't';
      } else if (c == '\r') {
        shown += 'r';
      } else {
        shown += 'x';
        shown += kHex[c >> 4];
        shown += kHex[c & 0x0Fu];
      }
      // Only one byte is consumed, so decoding resumes at the next: E2 41 shows as \xe2A.
      ++k;
    }
    ++characters;
  }
  return shown;
}

ProblemReader::ProblemReader(std::string_view path)
    : fileName_(path == "-" ? "<stdin>" : std::string(path)) {
  std::FILE* file = stdin;
  if (path != "-") {
    std::error_code error;
    // With an error_code a failed lookup returns false instead of throwing, and fopen then reports
    // the reason.
    if (std::filesystem::is_directory(std::filesystem::path(fileName_),
                                      error)) {
      FailAt(0, "is a directory, not a problem file");
    }
    errno = 0;
    file = std::fopen(fileName_.c_str(), "rb");
    if (file == nullptr) {
      FailAt(0, std::string("cannot open: ") + std::strerror(errno));
    }
  }
  // a directory redirected to standard input (on Linux read() would say
  // EISDIR; Windows says EINVAL)
  struct stat status {};
  if (file == stdin && fstat(fileno(stdin), &status) == 0 &&
      S_ISDIR(status.st_mode)) {
    FailAt(0, "is a directory, not a problem file");
  }
  // Cleared so that ReadWhole cannot report a stale errno as the cause.
  errno = 0;
  const int error = ReadWhole(file, text_);
  // Closed before the checks below, which may throw; the read error is already held in a local.
  if (file != stdin) std::fclose(file);
  if (error == EISDIR) FailAt(0, "is a directory, not a problem file");
  if (error != 0) {
    FailAt(0, std::string(path == "-" ? "cannot read standard input: "
                                      : "cannot read the file: ") +
                  std::strerror(error));
  }
  // editors on Windows put a byte-order mark before UTF-8 text
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Left in place, the mark would become part of the first token and a leading node count would
  // not parse.
  if (std::string_view(text_).starts_with(kByteOrderMark)) {
    nextLineStart_ = kByteOrderMark.size();
  }
  if (text_.find_first_not_of(" \t\r\n\v\f", nextLineStart_) ==
      std::string::npos) {
    FailAt(0, "the input is empty");
  }
}

void ProblemReader::FirstLine() {
  if (!NextLine()) FailAt(0, "no problem in the input");
}

bool ProblemReader::NextLine() {
  while (nextLineStart_ < text_.size()) {
    // a line ends at LF, CR LF or a lone CR (old Mac files)
    const std::size_t start = nextLineStart_;
    std::size_t end = text_.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text_.size();
    nextLineStart_ = end + 1;
    // CR LF is one break; taken as two it would add an empty line and shift every later line
    // number.
    if (end + 1 < text_.size() && text_[end] == '\r' &&
        text_[end + 1] == '\n') {
      ++nextLineStart_;
    }
    // Counted before the comment test, so skipped lines count too and messages match the line in
    // the file.
    ++lineNumber_;

    tokens_.clear();
    std::size_t k = start;
    while (k < end) {
      while (k < end && IsBlank(text_[k])) ++k;
      const std::size_t tokenStart = k;
      while (k < end && !IsBlank(text_[k])) ++k;
      if (k > tokenStart) {
        tokens_.emplace_back(text_.data() + tokenStart, k - tokenStart);
      }
    }
    // The `c` must be the whole token while `#` need only start it: "cost" is data, "#5" a
    // comment.
    if (tokens_.empty() || tokens_[0] == "c" || tokens_[0].front() == '#') {
      continue;
    }
    return true;
  }
  // At the end TokenCount() is 0, while lineNumber_ stays on the last line read.
  tokens_.clear();
  return false;
}

void ProblemReader::Fail(std::string_view message) const {
  FailAt(lineNumber_, message);
}

void ProblemReader::FailAt(int64_t line, std::string_view message) const {
  std::string text = fileName_;
  if (line > 0) text += ":" + std::to_string(line);
  text += ": ";
  text += message;
  throw InputError(text);
}

void ProblemReader::ExpectTokenCount(std::size_t count,
                                     std::string_view form) const {
  if (tokens_.size() != count) {
    Fail("expected '" + std::string(form) + "', found " +
         std::to_string(tokens_.size()) + " field" +
         (tokens_.size() == 1 ? "" : "s"));
  }
}

int64_t ProblemReader::Integer(std::size_t index, int64_t minimum,
                               int64_t maximum, std::string_view what) const {
  const std::string_view token = tokens_.at(index);
  int64_t value = 0;
  const char* first = token.data();
  // A lone "+" is kept, so from_chars rejects it.
  const char* last = token.data() + token.size();
  // from_chars takes no leading '+'; accept it as people write it
  if (token.size() > 1 && token.front() == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  std::string range = "[";
  range += std::to_string(minimum);
  range += ", ";
  range += std::to_string(maximum);
  range += "]";
  // A number too large for int64_t gets the same message as one that parses but misses the range.
  if (error == std::errc::result_out_of_range ||
      (error == std::errc() && end == last &&
       (value < minimum || value > maximum))) {
    Fail(std::string(what) + " " + Shown(token) + " is outside " + range);
  }
  // from_chars stops at the first character it can't use, so "12x" yields 12 without an error;
  // only end != last reveals the rest.
  if (error != std::errc() || end != last) {
    Fail(std::string(what) + " must be an integer, found '" + Shown(token) +
         "'");
  }
  return value;
}

ProblemForm SniffForm(const ProblemReader& reader) {
  const std::string_view first = reader.Token(0);
  if (first == "p") return ProblemForm::kDimacs;
  const char c = first.front();
  // One character decides, so "-x" also counts as numbers and is left for the later parse to
  // reject.
  if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
    return ProblemForm::kNumbers;
  }
  return ProblemForm::kKeyword;
}

EdgeListProblem ReadEdgeList(ProblemReader& reader, std::string_view endWord) {
  EdgeListProblem problem;
  reader.ExpectTokenCount(1, "N");
  problem.n =
      static_cast<int32_t>(reader.Integer(0, 0, kInt32Max, "the node count"));
  // For N = 0 this is -1, which makes the range [0, -1] empty, so any edge line fails.
  const int64_t lastNode = static_cast<int64_t>(problem.n) - 1;
  while (reader.NextLine()) {
    // Tested before the field count, since an end line need not have three fields.
    if (!endWord.empty() && reader.Token(0) == endWord) break;
    reader.ExpectTokenCount(3, "LEFT RIGHT COST");
    // Checked before the push, so the edge count never exceeds kInt32Max.
    if (problem.edges.size() >= static_cast<std::size_t>(kInt32Max)) {
      reader.Fail("more than 2147483647 edges");
    }
    Edge edge;
    edge.leftNode =
        static_cast<int32_t>(reader.Integer(0, 0, lastNode, "the left node"));
    edge.rightNode =
        static_cast<int32_t>(reader.Integer(1, 0, lastNode, "the right node"));
    edge.cost = static_cast<int32_t>(
        reader.Integer(2, kInt32Min, kInt32Max, "the cost"));
    problem.edges.push_back(edge);
  }
  return problem;
}

}  // namespace graphopt_cli
