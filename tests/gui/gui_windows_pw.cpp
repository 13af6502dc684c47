// The credentials program's window as a real wx window: its layout against template 102, the
// banner, the missing-user-ID message in bold red on grey, the masked password and the
// fields' input limit against real keys.

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "credentials/password_dlg.h"
#include "credentials/password_template.h"
#include "default_settings.h"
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
using namespace credentials;

// m_context is built from the members above it, m_retry from m_pc, and m_site from m_context and
// m_retry, so the declaration order is also the order in which they need each other.
class GuiWindowsPassword : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend belongs to the whole test process, so the colours that the grey background check
    // relies on are set for each test instead of being taken from whatever ran before.
    GuiBackend().SetDialogColours(ui::kDialogGrey, ui::kBlack);
    ParkPointer();
  }

  ScratchDir m_scratch;
  ManualPcClock m_pc{std::chrono::sys_days{std::chrono::year{2026} / std::chrono::June / 15}};
  ScriptedWebClient m_web;
  RecordingLauncher m_launcher;
  ThrowingExit m_exit;
  Settings m_settings = testing::DefaultSettings();
  PasswordProgramContext m_context{.services = {.windows = GuiBackend(),
                                                .launcher = m_launcher,
                                                .web = m_web,
                                                .exit = m_exit,
                                                .settings = m_settings,
                                                .folder = m_scratch.Folder(),
                                                .pc = m_pc}};
  NetworkRetry m_retry{m_pc};
  const std::unique_ptr<AuctionSite> m_site = site::MakeAuctionSite(m_context.services, m_retry);
};

// The pixels of a field's text area, from its left edge inside the border.
wxImage TextArea(const wxImage& shot, const wxRect& field, int width) {
  // The 2-pixel offset skips the border and the height loses 4 for top and bottom: a field 20
  // pixels high gives 16 rows. The caller picks the width and has to keep it short of the right
  // border.
  return shot.GetSubImage(wxRect(field.x + 2, field.y + 2, width, field.height - 4));
}

int DarkPixels(const wxImage& image) {
  int dark = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      // All three channels have to be below 100, so black text counts while pure red (255, 0, 0)
      // and light grey do not.
      if (image.GetRed(x, y) < 100 && image.GetGreen(x, y) < 100 && image.GetBlue(x, y) < 100) {
        ++dark;
      }
    }
  }
  return dark;
}

bool SamePixels(const wxImage& a, const wxImage& b) {
  // Sizes are compared first because std::equal takes its length from `a` alone and would read
  // past the end of a smaller `b`.
  if (a.GetSize() != b.GetSize()) return false;
  // Three bytes per pixel, for red, green and blue: a 96 by 16 crop compares 4608 bytes.
  const auto bytes = static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3;
  return std::equal(a.GetData(), a.GetData() + bytes, b.GetData());
}

TEST_F(GuiWindowsPassword, layout_banner_and_missing_user_id_in_bold_red_on_grey) {
  CPasswordDlg dialog(m_context, *m_site, m_retry);
  const int result =
      RunScripted(dialog, {
                              [](GuiDriver& gui) {
                                // Both fields empty: only the user ID is asked for.
                                ASSERT_TRUE(gui.Focus(kIdUpdatePassword));
                                gui.Key("Return");
                              },
                              [](GuiDriver& gui) {
                                // The step before returns once the tool has sent the key, so the
                                // message may appear later. A failed ASSERT leaves this step only:
                                // Escape is then not sent, and the runner ends the dialog after
                                // its 10 seconds.
                                ASSERT_TRUE(gui.WaitFor([&] {
                                  return gui.Text(kIdStatusLine) == kEnterUserIdMessage;
                                })) << gui.Text(kIdStatusLine);
                                ExpectTemplateLayout(gui, PasswordTemplate());
                                ExpectLabelsFit(gui, PasswordTemplate());
                                const wxImage shot = gui.Screenshot("pw_window");
                                ASSERT_TRUE(shot.IsOk());
                                ExpectGreyBackground(shot);
                                ExpectBanner(gui, shot, kIdTitleBanner, "PASSWORD");
                                ExpectBoldRedStatus(gui, shot, kIdStatusLine, kEnterUserIdMessage);
                                gui.Key("Escape");
                              },
                          });
  // A dialog that the runner had to end returns kScriptTimedOut, so this also checks that Escape
  // closed it.
  EXPECT_EQ(result, ui::kIdCancel);
  // The missing user ID has to stop the update before any web request or program start.
  EXPECT_TRUE(m_web.Urls().empty());
  EXPECT_TRUE(m_launcher.started.empty());
}

// A REST folder's password window: the line that says bids go through the REST API, within
// the layout.
TEST_F(GuiWindowsPassword, rest_folder_line_fits_the_layout) {
  // The same text goes to the dialog and to the template it is measured against. The step may
  // capture it by reference because RunScripted returns only after the dialog has ended.
  const std::string line = "BIDS GO THROUGH THE EBAY REST API";
  CPasswordDlg dialog(m_context, *m_site, m_retry, line);
  const int result = RunScripted(dialog, {[&](GuiDriver& gui) {
                                   ExpectTemplateLayout(gui, PasswordTemplate(line));
                                   ExpectLabelsFit(gui, PasswordTemplate(line));
                                   ASSERT_TRUE(gui.Screenshot("pw_window_rest").IsOk());
                                   gui.Key("Escape");
                                 }});
  EXPECT_EQ(result, ui::kIdCancel);
}

TEST_F(GuiWindowsPassword, password_field_shows_a_mask_instead_of_the_typed_letters) {
  CPasswordDlg dialog(m_context, *m_site, m_retry);
  const int result =
      RunScripted(dialog, {[](GuiDriver& gui) {
                    ASSERT_TRUE(gui.Type(kIdUserId, "kestrel"));
                    ASSERT_TRUE(gui.Type(kIdPassword, "kestrel"));
                    // The password is typed last, so once it is complete the user ID can be
                    // checked without a wait. Text is expected to give the real content here too;
                    // the mask matters only in the pixels.
                    ASSERT_TRUE(gui.WaitFor([&] { return gui.Text(kIdPassword) == "kestrel"; }));
                    EXPECT_EQ(gui.Text(kIdUserId), "kestrel");
                    EXPECT_TRUE(gui.Control(kIdPassword).HasFlag(wxTE_PASSWORD));
                    EXPECT_FALSE(gui.Control(kIdUserId).HasFlag(wxTE_PASSWORD));
                    // A caret would add dark pixels to one field alone, and the crops would then
                    // differ even without a mask.
                    ASSERT_TRUE(gui.Focus(kIdMenu));  // no caret in either field
                    const wxImage shot = gui.Screenshot("pw_window_typed");
                    ASSERT_TRUE(shot.IsOk());
                    // The same text in the same font: only the mask tells the two fields apart.
                    const wxRect userId = gui.Control(kIdUserId).GetRect();
                    const wxRect password = gui.Control(kIdPassword).GetRect();
                    // The narrower field sets the width of both crops, less 2 pixels at each end:
                    // fields 120 and 100 wide give 96. Crops of unequal size would make SamePixels
                    // false at once, and the mask check would pass without comparing a pixel.
                    const int width = std::min(userId.width, password.width) - 4;
                    const wxImage shown = TextArea(shot, userId, width);
                    const wxImage masked = TextArea(shot, password, width);
                    // Both crops need visible marks first, since an empty field would also differ
                    // from a filled one.
                    EXPECT_GT(DarkPixels(shown), 20) << "the user ID's letters";
                    EXPECT_GT(DarkPixels(masked), 20) << "the password's mask characters";
                    EXPECT_FALSE(SamePixels(shown, masked)) << "the password shows its letters";
                    gui.Key("Escape");
                  }});
  EXPECT_EQ(result, ui::kIdCancel);
  // Cancelling after typing must not leave this file in the folder.
  EXPECT_FALSE(std::filesystem::exists(m_scratch.File("wor.txt")));
}

TEST_F(GuiWindowsPassword, fields_take_at_most_25_typed_characters) {
  struct Case {
    const char* name;
    int control;
  };
  const Case cases[] = {{.name = "user ID", .control = kIdUserId},
                        {.name = "password", .control = kIdPassword}};
  // Thirty characters, 26 letters and 4 digits: the first 25 end at "y", so "z0123" has to be
  // dropped.
  const std::string typed = "abcdefghijklmnopqrstuvwxyz0123";
  CPasswordDlg dialog(m_context, *m_site, m_retry);
  std::vector<GuiStep> steps;
  for (const Case& c : cases) {
    // The steps run after this loop has finished, so each holds its own copy of the case and the
    // text.
    steps.push_back([c, typed](GuiDriver& gui) {
      ASSERT_TRUE(gui.Type(c.control, typed)) << c.name;
      EXPECT_TRUE(gui.WaitFor([&] { return gui.Text(c.control) == typed.substr(0, 25); }, 3s))
          << c.name << ": " << gui.Text(c.control);
      // Without a limit the text would also pass through these 25 characters on its way to 30. The
      // extra 150 ms let late keys arrive before the same check is made again.
      gui.Pump(150ms);
      EXPECT_EQ(gui.Text(c.control), typed.substr(0, 25)) << c.name;
    });
  }
  // Escape is a step of its own, so it is sent even when an ASSERT cuts a typing step short.
  steps.push_back([](GuiDriver& gui) { gui.Key("Escape"); });
  EXPECT_EQ(RunScripted(dialog, steps), ui::kIdCancel);
}

}  // namespace
}  // namespace kestrim::testing
