// The site's pages read with the suite's own cutting rules: pieces of at most 1023 characters
// ending after a line feed, markers searched piece by piece, the three bid form values and the
// item page's title and end time cut out at their fixed offsets. If a page drifts from what
// the suite reads, these tests fail.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages.h"
#include "scripted_web_client.h"

namespace kestrim::sandbox {
namespace {

// Cut as the web page reader cuts (AnswerPieces).
std::vector<std::string> Pieces(const std::string& page) {
  // practice_site_test.cpp splits its item pages with this same helper, so a change to the cutting
  // rule moves both sets of tests.
  return kestrim::testing::SplitIntoPieces(page);
}

// Looks within one piece only, so a marker that falls across the cut between two pieces is not
// found.
bool Has(const std::string& piece, const char* marker) {
  return piece.find(marker) != std::string::npos;
}

// Text from `start` up to the next double quote; "" when `start` lies beyond the piece.
std::string UpToQuote(const std::string& piece, std::size_t start) {
  // substr throws std::out_of_range for a start past the end. A start equal to the size is allowed
  // and gives an empty string.
  if (start > piece.size()) return {};
  const std::size_t end = piece.find('"', start);
  // Without a closing quote the value runs to the end of the piece.
  return piece.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Values that were not found stay empty, which the comparisons in the test then report as a
// mismatch.
struct FormValues {
  std::string token;
  std::string key;
  std::string pass;
};

// The three values follow different rules. The token comes from the first piece containing uiid
// and is then fixed, while key and pass are overwritten by each later piece that has their field
// name.
FormValues CutFormValues(const std::string& page) {
  FormValues values;
  bool tokenTaken = false;
  for (const std::string& piece : Pieces(page)) {
    if (!tokenTaken && Has(piece, "uiid")) {
      const std::size_t equals = piece.find('=', piece.find("uiid"));
      // Skips the equals sign and the opening quote. In name="uiid" value="A1B2C3" the first
      // equals sign after uiid is the one of value, so the cut starts at A.
      if (equals != std::string::npos) values.token = UpToQuote(piece, equals + 2);
      // Set even when no equals sign was found, so a later uiid never supplies the token.
      tokenTaken = true;
    }
    const std::size_t key = piece.find("name=\"key\"");
    // The 18 characters skipped are name="key" (10), one space and value=" (7). An extra space or
    // attribute between them in the page would shift the cut.
    if (key != std::string::npos) values.key = UpToQuote(piece, key + 4 + 14);
    const std::size_t pass = piece.find("name=\"pass\"");
    // One more than for key, because the field name is one letter longer: 11 + 1 + 7 = 19.
    if (pass != std::string::npos) values.pass = UpToQuote(piece, pass + 4 + 15);
  }
  return values;
}

// The verdict of the bid form page: 98, an error code, or -1 (go on to the confirmation).
int BidFormVerdict(const std::string& page) {
  // The first piece holding a marker decides, and the pieces after it are not looked at.
  for (const std::string& piece : Pieces(page)) {
    if (Has(piece, "Bid Confirmation")) return 98;
    // Within one piece the last matching test wins, so the order of these lines is a ranking: a
    // piece with both MakeBidErrorMinBid and "Auction ended" gives 7, not 1.
    int result = -1;
    if (Has(piece, "MakeBidErrorMinBid")) result = 1;
    if (Has(piece, "MakeBidErrorPassword")) result = 3;
    if (Has(piece, "Your password is not valid")) result = 3;
    if (Has(piece, "MakeBidErrorUserID")) result = 4;
    if (Has(piece, "PageParseError")) result = 5;
    if (Has(piece, "Authentication Error")) result = 6;
    if (Has(piece, "Auction ended")) result = 7;
    if (result >= 0) return result;
  }
  return -1;
}

// Reads the page that follows the bid form: 99 for the high bidder, 9 for outbid, 0 when no marker
// is found. MakeBidErrorMinBid is not among its markers, so a below-minimum page gives 0 here and
// 1 in BidFormVerdict.
int ConfirmationVerdict(const std::string& page) {
  for (const std::string& piece : Pieces(page)) {
    if (Has(piece, "AcceptBid_HighBidder")) return 99;
    int result = 0;
    // Tested first and so ranked lowest: an error marker in the same piece replaces the 9.
    if (Has(piece, "document.OutbidForm.maxbid")) result = 9;
    if (Has(piece, "MakeBidErrorPassword")) result = 3;
    if (Has(piece, "Your password is not valid")) result = 3;
    if (Has(piece, "MakeBidErrorUserID")) result = 4;
    if (Has(piece, "PageParseError")) result = 5;
    if (Has(piece, "Authentication Error")) result = 6;
    if (Has(piece, "Auction ended")) result = 7;
    if (result != 0) return result;
  }
  return 0;
}

// 1: signed in ("Welcome to eBay"), 8: refused ("not valid"), 0: neither.
int SignInVerdict(const std::string& page) {
  for (const std::string& piece : Pieces(page)) {
    if (Has(piece, "Welcome to eBay")) return 1;
    if (Has(piece, "not valid")) return 8;
  }
  return 0;
}

struct ItemReading {
  bool invalid = false;
  std::string title;
  int fields[6] = {-1, -1, -1, -1, -1, -1};  // year, month, day, hour, minute, second
};

// Reads the two characters at `at` as a number, the first of which may be a space: "07" and " 7"
// both give 7. Anything else gives -1.
int TwoDigits(const std::string& text, std::size_t at) {
  // Also catches a separator that was not found: the caller then passes npos - 2, and adding 2
  // gives npos, which is larger than the size.
  if (at + 2 > text.size()) return -1;
  std::size_t i = at;
  if (text[i] == ' ') ++i;
  int value = 0;
  for (; i < at + 2; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Goes through the pieces until it meets the invalid-item title or an end time and returns there.
// If neither appears, the fields stay at -1, though a title may have been read.
ItemReading ReadItemPage(const std::string& page) {
  // December is left out because it is the value that remains when none of these eleven match.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov"};
  ItemReading reading;
  for (const std::string& piece : Pieces(page)) {
    if (Has(piece, "title>Invalid Item")) {
      reading.invalid = true;
      return reading;
    }
    const std::size_t title = piece.find("><title>eBay: ");
    if (title != std::string::npos) {
      // 14 is the length of the marker just found, so the title starts right behind it.
      const std::size_t start = title + 14;
      const std::size_t paren = piece.find('(', start);
      // The cut stops at the first parenthesis and keeps the space before it, hence the trailing
      // space in the expected titles. Without a parenthesis the title is empty.
      reading.title = piece.substr(start, paren == std::string::npos ? 0 : paren - start);
      if (reading.title.size() > 40) reading.title.resize(40);
    }
    const std::size_t endTime = piece.find(" end time");
    if (endTime != std::string::npos) {
      // The marker has 9 characters and one space follows it, so the date begins with the month
      // name.
      const std::string date = piece.substr(endTime + 10);
      // Each separator is searched for from the one before. In "Jul-01-26 12:10:00 PDT" the dashes
      // are at 3 and 6, the colons at 12 and 15 and the space at 18. Starting the last search at
      // the second colon passes over the space between date and hour.
      const std::size_t dash1 = date.find('-');
      const std::size_t dash2 = date.find('-', dash1 + 1);
      const std::size_t colon1 = date.find(':', dash2);
      const std::size_t colon2 = date.find(':', colon1 + 1);
      const std::size_t space = date.find(' ', colon2);
      reading.fields[1] = 12;
      for (int m = 0; m < 11; ++m) {
        if (date.compare(0, 3, kMonths[m]) == 0) reading.fields[1] = m + 1;
      }
      // Day, hour, minute and second are the two characters before a separator, here 4 and 5 for
      // the day. The year is the two characters after the second dash.
      reading.fields[2] = TwoDigits(date, dash2 - 2);
      reading.fields[0] = 2000 + TwoDigits(date, dash2 + 1);
      reading.fields[3] = TwoDigits(date, colon1 - 2);
      reading.fields[4] = TwoDigits(date, colon2 - 2);
      reading.fields[5] = TwoDigits(date, space - 2);
      return reading;
    }
  }
  return reading;
}

Auction SomeAuction(std::string title, DateTime end) {
  return Auction{"1000000001", std::move(title), end, 1250, 50, "", 0, 0};
}

// The second title contains the very texts CutFormValues searches for, so its values come out
// right only if the page keeps a title from being taken for a form field.
TEST(SandboxPageReading, bid_form_values_are_cut_out_exactly_as_written) {
  struct Case {
    const char* title;
    BidForm form;
  };
  const Case cases[] = {
      {.title = "Brass ship clock", .form = {"A1B2C3", "K9", "P77"}},
      {.title = "Title with uiid and name=\"key\" inside it",
       .form = {"0123456789ABCDEF01234567", "FFEEDDCCBBAA998877665544",
                "00112233445566778899AABB"}},
      {.title = "(parenthesis) first", .form = {"T", "K", "P"}},
  };
  for (const Case& c : cases) {
    const std::string page =
        BidFormPage(SomeAuction(c.title, DateTime(2026, 7, 1, 12, 0, 0)), 1500, c.form);
    const FormValues values = CutFormValues(page);
    EXPECT_EQ(values.token, c.form.uiid) << c.title;
    EXPECT_EQ(values.key, c.form.key) << c.title;
    EXPECT_EQ(values.pass, c.form.pass) << c.title;
    EXPECT_EQ(BidFormVerdict(page), -1) << "the bid form must carry no marker";
  }
}

TEST(SandboxPageReading, item_page_title_line_gives_title_and_end_time) {
  struct Case {
    std::string title;
    DateTime end;
    std::string expectedTitle;
  };
  const Case cases[] = {
      {.title = "Brass ship clock",
       .end = DateTime(2026, 7, 24, 18, 30, 0),
       .expectedTitle = "Brass ship clock "},
      {.title = "A title that runs on well past the forty characters kept",
       .end = DateTime(2026, 12, 5, 4, 5, 6),
       .expectedTitle = "A title that runs on well past the forty"},
      {.title = "Mugs", .end = DateTime(2099, 1, 31, 23, 59, 59), .expectedTitle = "Mugs "},
  };
  for (const Case& c : cases) {
    const Auction auction = SomeAuction(c.title, c.end);
    const ItemReading reading =
        ReadItemPage(ItemPage(auction, SiteHosts{}, DateTime(2026, 7, 1, 12, 0, 0)));
    EXPECT_FALSE(reading.invalid);
    EXPECT_EQ(reading.title, c.expectedTitle);
    // Same order as ItemReading::fields: year, month, day, hour, minute, second.
    const int expected[6] = {c.end.Year(), c.end.Month(),  c.end.Day(),
                             c.end.Hour(), c.end.Minute(), c.end.Second()};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(reading.fields[i], expected[i]) << c.title << " " << i;
  }
  EXPECT_TRUE(ReadItemPage(InvalidItemPage("9999999999")).invalid);
}

// Each page goes through both readers, because the two know different markers. The high bidder
// page means nothing to BidFormVerdict (-1) but gives 99 as a confirmation.
TEST(SandboxPageReading, every_bid_page_carries_exactly_the_marker_of_its_outcome) {
  const Auction auction = SomeAuction("Brass ship clock", DateTime(2026, 7, 24, 18, 30, 0));
  struct Case {
    const char* name;
    std::string page;
    int bidForm;       // verdict when it stands as the bid form page
    int confirmation;  // verdict when it stands as the confirmation page
  };
  const Case cases[] = {
      {"below minimum", BelowMinimumPage(auction, 1000, 1300), 1, 0},
      {"ended", AuctionEndedPage(auction), 7, 7},
      {"no session", AuthenticationErrorPage(), 6, 6},
      {"form mismatch", PageParseErrorPage(), 5, 5},
      {"other user", UserIdErrorPage(), 4, 4},
      {"high bidder", HighBidderPage(auction, 2000), -1, 99},
      {"outbid", OutbidPage(auction, 2000, 2100), -1, 9},
      {"invalid item", InvalidItemPage("1000000009"), -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BidFormVerdict(c.page), c.bidForm) << c.name;
    EXPECT_EQ(ConfirmationVerdict(c.page), c.confirmation) << c.name;
  }
}

TEST(SandboxPageReading, sign_in_pages_carry_their_markers) {
  const SiteHosts hosts;
  EXPECT_EQ(SignInVerdict(SignedInPage("demo")), 1);
  EXPECT_EQ(SignInVerdict(SignInRefusedPage()), 8);
  bool hasKey = false;
  for (const std::string& piece : Pieces(SignInPage(hosts))) hasKey = hasKey || Has(piece, "key=");
  EXPECT_TRUE(hasKey);
}

// With 1100 spaces ahead of a line, its first piece is 1023 spaces and the next starts with the
// remaining 77 before the text. The marker therefore still lies whole in a later piece and the
// verdict stays 6.
TEST(SandboxPageReading, long_lines_put_the_filler_before_every_line) {
  const std::string page = WithLongLines(AuthenticationErrorPage(), 1100);
  for (const std::string& piece : Pieces(page)) {
    // Every line is now longer than one piece, so its first piece is filler only.
    if (piece.size() == 1023) {
      EXPECT_EQ(piece.find_first_not_of(' '), std::string::npos);
    }
  }
  EXPECT_EQ(BidFormVerdict(page), 6);
}

}  // namespace
}  // namespace kestrim::sandbox
