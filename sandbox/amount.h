#pragma once
// Money on the practice site, in whole cents. Amounts travel as text the way the suite writes
// a maximum bid: dollars, optionally "." and one or two cents digits ("12.50", "12.5", "12").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrim::sandbox {

using Cents = std::int64_t;

// Largest amount the site accepts: a hundred million dollars.
inline constexpr Cents kMaxAmount = Cents{100'000'000} * 100;

// nullopt for anything else: signs, blanks, more than two cents digits, empty parts, or an
// amount above kMaxAmount.
std::optional<Cents> ParseAmount(std::string_view text);

// "12.50"
std::string FormatAmount(Cents amount);

}  // namespace kestrim::sandbox
