// SPDX-License-Identifier: MIT
// Runs a fuzz target without libFuzzer: every file of the given corpus
// folders (or files), a few byte-flipped variants of each, and a fixed-seed
// batch of random byte strings. A broken contract aborts the process, so the
// normal test suite replays what the fuzzers found and keeps probing near it.
//
//   replay_<target> [--mutations K] [--random R] PATH...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>());
}

// xorshift64*: the replay is the same on every run
struct Random {
  uint64_t state;
  uint64_t Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  }
};

void Run(const std::vector<uint8_t>& bytes) {
  // a copy of exactly the input's size, as libFuzzer hands it over
  std::vector<uint8_t> copy(bytes);
  LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  long mutations = 0;
  long randomInputs = 0;
  std::vector<std::filesystem::path> files;
  for (int k = 1; k < argc; ++k) {
    const std::string argument = argv[k];
    if ((argument == "--mutations" || argument == "--random") && k + 1 < argc) {
      (argument == "--mutations" ? mutations : randomInputs) =
          std::strtol(argv[++k], nullptr, 10);
    } else if (std::filesystem::is_directory(argument)) {
      for (const auto& entry : std::filesystem::directory_iterator(argument)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
    } else if (std::filesystem::is_regular_file(argument)) {
      files.emplace_back(argument);
    } else {
      std::fprintf(stderr, "no such corpus file or folder: %s\n",
                   argument.c_str());
      return 2;
    }
  }
  std::sort(files.begin(), files.end());

  Random random{0x9E3779B97F4A7C15ull};
  long runs = 0;
  for (const auto& path : files) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    Run(bytes);
    ++runs;
    for (long m = 0; m < mutations; ++m) {
      std::vector<uint8_t> variant = bytes;
      if (variant.empty()) variant.push_back(0);
      const int flips = 1 + static_cast<int>(random.Next() % 4);
      for (int f = 0; f < flips; ++f) {
        variant[random.Next() % variant.size()] ^=
            static_cast<uint8_t>(1u << (random.Next() % 8));
      }
      Run(variant);
      ++runs;
    }
  }
  for (long r = 0; r < randomInputs; ++r) {
    std::vector<uint8_t> bytes(random.Next() % 160);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random.Next());
    Run(bytes);
    ++runs;
  }
  std::printf("%zu corpus files, %ld inputs in all: every contract held\n",
              files.size(), runs);
  return files.empty() && randomInputs == 0 ? 1 : 0;
}
