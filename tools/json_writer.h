// SPDX-License-Identifier: MIT
// The JSON the tool writes: one object per result, written as it goes onto
// the checked output, in the layout every command documents,
// {"key": value, "list": [1, 2]}. Hand-written rather than a library: the
// tool writes and never reads JSON, results of millions of pairs stream out
// without a document tree in memory, and the first build needs nothing
// beyond the compiler.
#ifndef GRAPHOPT_TOOLS_JSON_WRITER_H
#define GRAPHOPT_TOOLS_JSON_WRITER_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "output.h"

namespace graphopt_cli {

class JsonWriter {
 public:
  explicit JsonWriter(Output& out) : out_(out) {}

  // Containers; EndObject of the outermost object ends the line.
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }

  // The key of the next value inside an object.
  void Key(std::string_view key);

  void Integer(int64_t value);
  void Number(double value);  // shortest round-trip form; null if not finite
  void String(std::string_view text);
  void Null();

 private:
  void Open(char bracket);
  void Close(char bracket);
  void BeforeValue();  // the separator a value needs where it stands

  Output& out_;
  // per open container: whether it holds a value yet
  std::vector<bool> filled_;
  bool afterKey_ = false;  // a key was written and waits for its value
};

// Writes `text` as a JSON string, quotes included.
void WriteJsonString(Output& out, std::string_view text);

}  // namespace graphopt_cli

#endif  // GRAPHOPT_TOOLS_JSON_WRITER_H
