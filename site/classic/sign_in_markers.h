#pragma once
// The marker texts of the auction site's sign-in answers, read by the credentials check and
// by the bid placement alike. The welcome marker is always tested first, so a piece holding
// both counts as signed in.

namespace kestrim {

inline constexpr const char* kWelcomeMarker = "Welcome to eBay";  // signed in
inline constexpr const char* kNotValidMarker = "not valid";       // user ID or password refused

}  // namespace kestrim
