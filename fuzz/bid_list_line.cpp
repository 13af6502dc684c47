// BidListFile::ParseLine on one line of a bid list, in each of the two formats. Properties: a
// row that reads as an item has every field within the field rules and a valid end time; its
// item is the line's item column (without the padding blanks in the REST format); written in
// either blank-row form it is one line whose item column, description and flag are the line's
// own bytes, and it reads back as the same row. A line that is neither blank nor a row is an
// unreadable slot, blank in every field, that is written back as the line itself.

#include "common/bid_field_rules.h"
#include "common/bid_list_file.h"
#include "fuzz_check.h"

using kestrim::BidListFile;
using kestrim::BidListFormat;
using kestrim::BidSlot;
using kestrim::BlankRowForm;

namespace {

void CheckLine(const std::string& line, const BidListFormat& format) {
  const std::size_t width = format.itemWidth;
  const std::size_t flagColumn = width + 40;
  const BidSlot slot = BidListFile::ParseLine(line, format);

  KESTRIM_FUZZ_CHECK(slot.description.size() == 40);
  if (slot.IsUnreadable()) {
    KESTRIM_FUZZ_CHECK(*slot.unreadableLine == line);
    BidSlot rest = slot;
    rest.unreadableLine.reset();
    KESTRIM_FUZZ_CHECK(rest == kestrim::BlankSlot(format));
    if (line.find_first_of("\r\n") == std::string::npos) {
      for (const BlankRowForm form : {BlankRowForm::Long, BlankRowForm::Short}) {
        KESTRIM_FUZZ_CHECK(BidListFile::FormatLine(slot, form, format) == line);
        KESTRIM_FUZZ_CHECK(BidListFile::ParseLine(line, format) == slot);
      }
    }
    return;
  }
  if (slot.IsBlank()) {
    KESTRIM_FUZZ_CHECK(slot == kestrim::BlankSlot(format));
    KESTRIM_FUZZ_CHECK(slot.itemNumber.size() == width);
    return;
  }
  const std::string& item = slot.itemNumber;
  if (format.dropsItemPadding) {
    KESTRIM_FUZZ_CHECK(item.size() <= width && item.back() != ' ');
    KESTRIM_FUZZ_CHECK(line.find_first_not_of(' ', item.size()) >= width);
  } else {
    KESTRIM_FUZZ_CHECK(item.size() == width);
  }
  KESTRIM_FUZZ_CHECK(line.compare(0, item.size(), item) == 0);
  KESTRIM_FUZZ_CHECK(kestrim::IsItemNumber(item, format));
  KESTRIM_FUZZ_CHECK(slot.maxBidDollars >= 0 && slot.maxBidCents >= 0 && slot.maxBidCents <= 99);
  KESTRIM_FUZZ_CHECK(slot.leadTime >= 0 && slot.leadTime <= 99);
  KESTRIM_FUZZ_CHECK(slot.EndTime().IsValid());

  // Our writers never put a line break before the first "^"; a row holding one would not
  // survive a rewrite, so it reads as unreadable.
  KESTRIM_FUZZ_CHECK(line.find_first_of("\r\n") > flagColumn);

  for (const BlankRowForm form : {BlankRowForm::Long, BlankRowForm::Short}) {
    const std::string written = BidListFile::FormatLine(slot, form, format);
    KESTRIM_FUZZ_CHECK(written.find_first_of("\r\n") == std::string::npos);
    KESTRIM_FUZZ_CHECK(written.compare(0, flagColumn + 1, line, 0, flagColumn + 1) == 0);
    KESTRIM_FUZZ_CHECK(BidListFile::ParseLine(written, format) == slot);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(kestrim::fuzz::AsText(data, size));
  for (const BidListFormat& format : {kestrim::kClassicBidList, kestrim::kRestBidList}) {
    CheckLine(line, format);
  }
  return 0;
}
