// The bidder's main window as a real wx window: its layout against template 102, the banner,
// the status line's bold red on grey, and the countdown following the simulated clock.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bidder/bidder_dlg.h"
#include "bidder/bidder_templates.h"
#include "common/bid_list_file.h"
#include "default_settings.h"
#include "fake_site_clock.h"
#include "gui_script.h"
#include "gui_windows_checks.h"
#include "recording_launcher.h"
#include "recording_power_services.h"
#include "scratch_dir.h"
#include "scripted_web_client.h"
#include "site/folder_site.h"
#include "throwing_exit.h"

namespace kestrim::testing {
namespace {

using namespace std::chrono_literals;
using bidder::CBidderDlg;

// The tests run the bidder's dialog in a real window while the clock, the web, the launcher, the
// exit and the power services are doubles held by the fixture. A test first writes the bid list
// into the scratch folder, then builds the dialog from m_context and hands it to RunScripted with
// steps that read the controls by id. The site clock is built on m_pc, so advancing m_pc is what
// makes the countdown move. The last step presses Escape, which is why a good run returns
// kIdCancel.
class GuiWindowsBidder : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pc.SetSleepHook([](std::chrono::milliseconds duration) { return duration > 1ms; });
    GuiBackend().SetDialogColours(ui::kDialogGrey, ui::kBlack);
    ParkPointer();
  }

  // One verified row ending `secondsFromNow` after the current site time.
  BidSlot Row(const std::string& item, std::int64_t secondsFromNow) {
    // The end is reckoned in site time, not PC time: with the PC at 19:00 and the site clock at
    // -7h the site reads 12:00, so 600 seconds gives an end of 12:10.
    const DateTime end = m_siteClock.SiteNow() + DateTimeSpan(secondsFromNow);
    // The description is padded with blanks and then cut, so it has exactly 40 characters: a
    // ten-digit item number and the 16 characters after it leave 14 blanks.
    return {.itemNumber = item,
            .statusFlag = 'V',
            .description = (item + " brass telescope" + std::string(40, ' ')).substr(0, 40),
            .maxBidDollars = 25,
            .maxBidCents = 0,
            .end = end,
            .leadTime = 15};
  }

  ScratchDir m_scratch;
  // The simulated PC clock of a window whose real timers run scheduler passes: yields of at most
  // a millisecond leave the time alone, so the countdown on the screen moves only when the test
  // advances the clock. Longer waits pass at once.
  ManualPcClock m_pc{std::chrono::sys_days{std::chrono::year{2026} / std::chrono::June / 15} + 19h};
  FakeSiteClock m_siteClock{m_pc, -7h};
  // The connection flag is set inside a lambda that runs at once, so the double already reports a
  // LAN connection when m_context is built.
  RecordingPowerServices m_power = [] {
    RecordingPowerServices lan;
    lan.connectionFlags = kConnectionLan;
    return lan;
  }();
  ScriptedWebClient m_web;
  RecordingLauncher m_launcher;
  ThrowingExit m_exit;
  Settings m_settings = testing::DefaultSettings();
  NetworkRetry m_retry{m_pc};
  // Members are built in the order they are declared, so the site has to stand below the web
  // client, settings, folder, clock and retry it is made from, and above m_context.
  const std::unique_ptr<AuctionSite> m_site = site::MakeAuctionSite({.web = m_web,
                                                                     .settings = m_settings,
                                                                     .folder = m_scratch.Folder(),
                                                                     .pc = m_pc,
                                                                     .retry = m_retry});
  // The context gets a plain pointer to the site. The fixture keeps ownership, and since m_site is
  // declared earlier it is destroyed after the context.
  bidder::BidderContext m_context{.services = {.windows = GuiBackend(),
                                               .launcher = m_launcher,
                                               .web = m_web,
                                               .exit = m_exit,
                                               .settings = m_settings,
                                               .folder = m_scratch.Folder(),
                                               .pc = m_pc},
                                  .siteClock = m_siteClock,
                                  .power = m_power,
                                  .site = m_site.get()};
};

TEST_F(GuiWindowsBidder, layout_banner_and_no_item_message_in_bold_red_on_grey) {
  // The list file is there but all its rows are blank, so the message checked below is about
  // having no item and not about a lost file.
  ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), BidSlots{}, BlankRowForm::Long));
  CBidderDlg dialog(m_context);
  const int result =
      RunScripted(dialog, {[&](GuiDriver& gui) {
                    // This waits for any text at all. The exact words are checked by
                    // ExpectBoldRedStatus, together with their look.
                    ASSERT_TRUE(gui.WaitFor([&] { return gui.Text(bidder::kIdStatusLine) != ""; }));
                    ExpectTemplateLayout(gui, bidder::BidderTemplate());
                    ExpectLabelsFit(gui, bidder::BidderTemplate());
                    const wxImage shot = gui.Screenshot("bidder_window");
                    ASSERT_TRUE(shot.IsOk());
                    ExpectGreyBackground(shot);
                    ExpectBanner(gui, shot, bidder::kIdTitleBanner, "BIDDER");
                    ExpectBoldRedStatus(gui, shot, bidder::kIdStatusLine, "NO ITEM TO BID ON");
                    gui.Key("Escape");
                  }});
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_TRUE(m_launcher.started.empty());
}

TEST_F(GuiWindowsBidder, countdown_fields_follow_the_simulated_clock) {
  BidSlots rows{};
  // Row 0 stays blank on purpose: the last step can then tell that the item is shown in its own
  // row and is picked as the current one although it is not the first.
  rows[1] = Row("1234567890", std::int64_t{10} * 60);
  ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), rows, BlankRowForm::Long));
  struct Step {
    std::chrono::milliseconds advance;
    const char* days;
    const char* hours;
    const char* minutes;
    const char* seconds;
  };
  // Each advance adds to the ones before it. From 600 seconds, 1 s leaves 599 (9:59); 999 ms more
  // still shows 9:59, because the second is not yet over; the next 1 ms completes it (9:58); 150 s
  // more leaves 448, which is 7:28.
  const Step steps[] = {
      {.advance = 0ms, .days = "0", .hours = "0", .minutes = "10", .seconds = "0"},
      {.advance = 1s, .days = "0", .hours = "0", .minutes = "9", .seconds = "59"},
      {.advance = 999ms, .days = "0", .hours = "0", .minutes = "9", .seconds = "59"},
      {.advance = 1ms, .days = "0", .hours = "0", .minutes = "9", .seconds = "58"},
      {.advance = 150s, .days = "0", .hours = "0", .minutes = "7", .seconds = "28"},
  };
  CBidderDlg dialog(m_context);
  std::vector<GuiStep> script;
  for (const Step& step : steps) {
    // The clock is advanced when the step runs, not while the script is being built, so the dialog
    // sees the times one after another.
    script.push_back([this, step](GuiDriver& gui) {
      m_pc.Advance(step.advance);
      // All four fields are compared in one condition, so a moment when only some of them have
      // been redrawn does not count as a match.
      const auto shows = [&] {
        return gui.Text(bidder::kIdDays) == step.days && gui.Text(bidder::kIdHours) == step.hours &&
               gui.Text(bidder::kIdMinutes) == step.minutes &&
               gui.Text(bidder::kIdSeconds) == step.seconds;
      };
      EXPECT_TRUE(gui.WaitFor(shows))
          << "after " << step.advance.count() << " ms: " << gui.Text(bidder::kIdDays) << " "
          << gui.Text(bidder::kIdHours) << " " << gui.Text(bidder::kIdMinutes) << " "
          << gui.Text(bidder::kIdSeconds);
      // Nothing moves while the clock stands still.
      gui.Pump(100ms);
      // The window's timers kept running during the pump, so this fails if the countdown follows
      // real time instead of m_pc.
      EXPECT_TRUE(shows()) << "after " << step.advance.count() << " ms, later";
    });
  }
  script.push_back([](GuiDriver& gui) {
    EXPECT_EQ(gui.Text(bidder::kIdCurrentItem), "1234567890");
    EXPECT_EQ(gui.Text(bidder::kIdItemNumber[1]), "1234567890");
    // The row holds 25 dollars and 0 cents as two numbers, and the window must join them with two
    // decimals.
    EXPECT_EQ(gui.Text(bidder::kIdMaxBid[1]), "25.00");
    EXPECT_EQ(gui.Text(bidder::kIdItemNumber[0]), "");
    EXPECT_EQ(gui.Text(bidder::kIdStatusLine), "");
    const wxImage shot = gui.Screenshot("bidder_window_countdown");
    ASSERT_TRUE(shot.IsOk());
    // Equal text does not prove that the text can be seen, so these fields are also checked in the
    // screenshot for clipping and scrolling.
    for (const int shown :
         {bidder::kIdItemNumber[1], bidder::kIdDescription[1], bidder::kIdMaxBid[1],
          bidder::kIdCurrentItem, bidder::kIdMinutes, bidder::kIdSeconds}) {
      ExpectTextShownWhole(gui, shot, shown);
    }
    gui.Key("Escape");
  });
  EXPECT_EQ(RunScripted(dialog, script), ui::kIdCancel);
  // With an item still to come, the dialog must have asked the power services for a wake time at
  // least once.
  EXPECT_FALSE(m_power.wakeTimes.empty());
}

}  // namespace
}  // namespace kestrim::testing
