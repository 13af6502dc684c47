// The bid-entry program's main window as a real wx window: its layout against template 102, the
// banner, a refused maximum bid on the status line in bold red on grey, and the digits-only
// fields against real keys.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bid_entry/bid_entry_dlg.h"
#include "bid_entry/bid_entry_templates.h"
#include "default_settings.h"
#include "fake_site_clock.h"
#include "gui_script.h"
#include "gui_windows_checks.h"
#include "recording_launcher.h"
#include "scratch_dir.h"
#include "scripted_web_client.h"
#include "site/folder_site.h"
#include "throwing_exit.h"

namespace kestrim::testing {
namespace {

using namespace std::chrono_literals;
using namespace bid_entry;

class GuiWindowsBidEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiBackend().SetDialogColours(ui::kDialogGrey, ui::kBlack);
    ParkPointer();
  }

  ScratchDir m_scratch;
  ManualPcClock m_pc{std::chrono::sys_days{std::chrono::year{2026} / std::chrono::June / 15} + 19h};
  FakeSiteClock m_siteClock{m_pc, -7h};
  ScriptedWebClient m_web;
  RecordingLauncher m_launcher;
  ThrowingExit m_exit;
  Settings m_settings = testing::DefaultSettings();
  BidEntryContext m_context{.services = {.windows = GuiBackend(),
                                         .launcher = m_launcher,
                                         .web = m_web,
                                         .exit = m_exit,
                                         .settings = m_settings,
                                         .folder = m_scratch.Folder(),
                                         .pc = m_pc},
                            .siteClock = m_siteClock};
  NetworkRetry m_retry{m_pc};
  const std::unique_ptr<AuctionSite> m_site = site::MakeAuctionSite(m_context.services, m_retry);
};

TEST_F(GuiWindowsBidEntry, layout_banner_and_refused_max_bid_in_bold_red_on_grey) {
  CBidEntryDlg dialog(m_context, *m_site, m_retry);
  const int result = RunScripted(
      dialog, {
                  [](GuiDriver& gui) {
                    EXPECT_EQ(gui.Text(kLeadTimeId), "15");
                    ASSERT_TRUE(gui.Type(kItemNumberIds[0], "1234567890"));
                    ASSERT_TRUE(gui.Type(kMaxBidIds[0], "abc"));
                    // Enter in an edit presses UPDATE BID INFORMATION.
                    gui.Key("Return");
                  },
                  [](GuiDriver& gui) {
                    ASSERT_TRUE(gui.WaitFor([&] {
                      return gui.Text(kStatusLineId) == "MAXBID AMOUNT MUST BE NUMERIC";
                    })) << gui.Text(kStatusLineId);
                    ASSERT_TRUE(gui.Focus(kBidderId));  // no caret in the shot
                    ExpectTemplateLayout(gui, MainTemplate());
                    ExpectLabelsFit(gui, MainTemplate());
                    const wxImage shot = gui.Screenshot("bid_entry_window");
                    ASSERT_TRUE(shot.IsOk());
                    ExpectGreyBackground(shot);
                    ExpectBanner(gui, shot, kTitleBannerId, "BID ENTRY");
                    ExpectBoldRedStatus(gui, shot, kStatusLineId, "MAXBID AMOUNT MUST BE NUMERIC");
                    gui.Key("Escape");
                  },
              });
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_TRUE(m_web.Urls().empty()) << "a refused row is not looked up";
  EXPECT_TRUE(m_launcher.started.empty());
}

TEST_F(GuiWindowsBidEntry, digits_only_fields_refuse_letters_typed_on_the_keyboard) {
  struct Case {
    const char* name;
    int control;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {.name = "item number", .control = kItemNumberIds[0], .typed = "12ab34", .shown = "1234"},
      {.name = "item number, row 4",
       .control = kItemNumberIds[3],
       .typed = "9x9-9",
       .shown = "999"},
      {.name = "item number past its limit",
       .control = kItemNumberIds[1],
       .typed = "123456789012",
       .shown = "1234567890"},
      {.name = "lead time", .control = kLeadTimeId, .typed = "a7b", .shown = "7"},
      {.name = "maximum bid takes any character",
       .control = kMaxBidIds[0],
       .typed = "1a.5",
       .shown = "1a.5"},
  };
  CBidEntryDlg dialog(m_context, *m_site, m_retry);
  std::vector<GuiStep> steps;
  for (const Case& c : cases) {
    steps.push_back([c](GuiDriver& gui) {
      gui.Window().SetText(c.control, "");
      ASSERT_TRUE(gui.Type(c.control, c.typed)) << c.name;
      EXPECT_TRUE(gui.WaitFor([&] { return gui.Text(c.control) == c.shown; }, 3s))
          << c.name << ": " << gui.Text(c.control);
      gui.Pump(150ms);  // nothing arrives late
      EXPECT_EQ(gui.Text(c.control), c.shown) << c.name;
    });
  }
  steps.push_back([](GuiDriver& gui) { gui.Key("Escape"); });
  EXPECT_EQ(RunScripted(dialog, steps), ui::kIdCancel);
}

// With the GTK theme's side padding a ten-digit number would scroll its first digit out of
// the 44-unit item-number field.
TEST_F(GuiWindowsBidEntry, ten_digit_item_number_and_max_bid_are_shown_whole) {
  CBidEntryDlg dialog(m_context, *m_site, m_retry);
  const int result = RunScripted(dialog, {[](GuiDriver& gui) {
                                   ASSERT_TRUE(gui.Type(kItemNumberIds[0], "1234567890"));
                                   ASSERT_TRUE(gui.Type(kMaxBidIds[0], "1,250.00"));
                                   ASSERT_TRUE(gui.Focus(kBidderId));
                                   const wxImage shot = gui.Screenshot("bid_entry_window_typed");
                                   ASSERT_TRUE(shot.IsOk());
                                   ExpectTextShownWhole(gui, shot, kItemNumberIds[0]);
                                   ExpectTextShownWhole(gui, shot, kMaxBidIds[0]);
                                   gui.Key("Escape");
                                 }});
  EXPECT_EQ(result, ui::kIdCancel);
}

// A REST folder's window: item boxes that take twelve digits and show them whole, and the line
// that says bids go through the REST API, within the window's layout. The folder's account file
// is damaged, which the status line names whole when the window opens.
TEST_F(GuiWindowsBidEntry, rest_folder_window_takes_twelve_digits_and_names_its_protocol) {
  m_scratch.SetProtocol(SiteProtocolKind::Rest);
  ScratchDir::WriteFile(m_scratch.File("ebay-account.json"), "{");
  NetworkRetry retry(m_pc);
  m_scratch.SetProtocol(SiteProtocolKind::Rest);
  const std::unique_ptr<AuctionSite> rest = site::MakeAuctionSite(m_context.services, retry);
  const MainTemplateOptions options{.itemDigits = 12,
                                    .protocolLine = "BIDS GO THROUGH THE EBAY REST API"};
  const std::string damaged = "EBAY ACCOUNT FILE DAMAGED - PLEASE CONNECT AGAIN";
  CBidEntryDlg dialog(m_context, *rest, retry);
  const int result = RunScripted(
      dialog, {[&](GuiDriver& gui) {
        EXPECT_EQ(gui.Text(kStatusLineId), damaged);
        ASSERT_TRUE(gui.Type(kItemNumberIds[0], "1100000000019"));  // one digit too many
        EXPECT_TRUE(gui.WaitFor([&] { return gui.Text(kItemNumberIds[0]) == "110000000001"; }, 3s))
            << gui.Text(kItemNumberIds[0]);
        ASSERT_TRUE(gui.Focus(kBidderId));
        ExpectTemplateLayout(gui, MainTemplate(options));
        ExpectLabelsFit(gui, MainTemplate(options));
        const wxImage shot = gui.Screenshot("bid_entry_rest_window");
        ASSERT_TRUE(shot.IsOk());
        ExpectTextShownWhole(gui, shot, kItemNumberIds[0]);
        ExpectBoldRedStatus(gui, shot, kStatusLineId, damaged);
        gui.Key("Escape");
      }});
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_FALSE(std::filesystem::exists(m_scratch.Path() / "bid.txt"));
}

// The description the window shows, without the blanks that pad it to 40 bytes.
std::string ShownDescription(GuiDriver& gui, int row) {
  std::string text = gui.Text(kDescriptionIds[row]);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// wx shows text that is not UTF-8 as nothing: a title cut inside a character, or a page in an
// 8-bit character set, must reach the window as UTF-8.
TEST_F(GuiWindowsBidEntry, multibyte_title_cut_at_40_bytes_and_latin1_page_are_shown) {
  const std::string itemUrl =
      "http://" + m_settings.ebayItemHost + "/ws/eBayISAPI.dll?ViewItem&item=";
  // 39 bytes, then an e with acute accent (two bytes) that the 40-byte cut would split.
  const std::string cutTitle = "Montre de poche en argent, tr\xC3\xA8s bonne \xC3\xA9tat";
  const std::string latin1Title =
      "Caf\xE9 cr\xE8me, \xE9"
      "dition 1900";
  const auto page = [](const std::string& item, const std::string& title) {
    return "<html>\r\n<head><title>eBay: " + title + " (item " + item +
           " end time Dec-24-29 18:30:00 PST)</title></head>\r\n</html>\r\n";
  };
  m_web.Serve(itemUrl + "1000000001", page("1000000001", cutTitle));
  m_web.Serve(itemUrl + "1000000002", page("1000000002", latin1Title));

  CBidEntryDlg dialog(m_context, *m_site, m_retry);
  const int result = RunScripted(
      dialog,
      {
          [](GuiDriver& gui) {
            ASSERT_TRUE(gui.Type(kItemNumberIds[0], "1000000001"));
            ASSERT_TRUE(gui.Type(kMaxBidIds[0], "25.00"));
            ASSERT_TRUE(gui.Type(kItemNumberIds[1], "1000000002"));
            ASSERT_TRUE(gui.Type(kMaxBidIds[1], "30.00"));
            gui.Key("Return");
          },
          [](GuiDriver& gui) {
            EXPECT_TRUE(gui.WaitFor([&] { return !ShownDescription(gui, 1).empty(); }, 10s));
            EXPECT_EQ(ShownDescription(gui, 0), "Montre de poche en argent, tr\xC3\xA8s bonne");
            EXPECT_EQ(ShownDescription(gui, 1),
                      "Caf\xC3\xA9 cr\xC3\xA8me, \xC3\xA9"
                      "dition 1900");
            gui.Key("Escape");
          },
      });
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_EQ(m_web.Urls().size(), 2u);
}

}  // namespace
}  // namespace kestrim::testing
