// The bid-entry engine: the UPDATE BID INFORMATION pass over the five rows, what it writes to
// bid.txt, the rows the window shows afterwards and which message ends up on the status line;
// and its write merged with a bidder that rewrites bid.txt in the middle of a pass or between
// passes.

#include "bid_entry/bid_list_update.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bid_entry_harness.h"
#include "bid_list_lines.h"
#include "fatal_network_message.h"
#include "list_stand_ins.h"
#include "scratch_dir.h"
#include "site/classic/classic_site.h"
#include "site/test_item_site.h"
#include "throwing_exit.h"

namespace kestrim {
namespace {

using bid_entry::EntryRows;
using bid_entry::EntryView;
using testing::BidFile;
using testing::BidFileText;
using testing::CheckStandIn;
using testing::FakeItemSite;
using testing::InvalidItemPage;
using testing::IsStandIn;
using testing::ItemPage;
using testing::ItemUrl;
using testing::kListStandIns;
using testing::ListStandInCase;
using testing::LongBlankLine;
using testing::MakeStandIn;
using testing::Padded40;
using testing::WriteBidFile;

// The site time is 2005-07-24 12:00:00; the pages' end time is 18:30:00 that day.
const std::string kOldWatch =
    "2222222222" + Padded40("Old pocket watch") + "V^40^0^2005^7^30^20^0^0^15^";
// After the ten-digit number and the 40-column title comes the flag at offset 50, then fields each
// closed by "^": dollars, cents, year, month, day, hour, minute, second and lead time. This row is
// 60.50, ending 2005-07-31 09:15:00, with a lead of 15 seconds.
const std::string kOldSextant =
    "3333333333" + Padded40("Old sextant") + "V^60^50^2005^7^31^9^15^0^15^";
// The line a pass writes for the telescope page at 30.00. The title keeps one space at its end
// although the tests serve it as "Brass telescope", so expected descriptions carry that space too.
const std::string kTelescopeLine =
    "1234567890" + Padded40("Brass telescope ") + "V^30^0^2005^7^24^18^30^0^15^";
const std::vector<std::string> kFiveBlankLines(5, LongBlankLine());

struct TypedRow {
  std::string item;
  std::string maxBid;
};

// The window's rows as the user typed them, the rest empty.
EntryRows Typed(const std::vector<TypedRow>& typed, const std::string& leadTime = "15") {
  EntryRows rows;
  // The index is not checked against the window's size, so a test must pass five rows at most.
  // Rows beyond the typed ones keep the empty values EntryRows starts with.
  for (std::size_t row = 0; row < typed.size(); ++row) {
    rows.itemNumber[row] = typed[row].item;
    rows.maxBid[row] = typed[row].maxBid;
  }
  rows.leadTime = leadTime;
  return rows;
}

// The real lookup over the fake item site, with a hook that runs before each lookup: the
// moment between the pass's read of bid.txt and its write.
class HookedLookup final : public ForwardingSite {
 public:
  explicit HookedLookup(AuctionSite& real) : ForwardingSite(real) {}
  ItemLookupResult LookUpItem(const ItemLookupRequest& request) override {
    if (beforeLookup) std::exchange(beforeLookup, nullptr)(request);
    return Inner().LookUpItem(request);
  }
  std::function<void(const ItemLookupRequest&)> beforeLookup;  // runs once
};

// The bidder's rewrite after an attempt: the attempted row is blanked (the bidder's short blank
// line) while it still holds that item; every other row stays as it is in the file.
void BidderAttempts(const DataFolder& folder, const std::string& item) {
  ASSERT_TRUE(BidListFile::Modify(folder, BlankRowForm::Short, [&](BidSlots& slots) {
    for (BidSlot& slot : slots) {
      if (slot.itemNumber == item) slot = BidSlot{};
    }
  }));
}

class BidListUpdate : public testing::InScratchDir {
 protected:
  // Noon lies before the pages' usual end of 18:30 that day, so a served item is still open, while
  // one ending on July 23 has already ended.
  BidListUpdate() { m_siteTime.fixed = DateTime(2005, 7, 24, 12, 0, 0); }

  FakeItemSite m_site;
  ManualPcClock m_pcClock{std::chrono::sys_days{std::chrono::year{2005} / 7 / 24}};
  testing::FakeSiteClock m_siteTime{m_pcClock};
  ui::HeadlessBackend m_backend{"KESTRIM BID ENTRY"};  // the retry's message box
  ThrowingExit m_exit;
  NetworkRetry m_retry{m_pcClock};
  Settings m_settings = testing::TestSettings();
  site::ClassicSite m_realLookup{m_site, m_settings, m_scratch.Folder(), m_pcClock, m_retry};
  site::TestItemSite m_testItemSite{m_realLookup};
  HookedLookup m_lookup{m_testItemSite};
  bid_entry::BidListUpdate m_engine{m_scratch.Folder(), m_siteTime, m_lookup};
};

TEST_F(BidListUpdate, new_item_is_saved_verified_with_its_title_shown) {
  m_site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope 20c"));
  const EntryView view = m_engine.Update(Typed({{"1234567890", "25.50"}}));
  EXPECT_EQ(view.statusText, " ");
  EXPECT_EQ(view.rows.itemNumber[0], "1234567890");
  EXPECT_EQ(view.rows.maxBid[0], "25.50");
  EXPECT_EQ(view.rows.description[0], Padded40("Brass telescope 20c "));
  EXPECT_EQ(view.rows.description[1], Padded40(""));
  EXPECT_EQ(BidFile(m_scratch),
            BidFileText(
                {"1234567890" + Padded40("Brass telescope 20c ") + "V^25^50^2005^7^24^18^30^0^15^",
                 LongBlankLine(), LongBlankLine(), LongBlankLine(), LongBlankLine()}));
  EXPECT_EQ(m_site.Urls(), std::vector<std::string>{ItemUrl("1234567890")});
  EXPECT_EQ(m_siteTime.calls, 1);
}

TEST_F(BidListUpdate, five_empty_rows_write_five_long_blank_lines_and_a_blank_status_line) {
  WriteBidFile(m_scratch, {kOldWatch, std::string(10, ' ')});
  m_engine.Open();
  const EntryView view = m_engine.Update(Typed({}));  // the user emptied the saved row
  // The status text starts each pass as a single space and no message replaced it.
  EXPECT_EQ(view.statusText, " ");
  EXPECT_EQ(view.rows.description[0], Padded40(""));
  EXPECT_EQ(BidFile(m_scratch), BidFileText(kFiveBlankLines));
  EXPECT_TRUE(m_site.Urls().empty());
}

// A row of bid.txt that cannot be read is shown empty and marked, named on the status line,
// never looked up or written over (even when the user types into it), and the rows after it
// are saved as usual.
TEST_F(BidListUpdate, an_unreadable_row_is_named_and_kept_while_the_others_are_saved) {
  const std::string damaged = "2222222222" + Padded40("Old pocket watch") + "V^-5^-3^";
  WriteBidFile(m_scratch, {kOldSextant, damaged});
  const EntryView opened = m_engine.Open();
  EXPECT_EQ(opened.statusText, "");
  EXPECT_EQ(opened.notice, "ROW 2 OF bid.txt CANNOT BE READ - KEPT AS IT IS");
  EXPECT_EQ(opened.StatusLine(), opened.notice);
  EXPECT_EQ(opened.rows.unreadable, (std::array<bool, kBidRows>{false, true, false, false, false}));
  EXPECT_EQ(opened.rows.itemNumber[1], "");

  m_site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
  EntryRows typed = opened.rows;
  typed.itemNumber[1] = "4444444444";  // over the unreadable row: not taken
  typed.maxBid[1] = "10";
  typed.itemNumber[2] = "1234567890";
  typed.maxBid[2] = "30";
  const EntryView done = m_engine.Update(typed);
  EXPECT_EQ(done.statusText, " ");
  EXPECT_EQ(done.StatusLine(), "ROW 2 OF bid.txt CANNOT BE READ - KEPT AS IT IS");
  EXPECT_EQ(done.rows.itemNumber[1], "");
  EXPECT_EQ(done.rows.itemNumber[2], "1234567890");
  EXPECT_EQ(m_site.Urls(), std::vector<std::string>{ItemUrl("1234567890")});
  EXPECT_EQ(BidFile(m_scratch),
            BidFileText({kOldSextant, damaged, kTelescopeLine, LongBlankLine(), LongBlankLine()}));
}

TEST_F(BidListUpdate, duplicate_item_numbers_are_cleared_silently) {
  m_site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
  // Empty rows count as equal: row 4 loses its amount to row 2's.
  const EntryView view =
      m_engine.Update(Typed({{"1234567890", "30"}, {"", ""}, {"1234567890", "45"}, {"", "12"}}));
  EXPECT_EQ(view.rows.itemNumber[2], "");
  EXPECT_EQ(view.rows.maxBid[2], "");
  EXPECT_EQ(view.rows.maxBid[3], "");
  EXPECT_EQ(view.statusText, " ");
  EXPECT_EQ(BidFile(m_scratch), BidFileText({kTelescopeLine, LongBlankLine(), LongBlankLine(),
                                             LongBlankLine(), LongBlankLine()}));
  EXPECT_EQ(m_site.Urls(), std::vector<std::string>{ItemUrl("1234567890")});
}

TEST_F(BidListUpdate, first_failing_row_stops_itself_and_every_later_row) {
  struct Case {
    const char* name;
    std::string page;  // served for row 2's item; empty: the site's not-found page
    std::string message;
    bool fieldsEmptied;  // row 2's item number and amount
  };
  const Case cases[] = {
      {"not listed", InvalidItemPage(), "ITEM 5555555555 NOT LISTED ON EBAY", true},
      {"page not recognised", "", "ITEM 5555555555 PAGE NOT RECOGNISED", false},
  };
  for (const Case& c : cases) {
    WriteBidFile(m_scratch,
                 {LongBlankLine(), kOldWatch, kOldSextant, LongBlankLine(), LongBlankLine()});
    FakeItemSite fakeSite;
    fakeSite.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
    if (!c.page.empty()) fakeSite.Serve(ItemUrl("5555555555"), c.page);
    fakeSite.Serve(ItemUrl("6666666666"), ItemPage("6666666666", "Ship in a bottle"));
    site::ClassicSite siteLookup(fakeSite, m_settings, m_scratch.Folder(), m_pcClock, m_retry);
    bid_entry::BidListUpdate update(m_scratch.Folder(), m_siteTime, siteLookup);
    update.Open();

    const EntryView view =
        update.Update(Typed({{"1234567890", "30"}, {"5555555555", "20"}, {"6666666666", "10"}}));
    EXPECT_EQ(view.statusText, c.message) << c.name;
    EXPECT_EQ(view.rows.description[0], Padded40("Brass telescope ")) << c.name;
    // Row 2: the old saved description shown.
    EXPECT_EQ(view.rows.itemNumber[1], c.fieldsEmptied ? "" : "5555555555") << c.name;
    EXPECT_EQ(view.rows.maxBid[1], c.fieldsEmptied ? "" : "20") << c.name;
    EXPECT_EQ(view.rows.description[1], Padded40("Old pocket watch")) << c.name;
    // Row 3 was neither checked nor looked up: as typed, with its old description.
    EXPECT_EQ(view.rows.itemNumber[2], "6666666666") << c.name;
    EXPECT_EQ(view.rows.maxBid[2], "10") << c.name;
    EXPECT_EQ(view.rows.description[2], Padded40("Old sextant")) << c.name;
    EXPECT_EQ(BidFile(m_scratch), BidFileText({kTelescopeLine, kOldWatch, kOldSextant,
                                               LongBlankLine(), LongBlankLine()}))
        << c.name;
    EXPECT_EQ(fakeSite.Urls(),
              (std::vector<std::string>{ItemUrl("1234567890"), ItemUrl("5555555555")}))
        << c.name;
  }
}

TEST_F(BidListUpdate, each_refused_row_shows_its_message_and_keeps_or_empties_its_fields) {
  struct Case {
    const char* name;
    std::string item;
    std::string maxBid;
    std::string page;  // served for the item; empty: the not-found page
    std::string message;
    bool fieldsEmptied;
    bool savedVerified;  // the file holds the item with "V" afterwards
  };
  const Case cases[] = {
      {"not listed", "1234567890", "25", InvalidItemPage(), "ITEM 1234567890 NOT LISTED ON EBAY",
       true, false},
      {"short item number", "12345", "25", "", "EBAY ITEM 12345 MUST BE 10 DIGITS", false, false},
      {"empty amount for a new item", "1234567890", "", ItemPage("1234567890", "Telescope"),
       "MAXBID FOR EBAY ITEM 1234567890 = ZERO", false, false},
      {"three digits after the point", "1234567890", "12.345", ItemPage("1234567890", "Telescope"),
       "MAXBID AMOUNT MUST BE NUMERIC", false, false},
      {"below a dollar", "1234567890", ".5", ItemPage("1234567890", "Telescope"),
       "MAXBID AMOUNT MUST BE 1.00 OR GREATER", false, false},
      {"auction ended", "1234567890", "25",
       ItemPage("1234567890", "Telescope", "Jul-23-05 18:30:00"),
       "ITEM 1234567890 AUCTION HAS ENDED", true, true},
      {"title without end time", "1234567890", "25",
       ItemPage("1234567890", "Telescope", "Jul-4-05 18:30:00"),
       "ITEM 1234567890 END TIME NOT FOUND ON EBAY", false, false},
      {"page not recognised", "1234567890", "25", "", "ITEM 1234567890 PAGE NOT RECOGNISED", false,
       false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(m_scratch.File("bid.txt"));
    FakeItemSite fakeSite;
    if (!c.page.empty()) fakeSite.Serve(ItemUrl(c.item), c.page);
    site::ClassicSite siteLookup(fakeSite, m_settings, m_scratch.Folder(), m_pcClock, m_retry);
    bid_entry::BidListUpdate update(m_scratch.Folder(), m_siteTime, siteLookup);
    const EntryView view = update.Update(Typed({{c.item, c.maxBid}}));
    EXPECT_EQ(view.statusText, c.message) << c.name;
    EXPECT_EQ(view.rows.itemNumber[0], c.fieldsEmptied ? "" : c.item) << c.name;
    EXPECT_EQ(view.rows.maxBid[0], c.fieldsEmptied ? "" : c.maxBid) << c.name;
    const std::string file = BidFile(m_scratch);
    EXPECT_EQ(file.find("1234567890") == 0 && file[50] == 'V', c.savedVerified) << c.name;
    if (!c.savedVerified) {
      EXPECT_EQ(file, BidFileText(kFiveBlankLines)) << c.name;
    }
  }
}

TEST_F(BidListUpdate, ended_new_item_is_saved_verified_and_dropped_by_the_next_pass) {
  m_site.Serve(ItemUrl("1234567890"),
               ItemPage("1234567890", "Brass telescope", "Jul-23-05 18:30:00"));
  EntryView view = m_engine.Update(Typed({{"1234567890", "25"}}));
  EXPECT_EQ(view.statusText, "ITEM 1234567890 AUCTION HAS ENDED");
  EXPECT_EQ(view.rows.description[0], Padded40("Brass telescope "));
  EXPECT_EQ(
      BidFile(m_scratch),
      BidFileText({"1234567890" + Padded40("Brass telescope ") + "V^25^0^2005^7^23^18^30^0^15^",
                   LongBlankLine(), LongBlankLine(), LongBlankLine(), LongBlankLine()}));
  view = m_engine.Update(view.rows);
  EXPECT_EQ(view.statusText, " ");
  EXPECT_EQ(view.rows.description[0], Padded40(""));
  EXPECT_EQ(BidFile(m_scratch), BidFileText(kFiveBlankLines));
  EXPECT_EQ(m_site.Urls().size(), 1u);
}

TEST_F(BidListUpdate, unchanged_verified_row_is_not_looked_up_and_takes_new_amount_and_lead) {
  WriteBidFile(m_scratch, {kOldWatch});
  EntryView view = m_engine.Open();
  view = m_engine.Update(view.rows);
  EXPECT_EQ(BidFile(m_scratch), BidFileText({kOldWatch, LongBlankLine(), LongBlankLine(),
                                             LongBlankLine(), LongBlankLine()}));
  view.rows.maxBid[0] = "";  // an emptied amount of a saved row is 0.00, no message
  view.rows.leadTime = "20";
  view = m_engine.Update(view.rows);
  EXPECT_EQ(view.statusText, " ");
  EXPECT_EQ(view.rows.description[1], Padded40(""));
  EXPECT_EQ(view.rows.description[0], Padded40("Old pocket watch"));
  EXPECT_EQ(BidFile(m_scratch),
            BidFileText({"2222222222" + Padded40("Old pocket watch") + "V^0^0^2005^7^30^20^0^0^20^",
                         LongBlankLine(), LongBlankLine(), LongBlankLine(), LongBlankLine()}));
  EXPECT_TRUE(m_site.Urls().empty());
}

// A lead time of 0 is one the field rules allow: saved, then asked for. An empty field is no
// lead time given: the default 15 is saved and shown.
TEST_F(BidListUpdate, lead_time_of_zero_is_saved_then_asked_for_after_the_write) {
  struct Case {
    const char* leadTime;
    const char* message;
    const char* saved;  // the lead time in the saved rows, and in the window after the pass
  };
  const Case cases[] = {
      {.leadTime = "", .message = " ", .saved = "15"},
      {.leadTime = "0", .message = "SECONDS BEFORE BID MUST BE GREATER THAN ZERO", .saved = "0"},
      {.leadTime = "00", .message = " ", .saved = "0"},
  };
  m_site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
  for (const Case& c : cases) {
    WriteBidFile(m_scratch, {kOldWatch});
    bid_entry::BidListUpdate update(m_scratch.Folder(), m_siteTime, m_lookup);
    EntryView view = update.Open();
    view.rows.itemNumber[1] = "1234567890";
    view.rows.maxBid[1] = "30";
    view.rows.leadTime = c.leadTime;
    const EntryView done = update.Update(view.rows);
    EXPECT_EQ(done.statusText, c.message) << '"' << c.leadTime << '"';
    EXPECT_EQ(done.rows.leadTime, c.leadTime[0] == '\0' ? c.saved : c.leadTime);
    EXPECT_EQ(BidFile(m_scratch), BidFileText({"2222222222" + Padded40("Old pocket watch") +
                                                   "V^40^0^2005^7^30^20^0^0^" + c.saved + "^",
                                               "1234567890" + Padded40("Brass telescope ") +
                                                   "V^30^0^2005^7^24^18^30^0^" + c.saved + "^",
                                               LongBlankLine(), LongBlankLine(), LongBlankLine()}))
        << '"' << c.leadTime << '"';
  }
}

// A lead time the reader would refuse is never saved: every row saved in the pass would carry
// it and read as unreadable. Nothing is looked up or written.
TEST_F(BidListUpdate, lead_time_outside_the_field_rule_is_refused_and_nothing_is_written) {
  for (const char* leadTime : {"100", "999", "-5", "1e3", "\xef\xbc\x95", " 5", "5 ", "fast"}) {
    WriteBidFile(m_scratch, {kOldWatch});
    const std::string before = BidFile(m_scratch);
    bid_entry::BidListUpdate update(m_scratch.Folder(), m_siteTime, m_lookup);
    EntryView view = update.Open();
    view.rows.itemNumber[1] = "1234567890";
    view.rows.maxBid[1] = "30";
    view.rows.leadTime = leadTime;
    EXPECT_EQ(update.Update(view.rows).statusText, "SECONDS BEFORE BID MUST BE 0 TO 99")
        << '"' << leadTime << '"';
    EXPECT_EQ(BidFile(m_scratch), before) << '"' << leadTime << '"';
  }
  EXPECT_TRUE(m_site.Urls().empty());
}

TEST_F(BidListUpdate, test_item_is_saved_with_the_test_description_and_end_time) {
  m_site.Serve(ItemUrl("9999999999"), InvalidItemPage());
  EXPECT_EQ(m_engine.Update(Typed({{"9999999999", "1"}})).statusText, " ");
  EXPECT_EQ(BidFile(m_scratch),
            BidFileText({std::string("9999999999***THIS IS A TEST***THIS IS A TEST******") +
                             "V^1^0^2029^9^9^9^9^9^15^",
                         LongBlankLine(), LongBlankLine(), LongBlankLine(), LongBlankLine()}));
}

TEST_F(BidListUpdate, second_network_failure_ends_the_program_with_status_1_and_saves_nothing) {
  WriteBidFile(m_scratch, {kOldWatch});
  EntryView view = m_engine.Open();
  m_site.FailNextOpen("Couldn't resolve host name");
  m_site.FailNextOpen("Couldn't resolve host name");
  view.rows.itemNumber[1] = "1234567890";
  view.rows.maxBid[1] = "30";
  EXPECT_EQ(testing::FatalNetworkMessage([&] { m_engine.Update(view.rows); }),
            "Ebay server error - Couldn't resolve host name");
  EXPECT_EQ(m_site.Urls().size(), 2u);
  EXPECT_EQ(BidFile(m_scratch), BidFileText({kOldWatch}));
}

TEST_F(BidListUpdate, network_retry_is_one_per_run_across_passes) {
  m_site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
  m_site.FailNextOpen("Connection timed out");
  EntryView view = m_engine.Update(Typed({{"1234567890", "30"}}));  // first failure: wait, repeat
  EXPECT_EQ(view.rows.description[0], Padded40("Brass telescope "));
  m_site.FailNextOpen("Connection timed out");
  view.rows.itemNumber[1] = "5555555555";
  view.rows.maxBid[1] = "30";
  // The second failure of the run is fatal.
  EXPECT_THROW(m_engine.Update(view.rows), FatalNetworkFailure);
  EXPECT_EQ(BidFile(m_scratch).substr(0, 10), "1234567890");
}

// Opening and each pass say why the list cannot be read, naming one that is no regular file,
// and neither looks an item up nor writes anything in its place.
TEST_F(BidListUpdate, unreadable_bid_list_is_reported_and_not_overwritten) {
  m_site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
  for (const ListStandInCase& c : kListStandIns) {
    m_scratch.SetProtocol(c.protocol);
    const std::filesystem::path list = BidListFile::PathIn(m_scratch.Folder());
    MakeStandIn(list, c.standIn);
    const std::string wrong = CheckStandIn(m_scratch.Path(), c.standIn, [&]() -> std::string {
      const std::string opened = m_engine.Open().statusText;
      if (opened != c.told) return "opened with " + opened;
      const std::string updated = m_engine.Update(Typed({{"1234567890", "30"}})).statusText;
      if (updated != c.told) return "updated with " + updated;
      if (!m_site.Urls().empty()) return "looked an item up";
      return "";
    });
    EXPECT_EQ(wrong, "") << c.name;
    EXPECT_TRUE(IsStandIn(list, c.standIn)) << c.name;
    std::filesystem::remove(list);
  }
}

// Limits the size of files this process writes (root ignores permissions, so a size limit is
// how a test makes a write fail). Restores the limit and the signal on the way out.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    // By default SIGXFSZ ends the process when a write goes over the limit. With the signal
    // ignored, the write fails with an error instead, which is what the save has to report.
    m_oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = m_old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
    // the soft one again without special rights.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_oldHandler);
  }
  // A copy would restore the limit a second time when it is destroyed, perhaps while another
  // object still needs it lowered.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_old{};
  sighandler_t m_oldHandler;
};

TEST_F(BidListUpdate, failed_save_is_shown_on_the_status_line) {
  WriteBidFile(m_scratch, {kOldWatch});
  EntryView view = m_engine.Open();
  view.rows.maxBid[0] = "45";
  view.rows.leadTime = "";  // the save failure outranks the lead-time message
  {
    const FileSizeLimit limit(200);  // five lines need more than 500 bytes
    view = m_engine.Update(view.rows);
  }
  EXPECT_EQ(view.statusText, "UNABLE TO SAVE BID LIST");
  EXPECT_EQ(BidFile(m_scratch), BidFileText({kOldWatch}));
}

// Rows with another lead time, as the pass saves them.
std::string WithLeadTime(const std::string& line, int leadTime) {
  // The search starts one character before the closing "^" and so finds the one in front of the
  // lead time. For a line ending in "^0^15^" everything up to "^0^" is kept, and 20 gives
  // "^0^20^". The line must end in "^".
  const std::size_t lastField = line.rfind('^', line.size() - 2) + 1;
  return line.substr(0, lastField) + std::to_string(leadTime) + "^";
}

TEST_F(BidListUpdate, row_the_bidder_attempts_during_the_lookups_stays_gone) {
  const std::string shipLine =
      "5555555555" + Padded40("Ship in a bottle ") + "V^10^0^2005^7^24^18^30^0^15^";
  struct Case {
    const char* name;
    TypedRow row1;  // what the user leaves in row 1, which the bidder attempts meanwhile
    std::string leadTime;
    std::vector<std::string> file;  // afterwards
    TypedRow row1Shown;
  };
  const Case cases[] = {
      {"row 1 unchanged",
       {"2222222222", "40.00"},
       "15",
       {LongBlankLine(), kOldSextant, kTelescopeLine, LongBlankLine(), LongBlankLine()},
       {"", ""}},
      {"row 1's amount changed",
       {"2222222222", "45"},
       "15",
       {LongBlankLine(), kOldSextant, kTelescopeLine, LongBlankLine(), LongBlankLine()},
       {"", ""}},
      {"lead time changed for every row",
       {"2222222222", "40.00"},
       "20",
       {LongBlankLine(), WithLeadTime(kOldSextant, 20), WithLeadTime(kTelescopeLine, 20),
        LongBlankLine(), LongBlankLine()},
       {"", ""}},
      {"another item typed into row 1",
       {"5555555555", "10"},
       "15",
       {shipLine, kOldSextant, kTelescopeLine, LongBlankLine(), LongBlankLine()},
       {"5555555555", "10"}},
  };
  m_site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
  m_site.Serve(ItemUrl("5555555555"), ItemPage("5555555555", "Ship in a bottle"));
  for (const Case& c : cases) {
    WriteBidFile(m_scratch, {kOldWatch, kOldSextant});
    bid_entry::BidListUpdate update(m_scratch.Folder(), m_siteTime, m_lookup);
    EntryView view = update.Open();
    view.rows.itemNumber[0] = c.row1.item;
    view.rows.maxBid[0] = c.row1.maxBid;
    view.rows.itemNumber[2] = "1234567890";
    view.rows.maxBid[2] = "30";
    view.rows.leadTime = c.leadTime;
    m_lookup.beforeLookup = [this](const ItemLookupRequest&) {
      BidderAttempts(m_scratch.Folder(), "2222222222");
    };

    view = update.Update(view.rows);
    EXPECT_TRUE(m_lookup.beforeLookup == nullptr) << c.name << ": the bidder never wrote";
    EXPECT_EQ(view.statusText, " ") << c.name;
    EXPECT_EQ(BidFile(m_scratch), BidFileText(c.file)) << c.name;
    // The window no longer shows the attempted row, so the next pass cannot bring it back.
    EXPECT_EQ(view.rows.itemNumber[0], c.row1Shown.item) << c.name;
    EXPECT_EQ(view.rows.maxBid[0], c.row1Shown.maxBid) << c.name;
    EXPECT_EQ(view.rows.description[0],
              c.file[0].size() > 50 ? c.file[0].substr(10, 40) : Padded40(""))
        << c.name;
    EXPECT_EQ(view.rows.itemNumber[2], "1234567890") << c.name;
  }
}

TEST_F(BidListUpdate, row_the_bidder_attempts_between_passes_is_not_brought_back) {
  struct Case {
    const char* name;
    std::string row1Amount;  // at the second pass
  };
  const Case cases[] = {{"row 1 unchanged", "40.00"}, {"row 1's amount changed", "45"}};
  m_site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
  for (const Case& c : cases) {
    WriteBidFile(m_scratch, {kOldWatch});
    bid_entry::BidListUpdate update(m_scratch.Folder(), m_siteTime, m_lookup);
    EntryView view = update.Open();
    view.rows.itemNumber[1] = "1234567890";
    view.rows.maxBid[1] = "30";
    view = update.Update(view.rows);
    ASSERT_EQ(BidFile(m_scratch), BidFileText({kOldWatch, kTelescopeLine, LongBlankLine(),
                                               LongBlankLine(), LongBlankLine()}))
        << c.name;
    // The bidder loaded the list before that pass and attempts row 1 now.
    BidderAttempts(m_scratch.Folder(), "2222222222");
    const std::string tenSpaces(10, ' ');
    ASSERT_EQ(BidFile(m_scratch),
              BidFileText({tenSpaces, kTelescopeLine, tenSpaces, tenSpaces, tenSpaces}))
        << c.name << ": every row accounted for";

    const std::size_t requestsBefore = m_site.Urls().size();
    view.rows.maxBid[0] = c.row1Amount;
    view = update.Update(view.rows);
    EXPECT_EQ(view.statusText, " ") << c.name;
    EXPECT_EQ(BidFile(m_scratch), BidFileText({LongBlankLine(), kTelescopeLine, LongBlankLine(),
                                               LongBlankLine(), LongBlankLine()}))
        << c.name;
    EXPECT_EQ(m_site.Urls().size(), requestsBefore) << c.name << ": row 1 looked up again";
    EXPECT_EQ(view.rows.itemNumber[0], "") << c.name;
    EXPECT_EQ(view.rows.maxBid[0], "") << c.name;
    EXPECT_EQ(view.rows.description[0], Padded40("")) << c.name;
  }
}

TEST_F(BidListUpdate, rows_another_program_changed_during_the_pass_are_kept_and_shown) {
  const std::string sextantRaised =
      "3333333333" + Padded40("Old sextant") + "V^75^0^2005^7^31^9^15^0^15^";
  const std::string lamp = "4444444444" + Padded40("Brass lamp") + "V^9^0^2005^8^1^1^1^1^15^";
  WriteBidFile(m_scratch, {kOldWatch, kOldSextant});
  m_site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
  EntryView view = m_engine.Open();
  view.rows.itemNumber[2] = "1234567890";
  view.rows.maxBid[2] = "30";
  m_lookup.beforeLookup = [&](const ItemLookupRequest&) {
    WriteBidFile(m_scratch, {kOldWatch, sextantRaised, LongBlankLine(), lamp});
  };

  view = m_engine.Update(view.rows);
  EXPECT_EQ(BidFile(m_scratch),
            BidFileText({kOldWatch, sextantRaised, kTelescopeLine, lamp, LongBlankLine()}));
  EXPECT_EQ(view.rows.maxBid[1], "75.00");
  EXPECT_EQ(view.rows.itemNumber[3], "4444444444");
  EXPECT_EQ(view.rows.maxBid[3], "9.00");
  EXPECT_EQ(view.rows.description[3], Padded40("Brass lamp"));
  EXPECT_EQ(view.statusText, " ");
}

}  // namespace
}  // namespace kestrim
