// The launcher's window as a real wx window, after a version check that finds this version: its
// layout against template 102, the banner, and a missing data file named on the status line
// in bold red on grey.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "default_settings.h"
#include "gui_script.h"
#include "gui_windows_checks.h"
#include "launcher/menu_dlg.h"
#include "launcher/menu_templates.h"
#include "recording_launcher.h"
#include "scratch_dir.h"
#include "scripted_web_client.h"
#include "site/folder_site.h"
#include "throwing_exit.h"

namespace kestrim::testing {
namespace {

using namespace launcher;

// The tests open the menu on data folders that lack something, press a program's button and expect
// a message on the status line instead of a started program. Context and Site are built for one
// folder at a time, so a single test can go through several folders, while the web client,
// launcher, clock and retry are shared by the whole fixture. A test makes the folder first, then
// its context and site, and then the dialog that uses both. Escape ends the script and gives
// kIdCancel.
class GuiWindowsMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiBackend().SetDialogColours(ui::kDialogGrey, ui::kBlack);
    ParkPointer();
    // The answer is the same for any address, so it cannot show which one was asked for. The first
    // test checks that separately through Urls().
    m_web.ServeBy(
        [](const std::string&) -> std::optional<std::string> { return "KESTRIM\r\n2.3.0\r\n"; });
  }

  // The menu of the data folder `folder`.
  MenuProgramContext Context(const DataFolder& folder) {
    return {.services = {.windows = GuiBackend(),
                         .launcher = m_launcher,
                         .web = m_web,
                         .exit = m_exit,
                         .settings = m_settings,
                         .folder = folder,
                         .pc = m_pc}};
  }
  // The site of `folder`, as the launcher's start-up makes it.
  std::unique_ptr<AuctionSite> Site(const DataFolder& folder) {
    // The site gets the same doubles as the context, so its requests would be recorded in the same
    // m_web.
    return site::MakeAuctionSite(
        {.web = m_web, .settings = m_settings, .folder = folder, .pc = m_pc, .retry = m_retry});
  }

  ManualPcClock m_pc{std::chrono::sys_days{std::chrono::year{2026} / std::chrono::June / 15}};
  ScriptedWebClient m_web;
  RecordingLauncher m_launcher;
  ThrowingExit m_exit;
  Settings m_settings = testing::DefaultSettings();
  NetworkRetry m_retry{m_pc};
};

TEST_F(GuiWindowsMenu, layout_banner_and_missing_file_message_in_bold_red_on_grey) {
  struct Case {
    const char* name;
    bool credentials;  // wor.txt exists
    const char* message;
    const char* screenshot;
  };
  // Neither folder has a bid.txt. The first lacks wor.txt as well and must name that one, so the
  // cases also fix the order in which the menu looks for its files.
  const Case cases[] = {
      {.name = "no wor.txt",
       .credentials = false,
       .message = kProvidePasswordMessage,
       .screenshot = "menu_window"},
      {.name = "wor.txt, no bid.txt",
       .credentials = true,
       .message = kProvideBidEntryMessage,
       .screenshot = "menu_window_no_bid_list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps the files of one from reaching the next. It is declared
    // before the context, site and dialog, and so outlives them.
    ScratchDir folder;
    // The presence of this file is the only difference between the two cases.
    if (c.credentials) ScratchDir::WriteFile(folder.File("wor.txt"), "");
    const MenuProgramContext context = Context(folder.Folder());
    const std::unique_ptr<AuctionSite> site = Site(folder.Folder());
    CMenuDlg dialog(context, *site);
    const int result = RunScripted(
        dialog, {
                    [](GuiDriver& gui) {
                      // The same button is pressed in both cases, so the message depends on the
                      // folder alone.
                      ASSERT_TRUE(gui.Focus(kIdBidder));
                      gui.Key("Return");
                    },
                    [&](GuiDriver& gui) {
                      // The text is printed in brackets because a message can end in blanks, which
                      // would not be seen otherwise.
                      ASSERT_TRUE(gui.WaitFor([&] { return gui.Text(kIdStatusLine) == c.message; }))
                          << "[" << gui.Text(kIdStatusLine) << "]";
                      ASSERT_TRUE(gui.Focus(kIdPassword));  // away from the status line's caret
                      ExpectTemplateLayout(gui, MenuTemplate());
                      ExpectLabelsFit(gui, MenuTemplate());
                      // Each case has its own picture name, so the second does not replace the
                      // first.
                      const wxImage shot = gui.Screenshot(c.screenshot);
                      ASSERT_TRUE(shot.IsOk());
                      ExpectGreyBackground(shot);
                      ExpectBanner(gui, shot, kIdTitleBanner, "KESTRIM MENU");
                      ExpectBoldRedStatus(gui, shot, kIdStatusLine, c.message);
                      gui.Key("Escape");
                    },
                });
    EXPECT_EQ(result, ui::kIdCancel);
    // The last address asked for is the version file's, so pressing the button caused no further
    // request.
    EXPECT_EQ(m_web.Urls().back(), m_settings.versionFileUrl);
  }
  // The launcher is shared by both cases, so one check after the loop covers them.
  EXPECT_TRUE(m_launcher.started.empty());
}

// A REST folder's menu: the line that says bids go through the REST API within the layout, and
// a damaged account file named whole on the status line.
TEST_F(GuiWindowsMenu, rest_folder_names_its_protocol_and_a_damaged_account) {
  ScratchDir folder;
  // The protocol and the account file must be in place before Site() is called, because the site
  // is chosen from what the folder holds.
  folder.SetProtocol(SiteProtocolKind::Rest);
  // A lone opening brace is JSON that breaks off, so the file exists but cannot be read as an
  // account.
  ScratchDir::WriteFile(folder.File("ebay-account.json"), "{");
  // The four blanks at the end belong to the expected text: the comparison below is exact and
  // fails without them.
  const std::string message = "EBAY ACCOUNT FILE DAMAGED - PLEASE CONNECT AGAIN    ";
  // The protocol line is part of the template here, so the layout check also covers its place and
  // any overlap with other controls.
  const ui::DialogTemplate restTemplate = MenuTemplate("BIDS GO THROUGH THE EBAY REST API");
  const MenuProgramContext context = Context(folder.Folder());
  const std::unique_ptr<AuctionSite> site = Site(folder.Folder());
  CMenuDlg dialog(context, *site);
  const int result = RunScripted(
      dialog, {
                  [](GuiDriver& gui) {
                    // Bid entry is pressed here, where the other test presses the bidder's button,
                    // so both ways of being refused a start are covered.
                    ASSERT_TRUE(gui.Focus(kIdBidEntry));
                    gui.Key("Return");
                  },
                  [&](GuiDriver& gui) {
                    ASSERT_TRUE(gui.WaitFor([&] { return gui.Text(kIdStatusLine) == message; }))
                        << "[" << gui.Text(kIdStatusLine) << "]";
                    ASSERT_TRUE(gui.Focus(kIdPassword));
                    ExpectTemplateLayout(gui, restTemplate);
                    ExpectLabelsFit(gui, restTemplate);
                    const wxImage shot = gui.Screenshot("menu_window_rest");
                    ASSERT_TRUE(shot.IsOk());
                    // The whole message is passed, so the check fails if the line is too narrow
                    // for it.
                    ExpectBoldRedStatus(gui, shot, kIdStatusLine, message);
                    gui.Key("Escape");
                  },
              });
  EXPECT_EQ(result, ui::kIdCancel);
  // The damaged account must stop the menu before it starts the bid-entry program.
  EXPECT_TRUE(m_launcher.started.empty());
}

}  // namespace
}  // namespace kestrim::testing
