// SPDX-License-Identifier: MIT
#include "json_writer.h"

#include <cmath>

namespace graphopt_cli {

void WriteJsonString(Output& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out << '"';
  std::size_t plain = 0;  // start of the run of bytes written as they are
  for (std::size_t k = 0; k < text.size(); ++k) {
    const unsigned char byte = static_cast<unsigned char>(text[k]);
    if (byte != '"' && byte != '\\' && byte >= 0x20) continue;
    out << text.substr(plain, k - plain);
    if (byte == '"' || byte == '\\') {
      out << '\\' << static_cast<char>(byte);
    } else {
      out << "\\u00" << kHex[byte >> 4] << kHex[byte & 0x0Fu];
    }
    plain = k + 1;
  }
  out << text.substr(plain) << '"';
}

// Must run before each value and key. A value right after its key takes no comma; otherwise the
// top of filled_ tells whether the open bracket already holds something.
void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!filled_.empty()) {
    if (filled_.back()) out_ << ", ";
    filled_.back() = true;
  }
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  out_ << bracket;
  // Pushed after BeforeValue, which has to mark the enclosing bracket, not this new one.
  filled_.push_back(false);
}

void JsonWriter::Close(char bracket) {
  filled_.pop_back();
  out_ << bracket;
  if (filled_.empty()) out_ << '\n';
}

void JsonWriter::Key(std::string_view key) {
  BeforeValue();
  WriteJsonString(out_, key);
  out_ << ": ";
  afterKey_ = true;
}

void JsonWriter::Integer(int64_t value) {
  BeforeValue();
  out_ << value;
}

void JsonWriter::Number(double value) {
  BeforeValue();
  // JSON has no notation for infinities or NaN.
  if (std::isfinite(value)) {
    out_ << ShortestText(value);
  } else {
    out_ << "null";
  }
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  WriteJsonString(out_, text);
}

void JsonWriter::Null() {
  BeforeValue();
  out_ << "null";
}

}  // namespace graphopt_cli
