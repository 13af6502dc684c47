// BidFormValues on a bid form page of any bytes, fed one line at a time as the page reader
// hands out pieces. Properties: a value taken is at most kMaxFormValueLength characters and
// holds no double quote or line feed; when the form is readable, a page written with the
// three values in the documented layout reads back as the same three values.

#include "fuzz_check.h"
#include "site/classic/place_bid_form_values.h"

using kestrim::BidFormValues;

namespace {

void FeedLines(BidFormValues& values, std::string_view page) {
  std::size_t start = 0;
  while (start < page.size()) {
    const std::size_t end = page.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? page.size() : end + 1;
    values.TakeFrom(page.substr(start, stop - start));
    start = stop;
  }
}

void CheckValue(const std::string& value) {
  KESTRIM_FUZZ_CHECK(value.size() <= kestrim::kMaxFormValueLength);
  KESTRIM_FUZZ_CHECK(value.find_first_of("\"\n") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BidFormValues values;
  FeedLines(values, kestrim::fuzz::AsText(data, size));
  CheckValue(values.Token());
  CheckValue(values.Key());
  CheckValue(values.Pass());
  if (!values.Readable()) return 0;

  const std::string page = "<form>\n<input type=\"hidden\" name=\"uiid\" value=\"" +
                           values.Token() + "\">\n<input type=\"hidden\" name=\"key\" value=\"" +
                           values.Key() + "\">\n<input type=\"hidden\" name=\"pass\" value=\"" +
                           values.Pass() + "\">\n</form>\n";
  BidFormValues reread;
  FeedLines(reread, page);
  KESTRIM_FUZZ_CHECK(reread.Readable());
  KESTRIM_FUZZ_CHECK(reread.Token() == values.Token());
  KESTRIM_FUZZ_CHECK(reread.Key() == values.Key());
  KESTRIM_FUZZ_CHECK(reread.Pass() == values.Pass());
  return 0;
}
