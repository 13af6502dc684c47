// The bidder's window and its way out: banner, formats, what its controls show of the
// scheduler's passes, the window brought forward before a placement, the box and the end after a
// second network failure, the two hand-over buttons, and the exit check with its restart prompt.
// The scheduler's own behaviour is tested without a window (bid_scheduler_test.cpp).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/bidder_restart_offer.h"
#include "bidder/bidder_templates.h"
#include "bidder_harness.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;
using testing::BidderHarness;

// The callback given to OnNextModal runs while the dialog is open, so the window's texts and
// formats are read there, before the click on kIdMenu closes it and Run returns.
TEST(BidderWindow, opens_with_banner_formats_and_the_screen_saver_off) {
  BidderHarness h;
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    EXPECT_EQ(w.Text(kIdTitleBanner), "BIDDER");
    ASSERT_TRUE(w.Format(kIdStatusLine).has_value());
    // Heights are in twips, twenty to a point: 220 is 11 points for the status line, and the
    // banner's 400 is 20 points.
    EXPECT_EQ(w.Format(kIdStatusLine)->heightTwips, 220);
    EXPECT_TRUE(w.Format(kIdStatusLine)->bold);
    EXPECT_EQ(w.Format(kIdStatusLine)->colour, ui::kStatusRed);
    EXPECT_EQ(*w.Background(kIdStatusLine), ui::kDialogGrey);
    EXPECT_EQ(w.Format(kIdTitleBanner)->heightTwips, 400);
    EXPECT_FALSE(w.Format(kIdTitleBanner)->bold);
    EXPECT_EQ(w.IconId(), kBidderIconId);
    ASSERT_EQ(w.SystemMenu().size(), 1u);
    EXPECT_EQ(w.SystemMenu()[0].first, "&About morvane2...");
    EXPECT_EQ(h.windows.ScreenSaverActive(), false);
    // The About box is modal too, opened from inside the bidder's own callback. What closes it has
    // to be queued before SysCommand opens it.
    h.windows.OnNextModal([](ui::HeadlessWindow& about) { about.PressEnter(); });
    w.SysCommand(kAboutCommand);
    w.Click(kIdMenu);
  });
  CBidderApp app(h.context);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(h.windows.DialogColours()->first, ui::kDialogGrey);
}

// The placement is observed from the web side: the fake server copies the window's state as each
// request arrives, and the copies are checked after the dialog has closed. Looking only at the end
// would miss a window brought forward too late.
TEST(BidderWindow, controls_show_the_passes_and_the_window_comes_forward_before_a_placement) {
  BidderHarness h;
  BidSlots rows;
  // The first row ends in 120 s, shown as 2 minutes 0 seconds, with a limit of 25 dollars 50
  // cents. The other row sits in slot 3 to show that the empty slots between stay blank and rows
  // are not moved up; its 5 cents must appear as 7.05, not 7.5.
  rows[0] = h.Row("1111111111", 120, 25, 50, 15);
  rows[3] = h.Row("4444444444", 3600, 7, 5, 10);
  h.WriteRows(rows);
  // What the window showed when each request of the placement left.
  struct AtRequest {
    int focusCalls;
    std::string minutes, seconds, currentItem, statusLine;
  };
  std::vector<AtRequest> atRequests;
  // Null until the dialog opens. The server callback dereferences it on every request, so it must
  // be set before the first RunTimers call.
  ui::HeadlessWindow* window = nullptr;
  h.fakeWeb.ServeBy([&](const std::string& url) -> std::optional<std::string> {
    atRequests.push_back({window->WindowFocusCalls(), window->Text(kIdMinutes),
                          window->Text(kIdSeconds), window->Text(kIdCurrentItem),
                          window->Text(kIdStatusLine)});
    // The confirmation request, known by its uiid parameter, gets the high bidder answer; the
    // other requests get the same welcome page.
    if (url.find("?uiid=") != std::string::npos) return std::string("AcceptBid_HighBidder\n");
    return std::string("Welcome to eBay\n");
  });
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    window = &w;
    w.RunTimers();  // the load and the first watch pass
    EXPECT_EQ(w.Text(kIdItemNumber[0]), "1111111111");
    EXPECT_EQ(w.Text(kIdDescription[0]), rows[0].description);
    EXPECT_EQ(w.Text(kIdMaxBid[0]), "25.50");
    EXPECT_EQ(w.Text(kIdItemNumber[1]), "");
    EXPECT_EQ(w.Text(kIdMaxBid[1]), "");
    EXPECT_EQ(w.Text(kIdItemNumber[3]), "4444444444");
    EXPECT_EQ(w.Text(kIdMaxBid[3]), "7.05");
    EXPECT_EQ(w.Text(kIdCurrentItem), "1111111111");
    EXPECT_EQ(w.Text(kIdDays), "0");
    EXPECT_EQ(w.Text(kIdHours), "0");
    EXPECT_EQ(w.Text(kIdMinutes), "2");
    EXPECT_EQ(w.Text(kIdSeconds), "0");
    EXPECT_EQ(w.Text(kIdStatusLine), "");
    EXPECT_EQ(w.Text(kIdTitleBanner), "BIDDER");
    EXPECT_EQ(w.WindowFocusCalls(), 0);
    // With the end 120 s away and the fire second at 17 s before it, the bid goes out about 103 s
    // in, well inside the five minutes allowed.
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return w.Text(kIdStatusLine) == "SUCCESSFUL BID ON ITEM 1111111111"; },
        minutes{5}));
    // One focus call for the whole placement, not one for each request.
    EXPECT_EQ(w.WindowFocusCalls(), 1);
    EXPECT_EQ(w.Text(kIdCurrentItem), "4444444444");  // counted down to next, at once
    w.Click(kIdMenu);
  });
  CBidderDlg dialog(h.context);
  dialog.DoModal(h.windows);
  // Every request of the placement left with the fire second shown and the window in front.
  ASSERT_FALSE(atRequests.empty());
  for (const AtRequest& shown : atRequests) {
    EXPECT_EQ(shown.focusCalls, 1);
    EXPECT_EQ(shown.minutes, "0");
    EXPECT_EQ(shown.seconds, "17");  // lead time + 2
    EXPECT_EQ(shown.currentItem, "1111111111");
    EXPECT_EQ(shown.statusLine, "");
  }
}

// The end of the program arrives as a ProgramEnded exception thrown through DoModal, so the window
// callback never needs to close the dialog.
TEST(BidderWindow, second_network_failure_of_a_placement_is_shown_in_a_box_and_ends_the_bidder) {
  BidderHarness h;
  BidSlots rows;
  rows[0] = h.Row("1111111111", 300);
  h.WriteRows(rows);
  // One failure for the first open and one for its retry; a single one would leave the retry to
  // the fake's normal answer.
  h.fakeWeb.FailNextOpen("Couldn't connect to server");
  h.fakeWeb.FailNextOpen("Couldn't connect to server");
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    // The condition never holds, so RunUntil returns only when time or timers run out. Reaching
    // the line after it means that the exception did not come.
    h.RunUntil(
        w, [] { return false; }, minutes{10});
    ADD_FAILURE() << "the bidder went on after the second failure";
  });
  CBidderDlg dialog(h.context);
  // Stays -1 if nothing is thrown, so the check for 1 also proves that the program was ended.
  int exitCode = -1;
  try {
    dialog.DoModal(h.windows);
  } catch (const ProgramEnded& ended) {
    exitCode = ended.exitCode;
  }
  EXPECT_EQ(exitCode, 1);
  ASSERT_EQ(h.windows.MessageBoxes().size(), 1u);
  EXPECT_EQ(h.windows.MessageBoxes()[0].text, "Ebay server error - Couldn't connect to server");
  EXPECT_EQ(h.windows.MessageBoxes()[0].type, ui::kMbOk | ui::kMbIconExclamation);
  EXPECT_EQ(h.fakeWeb.Urls().size(), 2u);  // the sign-in page, once more after the wait
}

struct ExitCase {
  const char* name;
  const char* row1;  // first line of bid.txt
  bool closeBox;     // close box instead of Escape
  int answer;        // to the prompt
  bool promptShown;
  bool bidderStarted;
};

TEST(BidderWindow, exit_check_offers_a_new_bidder_while_verified_rows_wait) {
  // The two tails differ only in the flag after the 40 filler characters: V for a verified row, a
  // space for one that is not.
  const std::string tail = std::string(40, 'x') + "V^1^0^2029^9^9^9^9^9^15^";
  const std::string spaceFlag = std::string(40, 'x') + " ^1^0^2029^9^9^9^9^9^15^";
  // The Z is the tenth character, past the nine examined, so the row still counts. In the next
  // string the A is the sixth, which rules that row out.
  const std::string live = "123456789Z" + tail;  // only nine digits are looked at
  const std::string letter = "12345A7890" + tail;
  const std::string unverified = "1234567890" + spaceFlag;
  const ExitCase cases[] = {
      {.name = "live row, OK",
       .row1 = live.c_str(),
       .closeBox = false,
       .answer = ui::kIdOk,
       .promptShown = true,
       .bidderStarted = true},
      {.name = "live row, close box, Cancel",
       .row1 = live.c_str(),
       .closeBox = true,
       .answer = ui::kIdCancel,
       .promptShown = true,
       .bidderStarted = false},
      {.name = "letter among nine digits",
       .row1 = letter.c_str(),
       .closeBox = false,
       .answer = ui::kIdOk,
       .promptShown = false,
       .bidderStarted = false},
      {.name = "flag a space",
       .row1 = unverified.c_str(),
       .closeBox = false,
       .answer = ui::kIdOk,
       .promptShown = false,
       .bidderStarted = false},
  };
  // A new harness for each case keeps message boxes and started programs from carrying over into
  // the next.
  for (const ExitCase& c : cases) {
    BidderHarness h;
    testing::ScratchDir::WriteFile(h.scratch.File("bid.txt"), std::string(c.row1) + "\r\n");
    // Queued before Run because the prompt comes up inside it; in the cases without a prompt the
    // answer goes unused.
    h.windows.AnswerNextMessageBox(c.answer);
    h.windows.OnNextModal(
        [&](ui::HeadlessWindow& w) { c.closeBox ? w.PressCloseBox() : w.PressEscape(); });
    CBidderApp app(h.context);
    EXPECT_EQ(app.Run(), 0) << c.name;
    // An ASSERT, since the lines below index the first box.
    ASSERT_EQ(h.windows.MessageBoxes().size(), c.promptShown ? 1u : 0u) << c.name;
    if (c.promptShown) {
      EXPECT_EQ(h.windows.MessageBoxes()[0].text, kRestartPrompt);
      EXPECT_EQ(h.windows.MessageBoxes()[0].title, "KESTRIM BIDDER");
      EXPECT_EQ(h.windows.MessageBoxes()[0].type, ui::kMbOkCancel | ui::kMbIconExclamation);
    }
    // Comparing the whole list also catches a second program started by mistake.
    EXPECT_EQ(h.launcher.started,
              c.bidderStarted ? std::vector<Program>{Program::Bidder} : std::vector<Program>{})
        << c.name;
    EXPECT_EQ(h.windows.ScreenSaverActive(), false) << c.name;
  }
}

// Escape comes before the callback has run a timer, and it is the timers that load the list, so
// the file has to come from the exit check.
TEST(BidderWindow, missing_bid_list_at_exit_is_created_and_gives_no_prompt) {
  BidderHarness h;
  h.windows.OnNextModal([](ui::HeadlessWindow& w) { w.PressEscape(); });
  CBidderApp app(h.context);
  app.Run();
  EXPECT_TRUE(BidListFile::Exists(h.scratch.Folder()));
  EXPECT_TRUE(h.windows.MessageBoxes().empty());
}

// The row written here is a live one, of the kind that brings up the prompt on Escape. Its absence
// is therefore due to the button, not to an empty list.
TEST(BidderWindow, menu_and_bid_entry_hand_over_without_the_prompt) {
  struct Case {
    int button;
    Program started;
  };
  for (const Case c : {Case{kIdMenu, Program::Menu}, Case{kIdBidEntry, Program::BidEntry}}) {
    BidderHarness h;
    testing::ScratchDir::WriteFile(h.scratch.File("bid.txt"), "1234567890" + std::string(40, 'x') +
                                                                  "V^1^0^2029^9^9^9^9^9^15^\r\n");
    h.windows.OnNextModal([&](ui::HeadlessWindow& w) { w.Click(c.button); });
    CBidderApp app(h.context);
    app.Run();
    EXPECT_EQ(h.launcher.started, std::vector<Program>{c.started});
    EXPECT_TRUE(h.windows.MessageBoxes().empty());
  }
}

}  // namespace
}  // namespace kestrim::bidder
