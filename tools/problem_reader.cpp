// SPDX-License-Identifier: MIT
#include "problem_reader.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>

namespace graphopt_cli {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string ReadWhole(std::istream& in) {
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return std::move(buffer).str();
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
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0u) != 0x80u) return 0;
    point = (point << 6) | (byte(k) & 0x3Fu);
  }
  // overlong forms, surrogates, beyond U+10FFFF, C1 controls
  constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kSmallest[length] || (point >= 0xD800 && point <= 0xDFFF) ||
      point > 0x10FFFF || point <= 0x9F) {
    return 0;
  }
  return length;
}

}  // namespace

int32_t EffortValue(std::string_view option, std::string_view value) {
  int64_t parsed = -1;
  const auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), parsed);
  if (error != std::errc() || end != value.data() + value.size() ||
      parsed < 0 || parsed > std::numeric_limits<int32_t>::max()) {
    throw UsageError(std::string(option) +
                     "=EFFORT needs an integer in [0, 2147483647], found '" +
                     Shown(value) + "'");
  }
  return static_cast<int32_t>(parsed);
}

std::string Shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  std::size_t characters = 0;
  std::size_t k = 0;
  while (k < text.size()) {
    if (characters == kShownLength) {
      shown += "\xE2\x80\xA6";  // …
      break;
    }
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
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
      ++k;
    }
    ++characters;
  }
  return shown;
}

ProblemReader::ProblemReader(std::string_view path)
    : fileName_(path == "-" ? "<stdin>" : std::string(path)) {
  if (path == "-") {
    text_ = ReadWhole(std::cin);
    if (std::cin.bad()) FailAt(0, "cannot read standard input");
  } else {
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::path(fileName_),
                                      error)) {
      FailAt(0, "is a directory, not a problem file");
    }
    std::ifstream file(fileName_, std::ios::binary);
    if (!file) {
      FailAt(0, std::string("cannot open: ") + std::strerror(errno));
    }
    text_ = ReadWhole(file);
    if (file.bad()) FailAt(0, "cannot read the file");
  }
  // editors on Windows put a byte-order mark before UTF-8 text
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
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
    const std::size_t start = nextLineStart_;
    std::size_t end = text_.find('\n', start);
    if (end == std::string::npos) end = text_.size();
    nextLineStart_ = end + 1;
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
    if (tokens_.empty() || tokens_[0] == "c" || tokens_[0].front() == '#') {
      continue;
    }
    return true;
  }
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
  const char* last = token.data() + token.size();
  // from_chars takes no leading '+'; accept it as people write it
  if (token.size() > 1 && token.front() == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  std::string range = "[";
  range += std::to_string(minimum);
  range += ", ";
  range += std::to_string(maximum);
  range += "]";
  if (error == std::errc::result_out_of_range ||
      (error == std::errc() && end == last &&
       (value < minimum || value > maximum))) {
    Fail(std::string(what) + " " + Shown(token) + " is outside " + range);
  }
  if (error != std::errc() || end != last) {
    Fail(std::string(what) + " must be an integer, found '" + Shown(token) +
         "'");
  }
  return value;
}

EdgeListProblem ReadEdgeList(ProblemReader& reader, std::string_view endWord) {
  constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
  constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
  EdgeListProblem problem;
  reader.ExpectTokenCount(1, "N");
  problem.n =
      static_cast<int32_t>(reader.Integer(0, 0, kInt32Max, "the node count"));
  const int64_t lastNode = static_cast<int64_t>(problem.n) - 1;
  while (reader.NextLine()) {
    if (!endWord.empty() && reader.Token(0) == endWord) break;
    reader.ExpectTokenCount(3, "LEFT RIGHT COST");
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
