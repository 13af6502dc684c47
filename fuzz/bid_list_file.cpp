// BidListFile::Read on a whole bid list of any bytes, in a scratch folder, in each of the two
// formats (bid.txt, bid-rest.txt). Properties: the
// file always reads (it exists and is readable); row i is what ParseLine makes of line i
// (lines end at CR LF, LF or CR, a last line without an end counts, lines past the fifth are
// not rows); a rewrite through Modify that changes nothing holds exactly the written form of
// those rows (unreadable ones as they were), or leaves a file that is no list as it was; reading
// that back gives the same rows again; no copy is ever kept when nothing changes.

#include "common/bid_list_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_check.h"

using kestrim::BidListFile;
using kestrim::BidSlots;
using kestrim::BlankRowForm;

namespace {

// Line i of the file as the reader is documented to cut it: of a line only the first 4097
// bytes are kept (one more than a rewrite keeps, to tell a line that was too long).
// `rest`: what follows the fifth line's end.
std::vector<std::string> ExpectedLines(std::string_view text, std::string_view& rest) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  rest = {};
  while (start < text.size() && lines.size() < kestrim::kBidRows) {
    const std::size_t end = text.find_first_of("\r\n", start);
    std::string line(text.substr(start, end == std::string_view::npos ? end : end - start));
    line.resize(std::min<std::size_t>(line.size(), 4097));
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) return lines;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  if (lines.size() == kestrim::kBidRows && start < text.size()) rest = text.substr(start);
  return lines;
}

// A file a rewrite cannot keep whole: a line too long, more than blanks after the fifth line,
// or lines of which none is a row or blank.
bool IsNoList(const std::vector<std::string>& lines, std::string_view rest, const BidSlots& slots) {
  const bool tooLong = std::any_of(lines.begin(), lines.end(),
                                   [](const std::string& line) { return line.size() > 4096; });
  const bool more = rest.find_first_not_of(" \r\n") != std::string_view::npos;
  const auto present = slots.begin() + static_cast<std::ptrdiff_t>(lines.size());
  const bool allUnreadable =
      !lines.empty() && std::all_of(slots.begin(), present, [](const kestrim::BidSlot& slot) {
        return slot.IsUnreadable();
      });
  return tooLong || more || allUnreadable;
}

const kestrim::DataFolder& Folder() { return kestrim::fuzz::ScratchFolder(); }

// The scratch folder as a folder of `format`'s protocol.
kestrim::DataFolder FolderOf(const kestrim::BidListFormat& format) {
  return kestrim::DataFolder(Folder().Path(), format.dropsItemPadding
                                                  ? kestrim::SiteProtocolKind::Rest
                                                  : kestrim::SiteProtocolKind::Classic);
}

void WriteFile(const kestrim::DataFolder& folder, std::string_view bytes) {
  std::ofstream file(BidListFile::PathIn(folder), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  KESTRIM_FUZZ_CHECK(file.good());
}

std::string FileText(const kestrim::DataFolder& folder) {
  std::ifstream file(BidListFile::PathIn(folder), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Folder();
  return 0;
}

namespace {

void CheckFile(std::string_view text, const kestrim::BidListFormat& format) {
  const kestrim::DataFolder folder = FolderOf(format);
  WriteFile(folder, text);

  const auto slots = BidListFile::Read(folder);
  KESTRIM_FUZZ_CHECK(slots.has_value());
  std::string_view rest;
  const std::vector<std::string> lines = ExpectedLines(text, rest);
  for (std::size_t row = 0; row < slots->size(); ++row) {
    const auto expected = row < lines.size() ? BidListFile::ParseLine(lines[row], format)
                                             : kestrim::BlankSlot(format);
    KESTRIM_FUZZ_CHECK((*slots)[row] == expected);
  }

  for (const BlankRowForm form : {BlankRowForm::Long, BlankRowForm::Short}) {
    BidSlots seen{};
    KESTRIM_FUZZ_CHECK(
        BidListFile::Modify(folder, form, [&](BidSlots& current) { seen = current; }));
    KESTRIM_FUZZ_CHECK(seen == *slots);
    std::string written;
    for (const auto& slot : *slots) written += BidListFile::FormatLine(slot, form, format) + "\r\n";
    KESTRIM_FUZZ_CHECK(FileText(folder) ==
                       (IsNoList(lines, rest, *slots) ? std::string(text) : written));
    // Nothing changed: no copy is kept.
    for (const auto& entry : std::filesystem::directory_iterator(Folder().Path())) {
      KESTRIM_FUZZ_CHECK(entry.path().filename().string().find(".unreadable-") ==
                         std::string::npos);
    }
    const auto reread = BidListFile::Read(folder);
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
