// UPDATE BID INFORMATION: the pass over the five rows, what it writes to bid.txt, what the
// window shows afterwards and which message ends up on the status line.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bid_entry/bid_entry_templates.h"
#include "bid_entry_harness.h"
#include "bid_list_lines.h"
#include "scratch_dir.h"

namespace kestrim {
namespace {

using namespace bid_entry;
using testing::BidEntryHarness;
using testing::BidFile;
using testing::BidFileText;
using testing::InvalidItemPage;
using testing::ItemPage;
using testing::ItemUrl;
using testing::LongBlankLine;
using testing::Padded40;
using testing::WriteBidFile;
using ui::HeadlessWindow;

using BidListUpdate = testing::InScratchDir;

// The harness's site time is 2005-07-24 12:00:00; the pages' end time is 18:30:00 that day.
const std::string kOldWatch =
    "2222222222" + Padded40("Old pocket watch") + "V^40^0^2005^7^30^20^0^0^15^";
const std::string kOldSextant =
    "3333333333" + Padded40("Old sextant") + "V^60^50^2005^7^31^9^15^0^15^";
const std::vector<std::string> kFiveBlankLines(5, LongBlankLine());

// A window row as the user fills it.
void TypeRow(HeadlessWindow& w, int row, const std::string& item, const std::string& maxBid) {
  w.ClearText(kItemNumberIds[row]);
  w.Type(kItemNumberIds[row], item);
  w.ClearText(kMaxBidIds[row]);
  w.Type(kMaxBidIds[row], maxBid);
}

TEST_F(BidListUpdate, enter_saves_a_new_item_verified_and_keeps_the_window_open) {
  BidEntryHarness h;
  h.site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope 20c"));
  h.Run([&](HeadlessWindow& w) {
    w.Type(1010, "1234567890");
    w.Type(1013, "25.50");
    w.PressEnter();  // the focus is in the maximum bid: Enter is UPDATE BID INFORMATION
    EXPECT_FALSE(w.Ended());
    EXPECT_EQ(w.Text(1024), Padded40("Brass telescope 20c "));
    EXPECT_EQ(w.Text(1010), "1234567890");
    EXPECT_EQ(w.Text(1013), "25.50");
    EXPECT_EQ(w.Text(1043), " ");
    EXPECT_EQ(w.WaitCursorShows(), 1);
    EXPECT_FALSE(w.WaitCursor());
    w.PressEscape();
  });
  EXPECT_EQ(BidFile(),
            BidFileText(
                {"1234567890" + Padded40("Brass telescope 20c ") + "V^25^50^2005^7^24^18^30^0^15^",
                 LongBlankLine(), LongBlankLine(), LongBlankLine(), LongBlankLine()}));
  EXPECT_EQ(h.site.Requests(), std::vector<std::string>{ItemUrl("1234567890")});
}

TEST_F(BidListUpdate, five_empty_rows_write_five_long_blank_lines_and_a_blank_status_line) {
  WriteBidFile({kOldWatch, std::string(10, ' ')});
  BidEntryHarness h;
  h.Run([&](HeadlessWindow& w) {
    TypeRow(w, 0, "", "");  // the user empties the saved row
    w.Click(kUpdateId);
    // The status text starts each pass as a single space and no message replaced it.
    EXPECT_EQ(w.Text(1043), " ");
    EXPECT_EQ(w.Text(1024), Padded40(""));
    w.PressEscape();
  });
  EXPECT_EQ(BidFile(), BidFileText(kFiveBlankLines));
  EXPECT_TRUE(h.site.Requests().empty());
}

TEST_F(BidListUpdate, duplicate_item_numbers_are_cleared_silently) {
  BidEntryHarness h;
  h.site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
  h.Run([&](HeadlessWindow& w) {
    TypeRow(w, 0, "1234567890", "30");
    TypeRow(w, 2, "1234567890", "45");
    TypeRow(w, 3, "", "12");  // empty rows count as equal: row 4 loses its amount to row 2's
    w.Click(kUpdateId);
    EXPECT_EQ(w.Text(1033), "");
    EXPECT_EQ(w.Text(1015), "");
    EXPECT_EQ(w.Text(1016), "");
    EXPECT_EQ(w.Text(1043), " ");
    w.PressEscape();
  });
  EXPECT_EQ(
      BidFile(),
      BidFileText({"1234567890" + Padded40("Brass telescope") + "V^30^0^2005^7^24^18^30^0^15^",
                   LongBlankLine(), LongBlankLine(), LongBlankLine(), LongBlankLine()}));
  EXPECT_EQ(h.site.Requests(), std::vector<std::string>{ItemUrl("1234567890")});
}

TEST_F(BidListUpdate, first_failing_row_stops_itself_and_every_later_row) {
  WriteBidFile({LongBlankLine(), kOldWatch, kOldSextant, LongBlankLine(), LongBlankLine()});
  BidEntryHarness h;
  h.site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
  h.site.Serve(ItemUrl("5555555555"), InvalidItemPage());
  h.site.Serve(ItemUrl("6666666666"), ItemPage("6666666666", "Ship in a bottle"));
  h.Run([&](HeadlessWindow& w) {
    TypeRow(w, 0, "1234567890", "30");
    TypeRow(w, 1, "5555555555", "20");
    TypeRow(w, 2, "6666666666", "10");
    w.Click(kUpdateId);
    EXPECT_EQ(w.Text(1043), "ITEM 5555555555 NOT LISTED ON EBAY");
    EXPECT_EQ(w.Text(1024), Padded40("Brass telescope "));
    // Row 2: item number and amount emptied, the old saved description shown.
    EXPECT_EQ(w.Text(1012), "");
    EXPECT_EQ(w.Text(1014), "");
    EXPECT_EQ(w.Text(1029), Padded40("Old pocket watch"));
    // Row 3 was neither checked nor looked up: as typed, with its old description.
    EXPECT_EQ(w.Text(1033), "6666666666");
    EXPECT_EQ(w.Text(1015), "10");
    EXPECT_EQ(w.Text(1030), Padded40("Old sextant"));
    w.PressEscape();
  });
  EXPECT_EQ(BidFile(), BidFileText({"1234567890" + Padded40("Brass telescope ") +
                                        "V^30^0^2005^7^24^18^30^0^15^",
                                    kOldWatch, kOldSextant, LongBlankLine(), LongBlankLine()}));
  EXPECT_EQ(h.site.Requests(),
            (std::vector<std::string>{ItemUrl("1234567890"), ItemUrl("5555555555")}));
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
  };
  for (const Case& c : cases) {
    std::filesystem::remove("bid.txt");
    BidEntryHarness h;
    if (!c.page.empty()) h.site.Serve(ItemUrl(c.item), c.page);
    h.Run([&](HeadlessWindow& w) {
      TypeRow(w, 0, c.item, c.maxBid);
      w.Click(kUpdateId);
      EXPECT_EQ(w.Text(1043), c.message) << c.name;
      EXPECT_EQ(w.Text(1010), c.fieldsEmptied ? "" : c.item) << c.name;
      EXPECT_EQ(w.Text(1013), c.fieldsEmptied ? "" : c.maxBid) << c.name;
      w.PressEscape();
    });
    const std::string file = BidFile();
    EXPECT_EQ(file.find("1234567890") == 0 && file[50] == 'V', c.savedVerified) << c.name;
    if (!c.savedVerified) {
      EXPECT_EQ(file, BidFileText(kFiveBlankLines)) << c.name;
    }
  }
}

TEST_F(BidListUpdate, ended_new_item_is_saved_verified_and_dropped_by_the_next_pass) {
  BidEntryHarness h;
  h.site.Serve(ItemUrl("1234567890"),
               ItemPage("1234567890", "Brass telescope", "Jul-23-05 18:30:00"));
  h.Run([&](HeadlessWindow& w) {
    TypeRow(w, 0, "1234567890", "25");
    w.Click(kUpdateId);
    EXPECT_EQ(w.Text(1043), "ITEM 1234567890 AUCTION HAS ENDED");
    EXPECT_EQ(w.Text(1024), Padded40("Brass telescope "));
    EXPECT_EQ(
        BidFile(),
        BidFileText({"1234567890" + Padded40("Brass telescope ") + "V^25^0^2005^7^23^18^30^0^15^",
                     LongBlankLine(), LongBlankLine(), LongBlankLine(), LongBlankLine()}));
    w.Click(kUpdateId);
    EXPECT_EQ(w.Text(1043), " ");
    EXPECT_EQ(w.Text(1024), Padded40(""));
    w.PressEscape();
  });
  EXPECT_EQ(BidFile(), BidFileText(kFiveBlankLines));
  EXPECT_EQ(h.site.Requests().size(), 1u);
}

TEST_F(BidListUpdate, unchanged_verified_row_is_not_looked_up_and_takes_new_amount_and_lead) {
  WriteBidFile({kOldWatch});
  BidEntryHarness h;
  h.Run([&](HeadlessWindow& w) {
    w.Click(kUpdateId);
    EXPECT_EQ(BidFile(), BidFileText({kOldWatch, LongBlankLine(), LongBlankLine(), LongBlankLine(),
                                      LongBlankLine()}));
    TypeRow(w, 0, "2222222222", "");  // an emptied amount of a saved row is 0.00, no message
    w.ClearText(1037);
    w.Type(1037, "20");
    w.Click(kUpdateId);
    EXPECT_EQ(w.Text(1043), " ");
    EXPECT_EQ(w.Text(1029), Padded40(""));
    EXPECT_EQ(w.Text(1024), Padded40("Old pocket watch"));
    w.PressEscape();
  });
  EXPECT_EQ(BidFile(),
            BidFileText({"2222222222" + Padded40("Old pocket watch") + "V^0^0^2005^7^30^20^0^0^20^",
                         LongBlankLine(), LongBlankLine(), LongBlankLine(), LongBlankLine()}));
  EXPECT_TRUE(h.site.Requests().empty());
}

TEST_F(BidListUpdate, lead_time_of_zero_is_saved_then_asked_for_after_the_write) {
  struct Case {
    const char* leadTime;
    const char* message;
  };
  const Case cases[] = {
      {"", "SECONDS BEFORE BID MUST BE GREATER THAN ZERO"},
      {"0", "SECONDS BEFORE BID MUST BE GREATER THAN ZERO"},
      {"00", " "},
  };
  for (const Case& c : cases) {
    WriteBidFile({kOldWatch});
    BidEntryHarness h;
    h.site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
    h.Run([&](HeadlessWindow& w) {
      TypeRow(w, 1, "1234567890", "30");
      w.ClearText(1037);
      w.Type(1037, c.leadTime);
      w.Click(kUpdateId);
      EXPECT_EQ(w.Text(1043), c.message) << '"' << c.leadTime << '"';
      w.PressEscape();
    });
    EXPECT_EQ(
        BidFile(),
        BidFileText({"2222222222" + Padded40("Old pocket watch") + "V^40^0^2005^7^30^20^0^0^0^",
                     "1234567890" + Padded40("Brass telescope ") + "V^30^0^2005^7^24^18^30^0^0^",
                     LongBlankLine(), LongBlankLine(), LongBlankLine()}))
        << '"' << c.leadTime << '"';
  }
}

TEST_F(BidListUpdate, test_item_is_saved_with_the_test_description_and_end_time) {
  BidEntryHarness h;
  h.site.Serve(ItemUrl("9999999999"), InvalidItemPage());
  h.Run([&](HeadlessWindow& w) {
    TypeRow(w, 0, "9999999999", "1");
    w.Click(kUpdateId);
    EXPECT_EQ(w.Text(1043), " ");
    w.PressEscape();
  });
  EXPECT_EQ(BidFile(),
            BidFileText({"9999999999***THIS IS A TEST***THIS IS A TEST******"
                         "V^1^0^2029^9^9^9^9^9^15^",
                         LongBlankLine(), LongBlankLine(), LongBlankLine(), LongBlankLine()}));
}

TEST_F(BidListUpdate, second_network_failure_ends_the_program_with_status_1_and_saves_nothing) {
  WriteBidFile({kOldWatch});
  BidEntryHarness h;
  h.site.FailNextOpen("Couldn't resolve host name");
  h.site.FailNextOpen("Couldn't resolve host name");
  int exitCode = -1;
  try {
    h.Run([&](HeadlessWindow& w) {
      TypeRow(w, 1, "1234567890", "30");
      w.Click(kUpdateId);
      ADD_FAILURE() << "the pass went on after the second failure";
      w.PressEscape();
    });
  } catch (const ProgramEnded& ended) {
    exitCode = ended.exitCode;
  }
  EXPECT_EQ(exitCode, 1);
  ASSERT_EQ(h.backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(h.backend.MessageBoxes()[0].text, "Ebay server error - Couldn't resolve host name");
  EXPECT_EQ(h.site.Requests().size(), 2u);
  EXPECT_EQ(BidFile(), BidFileText({kOldWatch}));
}

TEST_F(BidListUpdate, network_retry_is_one_per_run_across_passes) {
  BidEntryHarness h;
  h.site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
  h.site.FailNextOpen("Connection timed out");
  EXPECT_THROW(h.Run([&](HeadlessWindow& w) {
    TypeRow(w, 0, "1234567890", "30");
    w.Click(kUpdateId);  // first failure: wait and repeat, saved
    EXPECT_EQ(w.Text(1024), Padded40("Brass telescope "));
    h.site.FailNextOpen("Connection timed out");
    TypeRow(w, 1, "5555555555", "30");
    w.Click(kUpdateId);  // second failure of the run: the end
    w.PressEscape();
  }),
               ProgramEnded);
  EXPECT_EQ(h.backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(BidFile().substr(0, 10), "1234567890");
}

TEST_F(BidListUpdate, unreadable_bid_list_is_reported_and_not_overwritten) {
  std::filesystem::create_directory("bid.txt");
  BidEntryHarness h;
  h.site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope"));
  h.Run([&](HeadlessWindow& w) {
    EXPECT_EQ(w.Text(1043), "UNABLE TO READ BID LIST");
    TypeRow(w, 0, "1234567890", "30");
    w.Click(kUpdateId);
    EXPECT_EQ(w.Text(1043), "UNABLE TO READ BID LIST");
    w.PressEscape();
  });
  EXPECT_TRUE(std::filesystem::is_directory("bid.txt"));
  EXPECT_TRUE(h.site.Requests().empty());
}

// Limits the size of files this process writes (root ignores permissions, so a size limit is
// how a test makes a write fail). Restores the limit and the signal on the way out.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = m_old;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_oldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_old{};
  sighandler_t m_oldHandler;
};

TEST_F(BidListUpdate, failed_save_is_shown_on_the_status_line) {
  WriteBidFile({kOldWatch});
  BidEntryHarness h;
  h.Run([&](HeadlessWindow& w) {
    TypeRow(w, 0, "2222222222", "45");
    w.ClearText(1037);  // the save failure outranks the lead-time message
    {
      const FileSizeLimit limit(200);  // five lines need more than 500 bytes
      w.Click(kUpdateId);
    }
    EXPECT_EQ(w.Text(1043), "UNABLE TO SAVE BID LIST");
    w.PressEscape();
  });
  EXPECT_EQ(BidFile(), BidFileText({kOldWatch}));
}

}  // namespace
}  // namespace kestrim
