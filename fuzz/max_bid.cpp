// ParseMaxBid on a typed maximum bid of any bytes. Properties: dollars and cents are never
// negative, cents are 0 to 99; a text that is not numeric leaves both 0; below one dollar is
// 0 dollars and some cents; a usable amount written back as "D.CC" (and, from 1,000 on, with
// a thousands comma) reads as the same amount.

#include "bid_entry/max_bid.h"

#include "fuzz_check.h"

using kestrim::MaxBidCheck;

namespace {

std::string TwoDigits(int cents) {
  return std::string(1, char('0' + cents / 10)) + char('0' + cents % 10);
}

void CheckReadsAs(const std::string& text, int dollars, int cents) {
  int rereadDollars = -1;
  int rereadCents = -1;
  const MaxBidCheck check = kestrim::ParseMaxBid(text, rereadDollars, rereadCents);
  KESTRIM_FUZZ_CHECK(check != kestrim::kMaxBidNotNumeric);
  KESTRIM_FUZZ_CHECK(rereadDollars == dollars && rereadCents == cents);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int dollars = -1;
  int cents = -1;
  const MaxBidCheck check =
      kestrim::ParseMaxBid(std::string(kestrim::fuzz::AsText(data, size)), dollars, cents);
  KESTRIM_FUZZ_CHECK(dollars >= 0 && cents >= 0 && cents <= 99);
  switch (check) {
    case kestrim::kMaxBidNotNumeric:
      KESTRIM_FUZZ_CHECK(dollars == 0 && cents == 0);
      return 0;
    case kestrim::kMaxBidBelowOneDollar:
      KESTRIM_FUZZ_CHECK(dollars == 0 && cents >= 1);
      break;
    case kestrim::kMaxBidUsable:
      KESTRIM_FUZZ_CHECK(dollars >= 1 || cents == 0);
      break;
    default:
      KESTRIM_FUZZ_CHECK(!"a check outside the three named ones");
  }
  const std::string plain = std::to_string(dollars);
  CheckReadsAs(plain + "." + TwoDigits(cents), dollars, cents);
  if (plain.size() > 3) {
    CheckReadsAs(plain.substr(0, plain.size() - 3) + "," + plain.substr(plain.size() - 3) + "." +
                     TwoDigits(cents),
                 dollars, cents);
  }
  return 0;
}
