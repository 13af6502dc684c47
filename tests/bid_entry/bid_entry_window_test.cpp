// The bid-entry window: its template, what opening it shows, UPDATE BID INFORMATION forwarded to
// the engine and its result shown, the closing reminder, the BIDDER and MENU buttons and the
// About box.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "bid_entry/bid_entry_templates.h"
#include "bid_entry_harness.h"
#include "bid_list_lines.h"
#include "scratch_dir.h"
#include "throwing_exit.h"

namespace kestrim {
namespace {

using namespace bid_entry;
using testing::BidEntryHarness;
using testing::BidFile;
using testing::BidFileText;
using testing::ItemPage;
using testing::ItemUrl;
using testing::LongBlankLine;
using testing::Padded40;
using testing::WriteBidFile;
using ui::HeadlessWindow;

using BidEntryWindow = testing::InScratchDir;

// Saved rows; the harness's site time is 2005-07-24 12:00:00.
const std::string kTelescope =
    "1234567890" + Padded40("Brass telescope") + "V^12^5^2005^7^30^18^30^0^20^";
// After the 40-character description come the verified flag, dollars, cents, the end as year to
// second, and the lead time: here 7.00, ending 2005-07-31 09:00:00, bid 30 seconds before.
const std::string kSextant = "2222222222" + Padded40("Old sextant") + "V^7^0^2005^7^31^9^0^0^30^";
// Ends at 11:59:59, one second before the harness's site time, so it is the narrowest case of an
// ended row.
const std::string kEnded = "3333333333" + Padded40("Ended watch") + "V^50^0^2005^7^24^11^59^59^40^";

// Pins the control numbers and geometry that the other tests rely on when they address fields by
// number.
TEST_F(BidEntryWindow, template_holds_every_control_at_its_place_in_the_tab_order) {
  const ui::DialogTemplate t = MainTemplate();
  EXPECT_EQ(t.id, 102);
  EXPECT_EQ(t.width, 496);
  EXPECT_EQ(t.height, 262);
  EXPECT_EQ(t.caption, "");
  EXPECT_TRUE(t.centered);
  EXPECT_TRUE(t.minMaxBoxes);
  EXPECT_TRUE(t.taskBar);

  struct Place {
    int id, x, y, width, height;
  };
  const Place places[] = {
      {1010, 7, 43, 48, 14},     {1012, 7, 74, 48, 14},     {1033, 7, 108, 48, 14},
      {1034, 7, 143, 49, 14},    {1035, 7, 177, 48, 14},    {1013, 142, 43, 55, 14},
      {1014, 142, 74, 55, 14},   {1015, 142, 108, 55, 14},  {1016, 142, 143, 55, 14},
      {1017, 142, 177, 55, 14},  {1024, 212, 43, 167, 14},  {1029, 212, 74, 167, 14},
      {1030, 212, 108, 167, 14}, {1031, 212, 143, 167, 14}, {1032, 212, 177, 167, 14},
      {1037, 186, 202, 23, 14},  {1, 387, 26, 105, 14},     {1038, 387, 58, 105, 14},
      {3, 387, 88, 104, 14},     {1042, 198, 1, 100, 18},   {1043, 7, 226, 354, 14},
      {1002, 317, 247, 174, 8},
  };
  for (const Place& p : places) {
    // A missing control must stop the test here, because the next check reads through the pointer.
    const ui::ControlTemplate* control = t.Find(p.id);
    ASSERT_NE(control, nullptr) << p.id;
    EXPECT_EQ((std::vector<int>{control->x, control->y, control->width, control->height}),
              (std::vector<int>{p.x, p.y, p.width, p.height}))
        << p.id;
  }

  // The tab order is the order of the controls in the template, so the list is gathered in
  // sequence and not sorted.
  std::vector<int> tabOrder;
  for (const auto& control : t.controls) {
    if ((control.style & ui::kTabStop) != 0) tabOrder.push_back(control.id);
  }
  // Each row's item number is followed by its maximum bid, then come the lead time, the
  // descriptions and BIDDER. UPDATE (1), MENU (3), the banner and the status line are no tab
  // stops.
  EXPECT_EQ(tabOrder, (std::vector<int>{1010, 1013, 1012, 1014, 1033, 1015, 1034, 1016, 1035, 1017,
                                        1037, 1024, 1029, 1030, 1031, 1032, 1038}));
  EXPECT_EQ(t.Find(1)->text, "UPDATE BID INFORMATION");
  EXPECT_EQ(t.Find(1038)->text, "BIDDER");
  EXPECT_EQ(t.Find(3)->text, "MENU");
  EXPECT_EQ(t.Find(1043)->style & ui::kReadOnly, 0u);
  EXPECT_NE(t.Find(1042)->style & ui::kReadOnly, 0u);
}

TEST_F(BidEntryWindow, fields_refuse_letters_where_digits_belong_and_input_beyond_their_limit) {
  BidEntryHarness h(m_scratch.Folder());
  h.Run([](HeadlessWindow& w) {
    struct Case {
      int id;
      const char* typed;
      std::string shown;
    };
    // The limit counts characters accepted, not keys pressed: in "12a34567890123" the letter is
    // dropped first and the next ten digits stay. Were the letter counted, only nine digits would
    // fit.
    const Case cases[] = {
        {1010, "12a34567890123", "1234567890"},  // digits only, 10 characters
        {1037, "x1234", "12"},                // lead time: digits only, 2 characters (after "15")
        {1013, "$1,250.00xyz", "$1,250.00"},  // maximum bid: anything, 9 characters
        {1024, "typed", Padded40("")},        // description: read-only
    };
    // With no saved rows the field opens as "15", which already fills its two characters, so
    // without clearing it nothing typed would be taken.
    w.ClearText(1037);
    for (const Case& c : cases) {
      w.Type(c.id, c.typed);
      EXPECT_EQ(w.Text(c.id), c.shown) << c.id;
    }
    EXPECT_EQ(w.MaxLength(1024), 40u);
    w.PressEscape();
  });
}

// Covers all three kinds of row at once: live rows (1 and 3), both blank forms (the 100-space row
// 2 and the ten-space row 5) and an ended row (4).
TEST_F(BidEntryWindow, opening_shows_the_saved_rows_with_two_digit_cents_and_blanks_ended_rows) {
  WriteBidFile(m_scratch, {kTelescope, LongBlankLine(), kSextant, kEnded, std::string(10, ' ')});
  BidEntryHarness h(m_scratch.Folder());
  h.Run([&](HeadlessWindow& w) {
    EXPECT_EQ(w.Text(1010), "1234567890");
    // The file holds cents as a plain number, so 12^5 is twelve dollars and five cents. Joining
    // the fields without padding would show 12.5, which reads as fifty cents.
    EXPECT_EQ(w.Text(1013), "12.05");
    EXPECT_EQ(w.Text(1024), Padded40("Brass telescope"));
    EXPECT_EQ(w.Text(1012), "");
    EXPECT_EQ(w.Text(1014), "");
    EXPECT_EQ(w.Text(1029), Padded40(""));
    EXPECT_EQ(w.Text(1033), "2222222222");
    EXPECT_EQ(w.Text(1015), "7.00");
    // Row 4 ended a second before the site time: shown blank, and its lead time does not count.
    EXPECT_EQ(w.Text(1034), "");
    EXPECT_EQ(w.Text(1016), "");
    EXPECT_EQ(w.Text(1031), Padded40(""));
    // Row 3's 30 wins over row 1's 20 because it comes later; row 4's 40 would show if ended rows
    // counted.
    EXPECT_EQ(w.Text(1037), "30");
    EXPECT_EQ(w.Text(1042), "BID ENTRY");
    EXPECT_EQ(w.Text(1043), "");
    w.PressEscape();
  });
  // One reading of the site clock serves all five rows, so they are judged against the same
  // moment.
  EXPECT_EQ(h.siteTime.calls, 1);
  EXPECT_TRUE(h.site.Urls().empty()) << "saved rows are not looked up again";
  EXPECT_EQ(BidFile(m_scratch), testing::BidFileText({kTelescope, LongBlankLine(), kSextant, kEnded,
                                                      std::string(10, ' ')}))
      << "opening changes nothing in the file";
}

TEST_F(BidEntryWindow, opening_sets_look_system_menu_and_icon) {
  BidEntryHarness h(m_scratch.Folder());
  h.Run([](HeadlessWindow& w) {
    const auto banner = w.Format(1042);
    // The format is optional and is dereferenced below, so a missing one has to end the callback
    // here.
    ASSERT_TRUE(banner.has_value());
    // A twip is a twentieth of a point: 400 is 20 points, and the status line's 220 is 11 points.
    EXPECT_EQ(banner->heightTwips, 400);
    EXPECT_FALSE(banner->bold);
    EXPECT_FALSE(banner->hasColour);
    EXPECT_EQ(w.Background(1042), ui::kDialogGrey);
    const auto status = w.Format(1043);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->heightTwips, 220);
    EXPECT_TRUE(status->bold);
    EXPECT_TRUE(status->hasColour);
    EXPECT_EQ(status->colour, ui::kStatusRed);
    EXPECT_EQ(w.Background(1043), ui::kDialogGrey);
    ASSERT_EQ(w.SystemMenu().size(), 1u);
    EXPECT_EQ(w.SystemMenu()[0].first, "&About KESTRIM BID ENTRY...");
    // The command number is 0x10. Windows uses the low four bits of a system command itself, so an
    // added item's number must leave them clear.
    EXPECT_EQ(w.SystemMenu()[0].second, 16u);
    EXPECT_EQ(w.IconId(), 142);
    EXPECT_EQ(w.FocusedControl(), 1010);
    w.PressEscape();
  });
  EXPECT_EQ(h.backend.DialogColours(), std::make_pair(ui::kDialogGrey, ui::kBlack));
}

// Scans the rows in order and keeps the last lead time above zero; 15 is the default when no row
// gives one.
TEST_F(BidEntryWindow, lead_time_shown_is_that_of_the_last_row_above_zero_or_15) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* shown;
  };
  const Case cases[] = {
      {"rows 1 and 3", {kTelescope, LongBlankLine(), kSextant}, "30"},
      {"row 1 only", {kTelescope}, "20"},
      {"a row at 0 after one at 20",
       {kTelescope, "4444444444" + Padded40("Lamp") + "V^9^0^2005^8^1^1^1^1^0^"},
       "20"},
      {"no rows", {}, "15"},
  };
  for (const Case& c : cases) {
    // An empty list of lines still writes bid.txt, with no text in it, so the "no rows" case is an
    // empty file and not a missing one.
    WriteBidFile(m_scratch, c.lines);
    BidEntryHarness h(m_scratch.Folder());
    h.Run([&](HeadlessWindow& w) {
      EXPECT_EQ(w.Text(1037), c.shown) << c.name;
      w.PressEscape();
    });
  }
}

// The new file stays empty at opening; the five blank lines are written only by an UPDATE pass.
TEST_F(BidEntryWindow, opening_without_a_bid_list_shows_empty_rows_and_creates_the_file) {
  BidEntryHarness h(m_scratch.Folder());
  h.Run([](HeadlessWindow& w) {
    for (int id : kItemNumberIds) EXPECT_EQ(w.Text(id), "") << id;
    for (int id : kMaxBidIds) EXPECT_EQ(w.Text(id), "") << id;
    EXPECT_EQ(w.Text(1037), "15");
    w.PressEscape();
  });
  EXPECT_TRUE(std::filesystem::is_regular_file(m_scratch.File("bid.txt")));
  EXPECT_EQ(BidFile(m_scratch), "");
  EXPECT_TRUE(h.backend.MessageBoxes().empty());
}

// Without a site time nothing can be called ended, so the row that ended at 11:59:59 is shown,
// where a working clock would blank it. Hiding it on a guess could hide a live bid.
TEST_F(BidEntryWindow, failing_site_clock_at_opening_treats_no_row_as_ended_and_says_nothing) {
  WriteBidFile(m_scratch, {kEnded});
  BidEntryHarness h(m_scratch.Folder());
  h.siteTime.failing = true;
  h.Run([](HeadlessWindow& w) {
    EXPECT_EQ(w.Text(1010), "3333333333");
    EXPECT_EQ(w.Text(1043), "");
    w.PressEscape();
  });
  // The failed reading is not repeated while the window opens.
  EXPECT_EQ(h.siteTime.calls, 1);
}

// Follows one new item through the whole path: typed fields, lookup of its page, write to bid.txt,
// and the result shown in the same window.
TEST_F(BidEntryWindow, enter_saves_a_new_item_verified_and_keeps_the_window_open) {
  BidEntryHarness h(m_scratch.Folder());
  h.site.Serve(ItemUrl("1234567890"), ItemPage("1234567890", "Brass telescope 20c"));
  h.Run([&](HeadlessWindow& w) {
    w.Type(1010, "1234567890");
    w.Type(1013, "25.50");
    w.PressEnter();  // the focus is in the maximum bid: Enter is UPDATE BID INFORMATION
    EXPECT_FALSE(w.Ended());
    EXPECT_EQ(w.Text(1024), Padded40("Brass telescope 20c "));
    EXPECT_EQ(w.Text(1010), "1234567890");
    EXPECT_EQ(w.Text(1013), "25.50");
    // A pass that has nothing to report leaves a single space here, while a window that has only
    // been opened shows an empty text.
    EXPECT_EQ(w.Text(1043), " ");
    EXPECT_EQ(w.WaitCursorShows(), 1);
    // The wait cursor was shown once for the pass and must be gone when the pass returns, or the
    // window would look busy while it accepts input.
    EXPECT_FALSE(w.WaitCursor());
    w.PressEscape();
  });
  // The typed 25.50 is split into 25 and 50, the end time comes from the served page and 15 is the
  // default lead time. All five rows are written, the unused ones as long blank lines.
  EXPECT_EQ(BidFile(m_scratch),
            BidFileText(
                {"1234567890" + Padded40("Brass telescope 20c ") + "V^25^50^2005^7^24^18^30^0^15^",
                 LongBlankLine(), LongBlankLine(), LongBlankLine(), LongBlankLine()}));
  EXPECT_EQ(h.site.Urls(), std::vector<std::string>{ItemUrl("1234567890")});
}

TEST_F(BidEntryWindow, unrecognised_item_page_is_named_on_the_status_line_and_the_row_kept) {
  WriteBidFile(m_scratch, {kTelescope});
  BidEntryHarness h(m_scratch.Folder());  // the fake site answers the item with its not-found page
  h.Run([&](HeadlessWindow& w) {
    w.Type(1012, "5555555555");
    w.Type(1014, "10");
    w.Click(kUpdateId);
    // The refused row stays as typed so the user can correct it or try again.
    EXPECT_EQ(w.Text(1043), "ITEM 5555555555 PAGE NOT RECOGNISED");
    EXPECT_EQ(w.Text(1012), "5555555555");
    EXPECT_EQ(w.Text(1014), "10");
    EXPECT_EQ(w.Text(1029), Padded40(""));
    w.PressEscape();
  });
  // The pass still writes the list: the file grows from one line to five, with row 2 blank because
  // an unverified item is not saved.
  EXPECT_EQ(BidFile(m_scratch), BidFileText({kTelescope, LongBlankLine(), LongBlankLine(),
                                             LongBlankLine(), LongBlankLine()}));
}

TEST_F(BidEntryWindow, second_network_failure_is_shown_in_a_box_and_ends_the_program) {
  WriteBidFile(m_scratch, {kTelescope});
  BidEntryHarness h(m_scratch.Folder());
  // Two failures are queued because the first is absorbed by the single retry of a run; only the
  // second is fatal.
  h.site.FailNextOpen("Couldn't resolve host name");
  h.site.FailNextOpen("Couldn't resolve host name");
  // Starts at a value the program does not exit with, so a run that never ends the program fails
  // the check below.
  int exitCode = -1;
  try {
    h.Run([&](HeadlessWindow& w) {
      w.Type(1012, "5555555555");
      w.Type(1014, "10");
      w.Click(kUpdateId);
      // Reached only if the click returns; the fatal path leaves the callback by the exception
      // that stands in for the program's exit.
      ADD_FAILURE() << "the window went on after the second failure";
    });
  } catch (const ProgramEnded& ended) {
    exitCode = ended.exitCode;
  }
  EXPECT_EQ(exitCode, 1);
  ASSERT_EQ(h.backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(h.backend.MessageBoxes()[0].text, "Ebay server error - Couldn't resolve host name");
  EXPECT_EQ(h.backend.MessageBoxes()[0].type, ui::kMbOk | ui::kMbIconExclamation);
  // The file still has its single line, since the program ended during the lookup, before the pass
  // could write its five.
  EXPECT_EQ(BidFile(m_scratch), BidFileText({kTelescope}));
}

// The reminder depends on what is saved in bid.txt, and comes by the close box and by Escape
// alike.
TEST_F(BidEntryWindow, closing_offers_to_start_the_bidder_while_a_live_row_is_saved) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool closeBox;
    int answer;
    bool boxShown;
    bool bidderStarted;
  };
  // A row counts as live when it carries the "V" flag and an item number; "123456789X" shows that
  // the tenth character is not tested. The first case puts the live row second, so a check of row
  // 1 alone would fail.
  const Case cases[] = {
      {"live row, close box, OK", {LongBlankLine(), kTelescope}, true, ui::kIdOk, true, true},
      {"live row, Escape, Cancel", {kTelescope}, false, ui::kIdCancel, true, false},
      {"nine digits and any tenth character",
       {"123456789X" + Padded40("Odd") + "V^1^0^2005^8^1^1^1^1^15^"},
       true,
       ui::kIdOk,
       true,
       true},
      {"only blank rows", {LongBlankLine(), std::string(10, ' ')}, true, ui::kIdOk, false, false},
      {"row not verified",
       {"1234567890" + Padded40("Unverified") + " ^1^0^2005^8^1^1^1^1^15^"},
       true,
       ui::kIdOk,
       false,
       false},
      {"no file", {}, true, ui::kIdOk, false, false},
  };
  for (const Case& c : cases) {
    // Every case shares one scratch folder, so the file of the case before must go, or "no file"
    // would find its rows.
    std::filesystem::remove(m_scratch.File("bid.txt"));
    // Writing an empty list would create an empty bid.txt, so the write is skipped to leave the
    // file truly absent.
    if (!c.lines.empty()) WriteBidFile(m_scratch, c.lines);
    BidEntryHarness h(m_scratch.Folder());
    // The answer has to be queued before the window runs, because the box opens while the window
    // is closing.
    h.backend.AnswerNextMessageBox(c.answer);
    h.Run([&](HeadlessWindow& w) { c.closeBox ? w.PressCloseBox() : w.PressEscape(); });
    // The count is asserted before the first box is read below.
    ASSERT_EQ(h.backend.MessageBoxes().size(), c.boxShown ? 1u : 0u) << c.name;
    if (c.boxShown) {
      EXPECT_EQ(h.backend.MessageBoxes()[0].text,
                "KESTRIM can't bid unless you leave the BIDDER running. Press ok to start BIDDER.");
      EXPECT_EQ(h.backend.MessageBoxes()[0].type, ui::kMbOkCancel | ui::kMbIconExclamation);
    }
    // Only OK starts the bidder; Cancel closes the window and starts nothing.
    EXPECT_EQ(h.launcher.started,
              c.bidderStarted ? std::vector<Program>{Program::Bidder} : std::vector<Program>{})
        << c.name;
  }
}

// Row 1 is live, so closing by Escape would bring up the reminder here. The two buttons must skip
// it, and the row typed but not updated is dropped.
TEST_F(BidEntryWindow, bidder_and_menu_start_their_program_and_end_without_saving_or_reminder) {
  struct Case {
    int button;
    Program started;
  };
  for (const Case& c : {Case{1038, Program::Bidder}, Case{3, Program::Menu}}) {
    WriteBidFile(m_scratch, {kTelescope});
    BidEntryHarness h(m_scratch.Folder());
    h.Run([&](HeadlessWindow& w) {
      w.Type(1012, "5555555555");
      w.Type(1014, "10");
      w.Click(c.button);
      EXPECT_TRUE(w.Ended());
      // The result differs from both Cancel and OK, so leaving by a button can be told from the
      // other ways of closing.
      EXPECT_NE(w.Result(), ui::kIdCancel);
      EXPECT_NE(w.Result(), ui::kIdOk);
    });
    EXPECT_EQ(h.launcher.started, std::vector<Program>{c.started});
    EXPECT_TRUE(h.backend.MessageBoxes().empty());
    EXPECT_TRUE(h.site.Urls().empty());
    EXPECT_EQ(BidFile(m_scratch), testing::BidFileText({kTelescope}));
  }
}

TEST_F(BidEntryWindow, about_box_opens_from_the_system_menu_and_closes_with_ok) {
  BidEntryHarness h(m_scratch.Folder());
  // The checks on the About box run inside a callback; without this flag they would pass unnoticed
  // if the box never opened.
  bool aboutShown = false;
  h.Run([&](HeadlessWindow& w) {
    // Set before the command is sent, since a modal box runs and closes within that call.
    h.backend.OnNextModal([&](HeadlessWindow& about) {
      aboutShown = true;
      const ui::DialogTemplate& t = about.Dialog().Template();
      EXPECT_EQ(t.id, 100);
      EXPECT_EQ(t.caption, "About KESTRIM BID ENTRY");
      EXPECT_EQ((std::vector<int>{t.width, t.height}), (std::vector<int>{235, 55}));
      ASSERT_FALSE(t.controls.empty());
      EXPECT_EQ(t.controls[0].text, "KESTRIM BID ENTRY Version 2.1");
      about.Click(ui::kIdOk);
    });
    // 16 | 3 is 0x13; clearing the low four bits gives 0x10 again, the About item. Comparing the
    // raw value would miss it.
    w.SysCommand(16 | 0x3);  // the low four bits are the system's own
    EXPECT_TRUE(aboutShown);
    EXPECT_FALSE(w.Ended());
    w.SysCommand(0xF020);  // any other command: no About box (it would need a driver)
    w.PressEscape();
  });
}

}  // namespace
}  // namespace kestrim
