#pragma once
// An amount of money as every part of the suite writes it, and as the sites take it: whole
// dollars, ".", cents as two digits. 12 dollars 5 cents -> "12.05"; 7 dollars -> "7.00".

#include <cstdint>
#include <string>

namespace kestrim {

// Cents outside 0 to 99 are taken modulo 100, negative ones as 0.
std::string MoneyText(std::int64_t dollars, int cents);

// An amount as the bid list holds a maximum bid: whole dollars and cents (0 to 99).
struct Money {
  int dollars = 0;
  int cents = 0;

  bool IsZero() const { return dollars == 0 && cents == 0; }
  // MoneyText of the amount: "12.05".
  std::string Text() const { return MoneyText(dollars, cents); }
  bool operator==(const Money&) const = default;
};

}  // namespace kestrim
