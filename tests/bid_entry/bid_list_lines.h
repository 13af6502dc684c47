#pragma once
// bid.txt lines written out literally for the bid-entry tests.

#include <string>
#include <vector>

#include "scratch_dir.h"

namespace kestrim::testing {

inline std::string Padded40(const std::string& text) {
  return text + std::string(40 - text.size(), ' ');
}

// The blank row the bid-entry program writes: 100 spaces and "^".
inline std::string LongBlankLine() { return std::string(100, ' ') + "^"; }

// Lines joined with CR LF, each ended by it.
inline std::string BidFileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// bid.txt of the test's data folder.
inline void WriteBidFile(const ScratchDir& scratch, const std::vector<std::string>& lines) {
  ScratchDir::WriteFile(scratch.File("bid.txt"), BidFileText(lines));
}

inline std::string BidFile(const ScratchDir& scratch) {
  return ScratchDir::ReadFile(scratch.File("bid.txt"));
}

}  // namespace kestrim::testing
