// Runs a fuzz target over its seed corpus without libFuzzer, so that every compiler's build
// checks the seeds and the crash reproducers as an ordinary test:
//   fuzz_seeds_max_bid fuzz/corpus/max_bid
// Each argument is a corpus folder (every regular file in it, in name order) or one file.
// Fails when an argument holds no input at all, so an emptied corpus cannot pass unnoticed.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "fuzz_check.h"

namespace {

std::vector<std::filesystem::path> Inputs(const std::filesystem::path& argument) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(argument)) {
    for (const auto& entry : std::filesystem::directory_iterator(argument)) {
      if (entry.is_regular_file()) files.push_back(std::filesystem::absolute(entry.path()));
    }
    std::sort(files.begin(), files.end());
  } else if (std::filesystem::is_regular_file(argument)) {
    files.push_back(std::filesystem::absolute(argument));
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  // Paths are made absolute first, so that each names its input whatever the target does.
  std::vector<std::vector<std::filesystem::path>> groups;
  for (int i = 1; i < argc; ++i) {
    groups.push_back(Inputs(argv[i]));
    if (groups.back().empty()) {
      std::cerr << argv[i] << ": no input files\n";
      return 1;
    }
  }
  if (groups.empty()) {
    std::cerr << "usage: " << argv[0] << " CORPUS_FOLDER_OR_FILE...\n";
    return 2;
  }
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);

  std::size_t count = 0;
  for (const auto& group : groups) {
    for (const auto& file : group) {
      std::ifstream stream(file, std::ios::binary);
      const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)),
                                    std::istreambuf_iterator<char>());
      if (!stream.good() && !stream.eof()) {
        std::cerr << file.string() << ": cannot be read\n";
        return 1;
      }
      std::cerr << "input " << file.filename().string() << " (" << bytes.size() << " bytes)\n";
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++count;
    }
  }
  std::cout << count << " inputs ran\n";
  return 0;
}
