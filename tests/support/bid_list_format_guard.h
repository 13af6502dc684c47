#pragma once
// The program-wide bid list format switched for one test (as a program switches it at start-up
// from its data folder), and back to the classic one when the test ends, so later tests of the
// same binary find the format every program starts with.

#include "common/bid_list_file.h"

namespace kestrim::testing {

class BidListFormatGuard {
 public:
  explicit BidListFormatGuard(const BidListFormat& format) { BidListFile::UseFormat(format); }
  ~BidListFormatGuard() { BidListFile::UseFormat(kClassicBidList); }
  BidListFormatGuard(const BidListFormatGuard&) = delete;
  BidListFormatGuard& operator=(const BidListFormatGuard&) = delete;
};

}  // namespace kestrim::testing
