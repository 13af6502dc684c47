// The network retry of the bid placement: the first failure of the program run costs one wait
// of 5 seconds and the same request again; any later one, in this placement or a later one,
// shows the message and ends the program with status 1.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fatal_network_message.h"
#include "place_bid_fixture.h"
#include "site/classic/place_bid.h"

namespace kestrim::testing {
namespace {
using namespace std::chrono_literals;

using PlaceBidRetryTest = PlaceBidTest;

TEST_F(PlaceBidRetryTest, first_failure_waits_five_seconds_and_repeats_the_same_request) {
  struct Case {
    const char* name;
    int request;              // 1 sign-in page, 2 sign-in, 3 bid form, 4 confirmation
    std::size_t afterPieces;  // ScriptedWebClient::kAtOpen, or pieces read before the failure
    const char* copyFile;
    std::string copy;  // the copy file of that request afterwards
  };
  const Case cases[] = {
      {.name = "sign-in page fails to open",
       .request = 1,
       .afterPieces = ScriptedWebClient::kAtOpen,
       .copyFile = "123456789A",
       .copy = "<html><head><title>Sign In</title></head>\n"
               "<form action=\"https://signin.example.test/ws/eBayISAPI.dll?SignIn&key=a1b2\">\n"},
      {.name = "sign-in breaks after one piece",
       .request = 2,
       .afterPieces = 1,
       .copyFile = "123456789B",
       .copy = "<html>\n<html>\n<h1>Welcome to eBay</h1>\n"},
      {.name = "bid form breaks after two pieces",
       .request = 3,
       .afterPieces = 2,
       .copyFile = "123456789C",
       .copy = "<html><title>Review bid</title>\n"
               "<input type=\"hidden\" name=\"uiid\" value=\"tok-1\">\n" +
               std::string(kGoodBidForm)},
      {.name = "confirmation fails to open",
       .request = 4,
       .afterPieces = ScriptedWebClient::kAtOpen,
       .copyFile = "123456789D",
       .copy = kHighBidder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacementWebClient web(m_clock);
    web.Serve(kSignInPagePrefix, kGoodSignInPage);
    web.Serve(kSignInPrefix, kGoodSignIn);
    web.Serve(kBidFormPrefix, kGoodBidForm);
    web.Serve(kConfirmationPrefix, kHighBidder);
    web.Fail(c.request, c.afterPieces, "Connection reset by peer");
    NetworkRetry retry(m_clock);
    PlaceBidContext context{web, m_settings, m_scratch.Folder(), retry};

    EXPECT_EQ(PlaceBid(context, "bidder1", "secret", "123456789", "12.50"), kBidHighBidder);

    const auto& requests = web.Requests();
    ASSERT_EQ(requests.size(), 5u);
    const std::size_t failed = static_cast<std::size_t>(c.request - 1);
    EXPECT_EQ(requests[failed + 1].url, requests[failed].url);
    EXPECT_EQ(requests[failed + 1].at - requests[failed].at, 5s);
    EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(c.copyFile)), c.copy);
    EXPECT_TRUE(retry.Used());
    EXPECT_TRUE(m_windows.MessageBoxes().empty());
  }
}

TEST_F(PlaceBidRetryTest, repeated_bid_form_gives_its_own_values_not_those_of_the_broken_one) {
  // The repeated bid form offers another token; the values sent all come from that one form.
  m_web.Serve(kBidFormPrefix,
              std::vector<std::string>{"<input name=\"uiid\" value=\"early\">\nmore\nmore\n",
                                       "<input name=\"uiid\" value=\"late\">\n"
                                       "<input name=\"key\" value=\"k2\">\n"});
  m_web.Fail(3, 2, "Connection reset by peer");
  ASSERT_EQ(Place(), kBidHighBidder);
  ASSERT_EQ(m_web.Urls().size(), 5u);
  EXPECT_TRUE(m_web.Urls()[4].starts_with(std::string(kConfirmationPrefix) + "late&"));
  EXPECT_NE(m_web.Urls()[4].find("&key=k2&"), std::string::npos);
}

TEST_F(PlaceBidRetryTest, second_failure_shows_the_error_and_ends_the_program_with_status_1) {
  struct Case {
    const char* name;
    int firstFailure;
    int secondFailure;  // request number over both placements (a placement sends 4)
    std::string text;
    std::string message;
    std::size_t requests;
  };
  const Case cases[] = {
      {.name = "the repeat itself fails",
       .firstFailure = 2,
       .secondFailure = 3,
       .text = "Operation timed out after 10000 milliseconds",
       .message = "Ebay server error - Operation timed out after 10000 milliseconds",
       .requests = 3},
      {.name = "a later request of the same placement fails",
       .firstFailure = 1,
       .secondFailure = 5,
       .text = "Could not resolve host: offer.example.test",
       .message = "Ebay server error - Could not resolve host: offer.example.test",
       .requests = 5},
      {.name = "a later placement fails, without error text",
       .firstFailure = 3,
       .secondFailure = 5 + 2,
       .text = "",
       .message = "there was an internet get exception.",
       .requests = 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::HeadlessBackend windows;
    PlacementWebClient web(m_clock);
    web.Serve(kSignInPagePrefix, kGoodSignInPage);
    web.Serve(kSignInPrefix, kGoodSignIn);
    web.Serve(kBidFormPrefix, kGoodBidForm);
    web.Serve(kConfirmationPrefix, kHighBidder);
    web.Fail(c.firstFailure, ScriptedWebClient::kAtOpen, "Connection refused");
    web.Fail(c.secondFailure, 0, c.text);
    NetworkRetry retry(m_clock);
    PlaceBidContext context{web, m_settings, m_scratch.Folder(), retry};

    // Placements go on until one fails fatally; a placement that returns had only the first
    // failure.
    EXPECT_EQ(FatalNetworkMessage([&] {
                for (int placement = 0; placement < 2; ++placement) {
                  EXPECT_EQ(PlaceBid(context, "bidder1", "secret", "123456789", "12.50"),
                            kBidHighBidder);
                }
              }),
              c.message);
    EXPECT_EQ(web.Requests().size(), c.requests);
  }
}

}  // namespace
}  // namespace kestrim::testing
