// The item-form token, form key and form pass value: which field of the bid form is sent back
// in the confirmation, and what becomes of a field that cannot be read whole.

#include <gtest/gtest.h>

#include <string>

#include "place_bid_fixture.h"
#include "site/classic/place_bid.h"

namespace kestrim::testing {
namespace {

// The value goes in unescaped, so it must not contain a double quote; "x&y=z" reaches the page
// just as written.
std::string Field(const std::string& name, const std::string& value) {
  // The value attribute directly follows the name. This layout matters: with an id between the
  // two, a key counts as unreadable, as a case further down shows.
  return "<input type=\"hidden\" name=\"" + name + "\" value=\"" + value + "\">\n";
}

// The part of the confirmation address that carries the three form values.
std::string SentValues(const std::string& confirmationUrl) {
  // Cutting at the next "&" works because an ampersand inside a value is sent as %26. For a value
  // at the end of the address, find returns npos and substr takes everything that is left.
  const auto value = [&confirmationUrl](const std::string& name) {
    const std::size_t start = confirmationUrl.find(name);
    // Keeps a parameter that was not sent apart from one sent empty.
    if (start == std::string::npos) return std::string("<missing>");
    const std::size_t from = start + name.size();
    return confirmationUrl.substr(from, confirmationUrl.find('&', from) - from);
  };
  // The names include their separator, so the token is found only as the first parameter of the
  // query.
  return value("?uiid=") + " " + value("&key=") + " " + value("&pass=");
}

TEST_F(PlaceBidTest, form_values_sent_with_the_confirmation) {
  // The longest value that is accepted; the next test shows 50 characters being refused.
  const std::string fortyNine(49, 'k');
  struct Case {
    const char* name;
    std::string bidForm;
    std::string sent;  // token, key and pass value as they appear in the confirmation
  };
  // The three values are joined by two blanks, so a lone key reads " k3 " and a form without
  // fields gives just the two blanks. The token keeps its first occurrence while the key and the
  // pass value take their last, which is why a later readable key makes up for an unreadable one.
  const Case cases[] = {
      {.name = "one of each",
       .bidForm = Field("uiid", "t1") + Field("key", "k1") + Field("pass", "p1"),
       .sent = "t1 k1 p1"},
      {.name = "the first token, the last key and the last pass value win",
       .bidForm = Field("uiid", "t1") + Field("key", "k1") + Field("pass", "p1") +
                  Field("uiid", "t2") + Field("key", "k2") + Field("pass", "p2"),
       .sent = "t1 k2 p2"},
      {.name = "fields not supplied are sent empty",
       .bidForm = "<html>no form</html>\n",
       .sent = "  "},
      {.name = "an empty key replaces an earlier one",
       .bidForm = Field("key", "k1") + Field("key", ""),
       .sent = "  "},
      {.name = "values are percent-encoded",
       .bidForm = Field("uiid", "a b") + Field("key", "x&y=z") + Field("pass", "1#2"),
       .sent = "a%20b x%26y%3Dz 1%232"},
      {.name = "49 characters are held whole",
       .bidForm = Field("key", fortyNine),
       .sent = " " + fortyNine + " "},
      {.name = "a token field and a key field on one line",
       .bidForm = "<input name=\"uiid\" value=\"t9\"><input name=\"key\" value=\"k9\">\n",
       .sent = "t9 k9 "},
      {.name = "an unreadable key replaced by a later readable one",
       .bidForm =
           "<input name=\"key\" value=\"" + std::string(50, 'x') + "\">\n" + Field("key", "k3"),
       .sent = " k3 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new client for each case, so that its request count starts at zero.
    PlacementWebClient web(m_clock);
    web.Serve(kSignInPagePrefix, kGoodSignInPage);
    web.Serve(kSignInPrefix, kGoodSignIn);
    web.Serve(kBidFormPrefix, c.bidForm);
    web.Serve(kConfirmationPrefix, kHighBidder);
    PlaceBidContext context{web, m_settings, m_scratch.Folder(), m_retry};
    // The confirmation page served is the same whatever was sent, so this result says nothing
    // about the values; the address is checked for them below.
    EXPECT_EQ(PlaceBid(context, "bidder1", "secret", "123456789", "12.50"), kBidHighBidder);
    // Sign-in page, sign-in, bid form and confirmation: the last one is read by index, so the
    // count is asserted first.
    ASSERT_EQ(web.Requests().size(), 4u);
    EXPECT_EQ(SentValues(web.Urls()[3]), c.sent);
  }
}

// A field that the form offers but that cannot be read whole would be sent cut or guessed;
// the placement reports a page parse error instead and sends no confirmation.
TEST_F(PlaceBidTest, unreadable_form_value_is_a_parse_error_without_confirmation) {
  // A line longer than one piece whose first piece ends inside the token's value.
  const std::string tokenCutByPiece = std::string(kMaxPieceLength - 30, ' ') +
                                      "<input name=\"uiid\" value=\"abcdefghijklmn" + "opq\">\n";
  struct Case {
    const char* name;
    std::string bidForm;
    // 5 is the page parse error; 7 is what the text "Auction ended" leads to.
    int result;
  };
  // In the cut token, the markup before the value takes 26 of the last 30 characters of the piece,
  // so at most "abcd" fits and the closing quote lies in the next piece. The link case fails
  // because its "uiid=" comes first and has no quotes; the proper field after it is not used. The
  // last case shows that an unreadable field does not stop the reading: a marker further down the
  // page still sets the result.
  const Case cases[] = {
      {.name = "key longer than 49 characters",
       .bidForm = Field("key", std::string(50, 'k')),
       .result = 5},
      {.name = "pass value longer than 49 characters",
       .bidForm = Field("pass", std::string(300, 'p')),
       .result = 5},
      {.name = "token without its closing quote in the piece",
       .bidForm = tokenCutByPiece,
       .result = 5},
      {.name = "token not in double quotes",
       .bidForm = "<a href=\"/bid?uiid=77&item=1\">\n" + Field("uiid", "t1"),
       .result = 5},
      {.name = "token field at the very end of the piece", .bidForm = "uiid=", .result = 5},
      {.name = "token name without an equals sign", .bidForm = "uiid\n", .result = 5},
      {.name = "key laid out otherwise",
       .bidForm = "<input name=\"key\" id=\"k\" value=\"k1\">\n",
       .result = 5},
      {.name = "key field at the very end of the piece",
       .bidForm = "<input name=\"key\"",
       .result = 5},
      {.name = "pass field without a closing quote",
       .bidForm = "<input name=\"pass\" value=\"p1\n",
       .result = 5},
      {.name = "a readable key replaced by a later unreadable one",
       .bidForm = Field("key", "k1") + Field("key", std::string(60, 'k')),
       .result = 5},
      {.name = "an unreadable first token is not replaced by a later one",
       .bidForm = Field("uiid", std::string(60, 't')) + Field("uiid", "t2"),
       .result = 5},
      {.name = "an error marker after an unreadable field still decides",
       .bidForm = Field("key", std::string(60, 'k')) + "Auction ended\n",
       .result = 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacementWebClient web(m_clock);
    web.Serve(kSignInPagePrefix, kGoodSignInPage);
    web.Serve(kSignInPrefix, kGoodSignIn);
    web.Serve(kBidFormPrefix, c.bidForm);
    // A confirmation sent by mistake would get a successful answer, so it would show up in both
    // the result and the count.
    web.Serve(kConfirmationPrefix, kHighBidder);
    PlaceBidContext context{web, m_settings, m_scratch.Folder(), m_retry};
    EXPECT_EQ(PlaceBid(context, "bidder1", "secret", "123456789", "12.50"), c.result);
    // Sign-in page, sign-in and bid form only; a fourth request would be the confirmation.
    EXPECT_EQ(web.Requests().size(), 3u);
  }
}

}  // namespace
}  // namespace kestrim::testing
