// ItemLookup against item pages served by the fake item site: what it reads, what it leaves
// in verify.data, and the one network retry of a run.

#include "site/classic/item_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "bid_entry_harness.h"
#include "fatal_network_message.h"
#include "scratch_dir.h"
#include "site/test_item_site.h"
#include "throwing_exit.h"

namespace kestrim {
namespace {

using testing::FakeItemSite;
using testing::InvalidItemPage;
using testing::ItemPage;
using testing::ItemUrl;
using testing::ScratchDir;

// Takes the page by value, so the caller's text keeps its carriage returns. The pages in these
// tests are served with "\r\n", while the copy in verify.data holds bare "\n", so an expected copy
// has to pass through here first.
std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// Reading stops at the piece that holds the end time: the copy ends with the title line.
std::string CopyUpToTitleLine(const std::string& page) {
  // The search below runs on the stripped text, so its offsets already fit the text that is cut.
  const std::string text = WithoutCarriageReturns(page);
  // The cut includes the newline that follows "<title>". If the title or that newline is absent,
  // find gives npos, npos + 1 wraps to 0, and the result is an empty string.
  return text.substr(0, text.find('\n', text.find("<title>")) + 1);
}

// Fills up to the fixed description width: "Brass telescope 20c " has 20 characters and gets 20
// spaces. Text must not exceed 40 characters, because the unsigned subtraction would wrap and the
// string constructor would throw.
std::string Padded(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

// Lies before the 18:30:00 end time that ItemPage gives by default, so a request with the default
// time never finds that auction ended.
const DateTime kNoon(2005, 7, 24, 12, 0, 0);

ItemLookupRequest Request(const std::string& item, int dollars = 25, int cents = 0,
                          const DateTime& now = kNoon) {
  return {.itemNumber = item, .maxBid = {dollars, cents}, .now = now};
}

class ItemLookupTest : public testing::InScratchDir {
 protected:
  // As every program looks items up: inside the test item's wrapper.
  ItemLookupResult Lookup(const ItemLookupRequest& request) {
    return site::WithTestItem(request, ItemLookup(m_context, request));
  }
  std::string VerifyData() const { return ScratchDir::ReadFile(m_scratch.File(kVerifyFileName)); }
  std::chrono::seconds SimulatedTimePassed() {
    return std::chrono::duration_cast<std::chrono::seconds>(m_pcClock.UtcNow() - m_start);
  }

  FakeItemSite m_site;
  ui::HeadlessBackend m_backend{"KESTRIM BID ENTRY"};
  PcClock::TimePoint m_start = std::chrono::sys_days{std::chrono::year{2005} / 7 / 24};
  ManualPcClock m_pcClock{m_start};
  ThrowingExit m_exit;
  NetworkRetry m_retry{m_pcClock};
  Settings m_settings = testing::TestSettings();
  ItemLookupContext m_context{m_site, m_settings, m_scratch.Folder(), m_retry};
};

TEST_F(ItemLookupTest, blank_short_and_zero_bid_rows_are_answered_without_traffic) {
  struct Case {
    std::string item;
    int dollars, cents;
    LookupResult code;
    bool blankRow;
  };
  const Case cases[] = {
      {"", 5, 50, LookupResult::Ok, true},
      {" ", 5, 50, LookupResult::Ok, true},
      {std::string(10, ' '), 5, 50, LookupResult::Ok, true},
      {"12345", 5, 50, LookupResult::NotTenDigits, false},
      {"12345678901", 5, 50, LookupResult::NotTenDigits, false},
      {"1234567890", 0, 0, LookupResult::ZeroBid, false},
  };
  for (const Case& c : cases) {
    ScratchDir::WriteFile(m_scratch.File(kVerifyFileName), "the page of an earlier lookup\n");
    const ItemLookupResult result = Lookup(Request(c.item, c.dollars, c.cents));
    EXPECT_EQ(result.code, c.code) << '"' << c.item << '"';
    EXPECT_EQ(result.blankRow, c.blankRow) << '"' << c.item << '"';
    EXPECT_EQ(result.statusFlag, ' ');
    EXPECT_EQ(result.description, std::string(40, ' '));
    EXPECT_FALSE(result.endTime.has_value());
    EXPECT_TRUE(std::filesystem::exists(m_scratch.File(kVerifyFileName)));
    EXPECT_EQ(VerifyData(), "") << '"' << c.item << '"';
  }
  EXPECT_TRUE(m_site.Urls().empty());
}

TEST_F(ItemLookupTest, listed_item_gives_title_flag_and_end_time_and_leaves_the_page_copy) {
  const std::string page = ItemPage("1234567890", "Brass telescope 20c");
  m_site.Serve(ItemUrl("1234567890"), page);

  // One second before the end time, the latest moment that is still plainly open.
  const ItemLookupResult result =
      Lookup(Request("1234567890", 12, 50, DateTime(2005, 7, 24, 18, 29, 59)));
  EXPECT_EQ(result.code, LookupResult::Ok);
  EXPECT_FALSE(result.blankRow);
  EXPECT_EQ(result.statusFlag, 'V');
  // The title runs up to the "(", so the space in front of the parenthesis belongs to the
  // description.
  EXPECT_EQ(result.description, Padded("Brass telescope 20c "));
  EXPECT_EQ(result.endTime, DateTime(2005, 7, 24, 18, 30, 0));
  EXPECT_EQ(VerifyData(), CopyUpToTitleLine(page));
  EXPECT_EQ(VerifyData().find('\r'), std::string::npos);
  ASSERT_EQ(m_site.Urls().size(), 1u);
  EXPECT_EQ(m_site.Urls()[0], "http://item.test/ws/eBayISAPI.dll?ViewItem&item=1234567890");
}

TEST_F(ItemLookupTest, auction_ends_when_the_site_time_is_later_than_the_end_time) {
  m_site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
  struct Case {
    DateTime now;
    LookupResult result;
  };
  // The comparison is strict: at 18:30:00 exactly the item is still Ok, and one second later it is
  // Ended. In the last row every field except the year is smaller than in the end time, so a
  // comparison that did not put the year first would get it wrong.
  const Case cases[] = {
      {DateTime(2005, 7, 24, 18, 29, 59), LookupResult::Ok},
      {DateTime(2005, 7, 24, 18, 30, 0), LookupResult::Ok},
      {DateTime(2005, 7, 24, 18, 30, 1), LookupResult::Ended},
      {DateTime(2006, 1, 1, 0, 0, 0), LookupResult::Ended},
  };
  for (const Case& c : cases) {
    const ItemLookupResult result = Lookup(Request("1234567890", 25, 0, c.now));
    EXPECT_EQ(result.code, c.result) << c.now.ToString();
    // An ended item still comes back verified with its end time: the caller saves it.
    EXPECT_EQ(result.statusFlag, 'V');
    EXPECT_EQ(result.endTime, DateTime(2005, 7, 24, 18, 30, 0));
  }
}

// Both numbers are served the same page, so the different answers come from the item number alone.
// For 9999999999 the description and the end time are fixed values, not read from the page.
TEST_F(ItemLookupTest, invalid_item_page_refuses_an_item_but_verifies_the_test_item) {
  m_site.Serve(ItemUrl("1234567890"), InvalidItemPage());
  m_site.Serve(ItemUrl("9999999999"), InvalidItemPage());

  const ItemLookupResult unknown = Lookup(Request("1234567890"));
  EXPECT_EQ(unknown.code, LookupResult::NotListed);
  EXPECT_EQ(unknown.statusFlag, ' ');
  EXPECT_EQ(unknown.description, std::string(40, ' '));
  EXPECT_FALSE(unknown.endTime.has_value());
  // Reading stops at the piece with the marker.
  EXPECT_EQ(VerifyData(), "<html>\n<head><title>Invalid Item</title></head>\n");

  const ItemLookupResult test = Lookup(Request("9999999999", 1));
  EXPECT_EQ(test.code, LookupResult::Ok);
  EXPECT_EQ(test.statusFlag, 'V');
  EXPECT_EQ(test.description, "***THIS IS A TEST***THIS IS A TEST******");
  EXPECT_EQ(test.endTime, DateTime(2029, 9, 9, 9, 9, 9));
}

TEST_F(ItemLookupTest, title_longer_than_40_characters_is_cut) {
  m_site.Serve(ItemUrl("1234567890"),
               ItemPage("1234567890", "Antique brass telescope with oak tripod and leather case"));
  const ItemLookupResult result = Lookup(Request("1234567890"));
  EXPECT_EQ(result.code, LookupResult::Ok);
  // Character 40 is the space after "tripod", so the cut text happens to need no padding.
  EXPECT_EQ(result.description, "Antique brass telescope with oak tripod ");
}

TEST_F(ItemLookupTest, title_without_a_readable_end_time_is_reported_and_keeps_the_end_time) {
  struct Case {
    const char* name;
    std::string page;
  };
  // Each row breaks the end time in another way: no " end time" text, a date without a time, a day
  // of one digit where two characters are expected, and a title with no parenthesis at all. The
  // title itself is readable in all four, so the item still comes back with flag V.
  const Case cases[] = {
      {"no end-time marker",
       "<html>\r\n<head><title>eBay: Brass telescope (item 1234567890)</title>\r\n</html>\r\n"},
      {"incomplete date", ItemPage("1234567890", "Brass telescope", "Jul-24-05")},
      {"one-digit day", ItemPage("1234567890", "Brass telescope", "Jul-4-05 18:30:00")},
      {"no parenthesis", "<html>\r\n<head><title>eBay: Brass telescope</title>\r\n</html>\r\n"},
  };
  for (const Case& c : cases) {
    m_site.Serve(ItemUrl("1234567890"), c.page);
    const ItemLookupResult result = Lookup(Request("1234567890"));
    EXPECT_EQ(result.code, LookupResult::NoEndTime) << c.name;
    EXPECT_EQ(result.statusFlag, 'V') << c.name;
    // Only the 15 characters of "Brass telescope" are compared, since the rest differs by row:
    // without a parenthesis the description runs on into "</title>".
    EXPECT_EQ(result.description.substr(0, 15), "Brass telescope") << c.name;
    EXPECT_FALSE(result.endTime.has_value()) << c.name;
  }
}

TEST_F(ItemLookupTest, page_without_any_marker_is_not_recognised) {
  struct Case {
    const char* name;
    std::string page;  // empty: the fake site's not-found page, whose status is no failure
    std::string inCopy;
  };
  const Case cases[] = {
      {"error page", "", "404 Not Found"},
      {"sign-in page", "<html><head><title>Sign in</title></head></html>\r\n", "Sign in"},
      {"empty answer", " ", " "},
  };
  for (const Case& c : cases) {
    FakeItemSite site;
    if (!c.page.empty()) site.Serve(ItemUrl("1234567890"), c.page);
    const ItemLookupResult result = ItemLookup(
        {.web = site, .settings = m_settings, .folder = m_scratch.Folder(), .retry = m_retry},
        Request("1234567890"));
    EXPECT_EQ(result.code, LookupResult::PageNotRecognised) << c.name;
    EXPECT_EQ(result.statusFlag, ' ') << c.name;
    EXPECT_EQ(result.description, std::string(40, ' ')) << c.name;
    EXPECT_FALSE(result.endTime.has_value()) << c.name;
    EXPECT_NE(VerifyData().find(c.inCopy), std::string::npos) << c.name;
  }
}

// An item number that is not ten digits never reaches the site (the field rules), and the
// request builder encodes whatever it is given.
TEST_F(ItemLookupTest, item_number_is_percent_encoded_in_the_request) {
  for (const std::string& item : {std::string("12&4=6 890"), std::string("12345\0"
                                                                         "7890",
                                                                         10)}) {
    EXPECT_EQ(Lookup(Request(item)).code, LookupResult::NotTenDigits);
  }
  EXPECT_TRUE(m_site.Urls().empty());
  EXPECT_EQ(ItemViewUrl(m_settings, "12&4=6 890"),
            "http://item.test/ws/eBayISAPI.dll?ViewItem&item=12%264%3D6%20890");
}

TEST_F(ItemLookupTest, first_failure_waits_five_seconds_and_repeats_the_request) {
  const std::string page = ItemPage("1234567890", "Brass telescope");
  const std::string firstPiece = "<html>\n";
  struct Case {
    const char* name;
    bool atOpen;
    std::string copyAfter;  // verify.data holds the pieces of both attempts
  };
  const Case cases[] = {
      {"open fails", true, CopyUpToTitleLine(page)},
      {"answer breaks after one piece", false, firstPiece + CopyUpToTitleLine(page)},
  };
  for (const Case& c : cases) {
    FakeItemSite site;
    site.Serve(ItemUrl("1234567890"), page);
    c.atOpen ? site.FailNextOpen("Connection refused")
             : site.BreakNextAnswerAfter(1, "Transfer closed");
    NetworkRetry retry{m_pcClock};
    ItemLookupContext context{site, m_settings, m_scratch.Folder(), retry};
    const auto before = m_pcClock.UtcNow();
    const int sleepsBefore = m_pcClock.SleepCalls();

    const ItemLookupResult result = ItemLookup(context, Request("1234567890"));
    EXPECT_EQ(result.code, LookupResult::Ok) << c.name;
    EXPECT_EQ(result.statusFlag, 'V') << c.name;
    EXPECT_EQ(site.Urls().size(), 2u) << c.name;
    EXPECT_EQ(site.Urls()[0], site.Urls()[1]) << c.name;
    EXPECT_EQ(VerifyData(), c.copyAfter) << c.name;
    EXPECT_TRUE(retry.Used()) << c.name;
    // Simulated time: the wait ran on the manual clock, in steps, for 5 whole seconds.
    EXPECT_GT(m_pcClock.SleepCalls(), sleepsBefore) << c.name;
    EXPECT_GE(m_pcClock.UtcNow() - before, std::chrono::seconds{5}) << c.name;
    EXPECT_LT(m_pcClock.UtcNow() - before, std::chrono::seconds{7}) << c.name;
  }
  EXPECT_TRUE(m_backend.MessageBoxes().empty());
}

TEST_F(ItemLookupTest, second_failure_of_the_run_shows_the_box_and_ends_with_status_1) {
  struct Case {
    const char* name;
    std::string errorText;
    std::string boxText;
    bool bothInOneLookup;
  };
  const Case cases[] = {
      {"in a later lookup", "Couldn't connect to server",
       "Ebay server error - Couldn't connect to server", false},
      {"in the same lookup", "Couldn't connect to server",
       "Ebay server error - Couldn't connect to server", true},
      {"without error text", "", "there was an internet get exception.", false},
  };
  for (const Case& c : cases) {
    FakeItemSite site;
    ui::HeadlessBackend backend{"KESTRIM BID ENTRY"};
    NetworkRetry retry{m_pcClock};
    ItemLookupContext context{site, m_settings, m_scratch.Folder(), retry};
    auto lookup = [&] { return ItemLookup(context, Request("1234567890")).code; };
    site.FailNextOpen(c.errorText);
    if (!c.bothInOneLookup) {
      // The retry fetched the not-found page.
      EXPECT_EQ(lookup(), LookupResult::PageNotRecognised) << c.name;
    }
    site.FailNextOpen(c.errorText);
    EXPECT_EQ(testing::FatalNetworkMessage(lookup), c.boxText) << c.name;
  }
}

}  // namespace
}  // namespace kestrim
