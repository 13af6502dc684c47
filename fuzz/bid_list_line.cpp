// BidListFile::ParseLine on one line of bid.txt. Properties: a row that reads as an item has
// every field in range and a valid end time, and writing it and reading it back gives the
// same row in both blank-row forms; whatever the line, its written form is one line.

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

  for (const BlankRowForm form : {BlankRowForm::Long, BlankRowForm::Short}) {
    const std::string written = BidListFile::FormatLine(slot, form);
    KESTRIM_FUZZ_CHECK(written.find_first_of("\r\n") == std::string::npos);
    const BidSlot reread = BidListFile::ParseLine(written);
    // Line breaks inside the item or description are written as spaces (one row stays one
    // line); every other character, and every number, comes back as it was.
    BidSlot expected = slot;
    for (std::string* text : {&expected.itemNumber, &expected.description}) {
      for (char& c : *text) {
        if (c == '\r' || c == '\n') c = ' ';
      }
    }
    if (expected.statusFlag == '\r' || expected.statusFlag == '\n') expected.statusFlag = ' ';
    if (expected.IsBlank()) {
      KESTRIM_FUZZ_CHECK(reread.IsBlank());
    } else {
      KESTRIM_FUZZ_CHECK(reread == expected);
    }
  }
  return 0;
}
