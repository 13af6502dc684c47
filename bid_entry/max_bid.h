#pragma once
// The maximum bid of one row as typed ("25", "25.50", "1,250.00") read as whole dollars and
// cents. The field itself keeps the text as typed; only these two numbers are saved.

#include <string>

namespace kestrim {

enum MaxBidCheck : int {
  kMaxBidUsable = 0,          // also an empty field, read as 0.00
  kMaxBidNotNumeric = 1,      // "MAXBID AMOUNT MUST BE NUMERIC"
  kMaxBidBelowOneDollar = 2,  // "MAXBID AMOUNT MUST BE 1.00 OR GREATER"
};

// Sets dollars and cents to 0, then reads `text`:
//   "25" -> 25.00; "25.50" -> 25.50; "1,250.00" -> 1250.00 (only the first comma is dropped);
//   "" and "0" -> 0.00, usable here (a new item refuses a zero bid in the lookup);
//   ".5" and "0.99" -> below one dollar;
//   "1.5", "5.", "$25", "-5" -> not numeric (the cents are the last two characters);
//   "12.345" -> not numeric: more than two characters after the point would silently become
//   a different amount (12.45);
//   a dollars part too large for the 32-bit field -> not numeric.
MaxBidCheck ParseMaxBid(std::string text, int& dollars, int& cents);

}  // namespace kestrim
