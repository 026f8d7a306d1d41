#include "problem_reader.h"

#include <cerrno>
#include <charconv>
#include <cstring>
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

}  // namespace

ProblemReader::ProblemReader(std::string_view path)
    : fileName_(path == "-" ? "<stdin>" : std::string(path)) {
  if (path == "-") {
    text_ = ReadWhole(std::cin);
    if (std::cin.bad()) FailAt(0, "cannot read standard input");
    return;
  }
  std::ifstream file(fileName_, std::ios::binary);
  if (!file) {
    FailAt(0, std::string("cannot open: ") + std::strerror(errno));
  }
  text_ = ReadWhole(file);
  if (file.bad()) FailAt(0, "cannot read the file");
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
    Fail(std::string(what) + " " + std::string(token) + " is outside " + range);
  }
  if (error != std::errc() || end != last) {
    Fail(std::string(what) + " must be an integer, found '" +
         std::string(token) + "'");
  }
  return value;
}

EdgeListProblem ReadEdgeList(ProblemReader& reader) {
  constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
  constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
  EdgeListProblem problem;
  reader.ExpectTokenCount(1, "N");
  problem.n =
      static_cast<int32_t>(reader.Integer(0, 0, kInt32Max, "the node count"));
  const int64_t lastNode = static_cast<int64_t>(problem.n) - 1;
  while (reader.NextLine()) {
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
