#include "max_bid.h"

#include <charconv>
#include <string_view>

#include "common/bid_field_rules.h"

namespace kestrim {
namespace {

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// An empty text passes, so ".50" reads as 0 dollars and 50 cents.
bool AllDigits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The value of a digits-only text; false when it does not fit. An empty text is 0.
bool ToInt(std::string_view digits, int& value) {
  value = 0;
  if (digits.empty()) return true;
  const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc{} && rest == digits.data() + digits.size();
}

}  // namespace

MaxBidCheck ParseMaxBid(std::string text, int& dollars, int& cents) {
  dollars = 0;
  cents = 0;

  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsWhiteSpace(text[first])) ++first;
  while (last > first && IsWhiteSpace(text[last - 1])) --last;
  text = text.substr(first, last - first);
  // The length before the comma is dropped decides how the cents are cut.
  const std::size_t length = text.size();
  if (length == 0) return kMaxBidUsable;

  if (const auto comma = text.find(','); comma != std::string::npos) text.erase(comma, 1);

  std::string_view dollarsPart = text;
  std::string centsPart = "00";
  if (const auto point = text.find('.'); point != std::string::npos) {
    if (text.size() - point - 1 > 2) return kMaxBidNotNumeric;
    dollarsPart = std::string_view(text).substr(0, point);
    if (length > 2) {
      centsPart = text.substr(text.size() - 2);
    } else {
      centsPart = std::string(1, text.back()) + "0";
    }
  }

  if (!AllDigits(dollarsPart) || !AllDigits(centsPart)) return kMaxBidNotNumeric;
  int parsedDollars = 0;
  int parsedCents = 0;
  // The field rule of the list itself, so that no amount is saved that bid.txt cannot hold.
  if (!ToInt(dollarsPart, parsedDollars) || !ToInt(centsPart, parsedCents) ||
      !IsMaxBid(parsedDollars, parsedCents)) {
    return kMaxBidNotNumeric;
  }
  dollars = parsedDollars;
  cents = parsedCents;
  if (dollars == 0 && cents >= 1) return kMaxBidBelowOneDollar;
  return kMaxBidUsable;
}

}  // namespace kestrim
