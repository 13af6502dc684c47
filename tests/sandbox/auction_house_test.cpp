/*
 * Tests the sandbox's auction rules directly on an AuctionHouse object that holds a single
 * auction. A bid goes through SignIn, OpenBidForm and Confirm in this order: the session from the
 * first opens the form, and the form's token, key and pass value must come back with the
 * confirmation. The current time is an argument of both bid calls, so a test can open the form
 * before the end and confirm at it. Bids are typed as dollar texts, while prices are kept in
 * cents. Find then shows what became of the price and the high bidder.
 */
#include "auction_house.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrim::sandbox {
namespace {

const DateTime kEnd(2026, 7, 1, 12, 10, 0);
const DateTime kBeforeEnd(2026, 7, 1, 12, 0, 0);

// The counter lives in the lambda, hence mutable, and gives T1, T2 and so on: values that differ
// from one another and repeat from run to run.
AuctionHouse::TokenSource CountingTokens() {
  return [n = 0]() mutable { return "T" + std::to_string(++n); };
}

// With a rival the auction starts with one bid: the rival leads with a maximum of highMax, while
// the price stays at the opening value. Without one it has no bids and an empty high bidder.
AuctionHouse MakeHouse(Cents price, Cents increment, std::optional<Cents> rival) {
  Auction auction{"1000000001", "Brass ship clock", kEnd, price, increment, "", 0, 0};
  if (rival) {
    auction.highBidder = kRivalBidder;
    auction.highMax = *rival;
    auction.bids = 1;
  }
  return AuctionHouse({{"demo", "demo-pass"}, {"alice", "wonder"}}, {auction}, CountingTokens());
}

Confirmation ConfirmationOf(const BidResult& form, const std::string& maxBid,
                            const std::string& user) {
  // Hands back what the form gave; the amount and user come from the caller, so a test can let
  // them differ from the form.
  return Confirmation{form.form.uiid, form.form.key, form.form.pass, "1000000001", maxBid, user};
}

TEST(SandboxAuctionHouse, outcomes_follow_the_bid_the_high_bid_and_the_clock) {
  struct Case {
    const char* name;
    std::optional<Cents> rival;
    const char* maxBid;
    DateTime now;
    bool signedIn;
    BidOutcome formOutcome;
    BidOutcome confirmOutcome;  // when the form was shown
    Cents priceAfter;
    const char* highBidderAfter;
  };
  // With a price of 1250 and an increment of 50, a winner pays the rival's maximum plus 50, but no
  // more than its own: 40.00 against 3000 gives 3050, 30.01 gives 3001. On a tie the earlier rival
  // stays ahead at 3000, and 20.00 pushes the rival to 2050. A first bid may equal the opening
  // price; after one, 12.99 misses 12.50 + 0.50 and is refused. The end second already counts as
  // ended.
  const Case cases[] = {
      {"first bid at the opening price", std::nullopt, "12.50", kBeforeEnd, true,
       BidOutcome::FormShown, BidOutcome::HighBidder, 1250, "demo"},
      {"first bid above the opening price", std::nullopt, "40", kBeforeEnd, true,
       BidOutcome::FormShown, BidOutcome::HighBidder, 1250, "demo"},
      {"above the rival's maximum", Cents{3000}, "40.00", kBeforeEnd, true, BidOutcome::FormShown,
       BidOutcome::HighBidder, 3050, "demo"},
      {"just above the rival's maximum", Cents{3000}, "30.01", kBeforeEnd, true,
       BidOutcome::FormShown, BidOutcome::HighBidder, 3001, "demo"},
      {"equal to the rival's maximum", Cents{3000}, "30.00", kBeforeEnd, true,
       BidOutcome::FormShown, BidOutcome::Outbid, 3000, kRivalBidder},
      {"below the rival's maximum", Cents{3000}, "20.00", kBeforeEnd, true, BidOutcome::FormShown,
       BidOutcome::Outbid, 2050, kRivalBidder},
      {"below the minimum", Cents{3000}, "12.99", kBeforeEnd, true, BidOutcome::BelowMinimum,
       BidOutcome::BelowMinimum, 1250, kRivalBidder},
      {"at the end second", std::nullopt, "20.00", kEnd, true, BidOutcome::Ended, BidOutcome::Ended,
       1250, ""},
      {"without a session", std::nullopt, "20.00", kBeforeEnd, false, BidOutcome::NoSession,
       BidOutcome::NoSession, 1250, ""},
      {"no amount", std::nullopt, "12.345", kBeforeEnd, true, BidOutcome::BadAmount,
       BidOutcome::BadAmount, 1250, ""},
  };
  for (const Case& c : cases) {
    AuctionHouse house = MakeHouse(1250, 50, c.rival);
    const std::string session = c.signedIn ? house.SignIn("demo", "demo-pass").value() : "";
    const BidResult form = house.OpenBidForm(session, "1000000001", c.maxBid, c.now);
    EXPECT_EQ(form.outcome, c.formOutcome) << c.name;
    // A refused form has nothing to confirm; the checks after this still show that a refusal left
    // price and high bidder alone.
    if (form.outcome == BidOutcome::FormShown) {
      const BidResult confirmed =
          house.Confirm(session, ConfirmationOf(form, c.maxBid, "demo"), c.now);
      EXPECT_EQ(confirmed.outcome, c.confirmOutcome) << c.name;
    }
    const Auction after = house.Find("1000000001").value();
    EXPECT_EQ(after.price, c.priceAfter) << c.name;
    EXPECT_EQ(after.highBidder, c.highBidderAfter) << c.name;
  }
}

TEST(SandboxAuctionHouse, confirmation_must_return_the_form_it_was_given) {
  struct Case {
    const char* name;
    void (*alter)(Confirmation&);
    DateTime now;
    BidOutcome expected;
  };
  // The amount is compared by value, so 20 answers a form opened for 20.00. Another user gives an
  // outcome of its own, UserMismatch, and the account's password does not pass for the form's pass
  // value.
  const Case cases[] = {
      {"unchanged", [](Confirmation&) {}, kBeforeEnd, BidOutcome::HighBidder},
      {"other token", [](Confirmation& c) { c.uiid += "X"; }, kBeforeEnd, BidOutcome::FormMismatch},
      {"other key", [](Confirmation& c) { c.key = ""; }, kBeforeEnd, BidOutcome::FormMismatch},
      {"other pass value", [](Confirmation& c) { c.pass = "demo-pass"; }, kBeforeEnd,
       BidOutcome::FormMismatch},
      {"other amount", [](Confirmation& c) { c.maxBid = "99.00"; }, kBeforeEnd,
       BidOutcome::FormMismatch},
      {"same amount written shorter", [](Confirmation& c) { c.maxBid = "20"; }, kBeforeEnd,
       BidOutcome::HighBidder},
      {"other item", [](Confirmation& c) { c.item = "1000000002"; }, kBeforeEnd,
       BidOutcome::FormMismatch},
      {"other user", [](Confirmation& c) { c.user = "alice"; }, kBeforeEnd,
       BidOutcome::UserMismatch},
      {"ended since the form", [](Confirmation&) {}, kEnd, BidOutcome::Ended},
  };
  for (const Case& c : cases) {
    AuctionHouse house = MakeHouse(1250, 50, std::nullopt);
    const std::string session = house.SignIn("demo", "demo-pass").value();
    // Opened before the end in each case; the case's time applies to the confirmation alone.
    const BidResult form = house.OpenBidForm(session, "1000000001", "20.00", kBeforeEnd);
    ASSERT_EQ(form.outcome, BidOutcome::FormShown);
    Confirmation confirmation = ConfirmationOf(form, "20.00", "demo");
    c.alter(confirmation);
    EXPECT_EQ(house.Confirm(session, confirmation, c.now).outcome, c.expected) << c.name;
    const bool placed = c.expected == BidOutcome::HighBidder;
    EXPECT_EQ(house.Find("1000000001")->highBidder, placed ? "demo" : "") << c.name;
  }
}

TEST(SandboxAuctionHouse, form_of_one_session_cannot_be_confirmed_by_another) {
  AuctionHouse house = MakeHouse(1250, 50, std::nullopt);
  const std::string demo = house.SignIn("demo", "demo-pass").value();
  const std::string alice = house.SignIn("alice", "wonder").value();
  const BidResult form = house.OpenBidForm(demo, "1000000001", "20.00", kBeforeEnd);
  // Alice's session and user name agree, so the form opened by the other session is the one thing
  // wrong.
  EXPECT_EQ(house.Confirm(alice, ConfirmationOf(form, "20.00", "alice"), kBeforeEnd).outcome,
            BidOutcome::FormMismatch);
  EXPECT_EQ(house.Confirm("", ConfirmationOf(form, "20.00", "demo"), kBeforeEnd).outcome,
            BidOutcome::NoSession);
}

TEST(SandboxAuctionHouse, a_retried_confirmation_bids_again_without_raising_the_price) {
  AuctionHouse house = MakeHouse(1250, 50, Cents{3000});
  const std::string session = house.SignIn("demo", "demo-pass").value();
  const BidResult form = house.OpenBidForm(session, "1000000001", "40.00", kBeforeEnd);
  const Confirmation confirmation = ConfirmationOf(form, "40.00", "demo");
  EXPECT_EQ(house.Confirm(session, confirmation, kBeforeEnd).outcome, BidOutcome::HighBidder);
  // The first confirmation took the lead at 3000 + 50 = 3050. The same form is accepted again, and
  // demo must not bid against itself, so the price stays 3050.
  EXPECT_EQ(house.Confirm(session, confirmation, kBeforeEnd).outcome, BidOutcome::HighBidder);
  EXPECT_EQ(house.Find("1000000001")->price, 3050);
}

TEST(SandboxAuctionHouse, sign_in_needs_a_listed_pair_and_bids_need_a_listed_item) {
  AuctionHouse house = MakeHouse(1250, 50, std::nullopt);
  // User name and password are both compared with regard to case.
  EXPECT_FALSE(house.SignIn("demo", "Demo-pass"));
  EXPECT_FALSE(house.SignIn("Demo", "demo-pass"));
  EXPECT_FALSE(house.CheckCredentials("demo", ""));
  EXPECT_TRUE(house.CheckCredentials("alice", "wonder"));
  const std::string session = house.SignIn("demo", "demo-pass").value();
  EXPECT_EQ(house.OpenBidForm(session, "9999999999", "20.00", kBeforeEnd).outcome,
            BidOutcome::UnknownItem);
}

}  // namespace
}  // namespace kestrim::sandbox
