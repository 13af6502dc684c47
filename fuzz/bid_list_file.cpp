// BidListFile::Read on a whole bid list of any bytes, in a scratch folder, in each of the two
// formats (bid.txt, bid-rest.txt). Properties: the
// file always reads (it exists and is readable); row i is what ParseLine makes of line i
// (lines end at LF, a CR before it is dropped, a last line without LF counts, lines past the
// fifth are not rows); a rewrite through Modify holds exactly the written form of those rows,
// and reading that back gives the same rows again.

#include "common/bid_list_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_check.h"

using kestrim::BidListFile;
using kestrim::BidSlots;
using kestrim::BlankRowForm;

namespace {

// Line i of the file as the reader is documented to cut it: of a line only the first 4096
// bytes are kept, then a CR ending them is dropped.
std::vector<std::string> ExpectedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size() && lines.size() < kestrim::kBidRows) {
    const std::size_t end = text.find('\n', start);
    std::string line(text.substr(start, end == std::string_view::npos ? end : end - start));
    line.resize(std::min<std::size_t>(line.size(), 4096));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

const kestrim::DataFolder& Folder() { return kestrim::fuzz::ScratchFolder(); }

void WriteFile(std::string_view bytes) {
  std::ofstream file(BidListFile::PathIn(Folder()), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  KESTRIM_FUZZ_CHECK(file.good());
}

std::string FileText() {
  std::ifstream file(BidListFile::PathIn(Folder()), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Folder();
  return 0;
}

namespace {

void CheckFile(std::string_view text, const kestrim::BidListFormat& format) {
  BidListFile::UseFormat(format);
  WriteFile(text);

  const auto slots = BidListFile::Read(Folder());
  KESTRIM_FUZZ_CHECK(slots.has_value());
  const std::vector<std::string> lines = ExpectedLines(text);
  for (std::size_t row = 0; row < slots->size(); ++row) {
    const auto expected =
        row < lines.size() ? BidListFile::ParseLine(lines[row]) : kestrim::BidSlot{};
    KESTRIM_FUZZ_CHECK((*slots)[row] == expected);
  }

  for (const BlankRowForm form : {BlankRowForm::Long, BlankRowForm::Short}) {
    BidSlots seen{};
    KESTRIM_FUZZ_CHECK(
        BidListFile::Modify(Folder(), form, [&](BidSlots& current) { seen = current; }));
    KESTRIM_FUZZ_CHECK(seen == *slots);
    std::string written;
    for (const auto& slot : *slots) written += BidListFile::FormatLine(slot, form) + "\r\n";
    KESTRIM_FUZZ_CHECK(FileText() == written);
    const auto reread = BidListFile::Read(Folder());
    KESTRIM_FUZZ_CHECK(reread.has_value());
    KESTRIM_FUZZ_CHECK(*reread == *slots);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = kestrim::fuzz::AsText(data, size);
  for (const kestrim::BidListFormat& format : {kestrim::kClassicBidList, kestrim::kRestBidList}) {
    CheckFile(text, format);
  }
  return 0;
}
