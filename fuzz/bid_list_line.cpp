// BidListFile::ParseLine on one line of bid.txt. Properties: a row that reads as an item has
// every field in range and a valid end time; written in either blank-row form it is one line
// whose item, description and flag are the line's own bytes, and it reads back as the same row.

#include "common/bid_list_file.h"
#include "fuzz_check.h"

using kestrim::BidListFile;
using kestrim::BidSlot;
using kestrim::BlankRowForm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(kestrim::fuzz::AsText(data, size));
  const BidSlot slot = BidListFile::ParseLine(line);

  KESTRIM_FUZZ_CHECK(slot.itemNumber.size() == 10);
  KESTRIM_FUZZ_CHECK(slot.description.size() == 40);
  if (slot.IsBlank()) {
    KESTRIM_FUZZ_CHECK(slot == BidSlot{});
    return 0;
  }
  KESTRIM_FUZZ_CHECK(line.compare(0, 10, slot.itemNumber) == 0);
  KESTRIM_FUZZ_CHECK(slot.maxBidDollars >= 0 && slot.maxBidCents >= 0 && slot.maxBidCents <= 99);
  KESTRIM_FUZZ_CHECK(slot.leadTime >= 0 && slot.leadTime <= 99);
  KESTRIM_FUZZ_CHECK(slot.EndTime().IsValid());

  // Our writers never put a line break before the first "^"; a row holding one would not
  // survive a rewrite, so it reads as blank.
  KESTRIM_FUZZ_CHECK(line.find_first_of("\r\n") > 50);

  for (const BlankRowForm form : {BlankRowForm::Long, BlankRowForm::Short}) {
    const std::string written = BidListFile::FormatLine(slot, form);
    KESTRIM_FUZZ_CHECK(written.find_first_of("\r\n") == std::string::npos);
    KESTRIM_FUZZ_CHECK(written.compare(0, 51, line, 0, 51) == 0);
    KESTRIM_FUZZ_CHECK(BidListFile::ParseLine(written) == slot);
  }
  return 0;
}
