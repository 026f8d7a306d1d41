// SPDX-License-Identifier: MIT
#include "output.h"

#include <cerrno>
#include <charconv>

namespace graphopt_cli {
namespace {

// Hand the buffer to the stream in blocks of this size: results of millions
// of lines never sit whole in memory twice.
constexpr std::size_t kBlock = std::size_t{1} << 16;

}  // namespace

Output& Output::operator<<(std::string_view text) {
  if (error_ != 0) return *this;
  buffer_.append(text);
  if (buffer_.size() >= kBlock) Drain();
  return *this;
}

Output& Output::operator<<(int64_t value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return *this << std::string_view(text, result.ptr - text);
}

void Output::Drain() {
  if (error_ == 0 && !buffer_.empty()) {
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) !=
        buffer_.size()) {
      error_ = errno != 0 ? errno : EIO;
    }
  }
  buffer_.clear();
}

int Output::Close() {
  Drain();
  errno = 0;
  if (std::fflush(stream_) != 0 && error_ == 0) {
    error_ = errno != 0 ? errno : EIO;
  }
  if (std::ferror(stream_) && error_ == 0) error_ = EIO;
  errno = 0;
  if (std::fclose(stream_) != 0 && error_ == 0) {
    error_ = errno != 0 ? errno : EIO;
  }
  return error_;
}

std::string ShortestText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace graphopt_cli
