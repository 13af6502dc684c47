#pragma once
// What a site answers about the sign-in details of a data folder (AuctionSite): whether it takes
// a user ID with a password, and whether the details stored in the folder can be used.

#include <string>

namespace kestrim {

// Whether the site takes a user ID with a password.
enum class PairVerdict { Accepted, Rejected };

// The launcher's test of the folder's sign-in details, before it starts a program that signs in
// with them. Usable when stored and without a problem.
struct SignInDetailsTest {
  // false: none are stored (no wor.txt), which the launcher asks for in its own words.
  bool stored = true;
  // Stored but not usable: the status line's words (without the launcher's padding).
  std::string problem;
  // Usable, and the user is told this first, in a box (a password file that was open to others).
  std::string notice;

  bool Usable() const { return stored && problem.empty(); }
};

}  // namespace kestrim
