/*
 * Turns dollar text into whole cents and back, with integer arithmetic throughout.
 */
#include "amount.h"

#include "common/money_text.h"
#include "digits.h"

namespace kestrim::sandbox {

std::optional<Cents> ParseAmount(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view dollars = text.substr(0, point);
  const std::string_view cents =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  // Twelve digits times 100 stay far inside 64 bits, so the sum cannot overflow before it is
  // compared with kMaxAmount.
  if (dollars.empty() || dollars.size() > 12 || !AllDigits(dollars)) return std::nullopt;
  if (point != std::string_view::npos && (cents.empty() || cents.size() > 2 || !AllDigits(cents))) {
    return std::nullopt;
  }
  Cents amount = 0;
  for (const char c : dollars) amount = amount * 10 + (c - '0');
  amount *= 100;
  // The first digit counts tens of cents: "12.5" gives 1200 + 50 = 1250, "12.05" gives 1200 + 0 +
  // 5 = 1205.
  if (!cents.empty()) amount += Cents{10} * (cents[0] - '0');
  if (cents.size() == 2) amount += cents[1] - '0';
  if (amount > kMaxAmount) return std::nullopt;
  return amount;
}

std::string FormatAmount(Cents amount) {
  return MoneyText(amount / 100, static_cast<int>(amount % 100));
}

}  // namespace kestrim::sandbox
