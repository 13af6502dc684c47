/*
 * Formats dollars and cents with two decimals: 205 cents show as ".05", -5 as ".00".
 */
#include "money_text.h"

namespace kestrim {

std::string MoneyText(std::int64_t dollars, int cents) {
  const int shown = cents < 0 ? 0 : cents % 100;
  return std::to_string(dollars) + (shown < 10 ? ".0" : ".") + std::to_string(shown);
}

}  // namespace kestrim
