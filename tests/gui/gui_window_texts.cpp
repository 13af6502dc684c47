// Every text each window of the suite can show (its ui::WindowTexts), put in its control of the
// real wx window and measured as GTK lays it out in the window's own fonts: it must lie inside
// the control's visible area, every line of a wrapped one included. A long status line takes
// the room its template gives it, and no other control moves for it. The message boxes of
// each program are measured the same way. Each window is also photographed with its longest
// status text (screenshots/<window>_longest_status.png; scripts/window-screenshots.sh).

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "bid_entry/bid_entry_templates.h"
#include "bid_entry/bid_entry_window_texts.h"
#include "bidder/bidder_templates.h"
#include "bidder/bidder_window_texts.h"
#include "connect/connect_window_texts.h"
#include "credentials/password_window_texts.h"
#include "gui_script.h"
#include "gui_windows_checks.h"
#include "launcher/menu_templates.h"
#include "launcher/menu_window_texts.h"
#include "platform/wx/dialog_units.h"

namespace kestrim::testing {
namespace {

using namespace std::chrono_literals;

wxString Shown(const std::string& text) {
  wxString shown = wxString::FromUTF8(text.data(), text.size());
  return shown.Trim();
}

wxRect ToWx(const ui::PixelRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// A window built from a program's template, its banner and status line formatted as the
// program formats them; the texts are put in by the test.
class TextsDialog final : public ui::CDialog {
 public:
  explicit TextsDialog(const ui::WindowTexts& texts) : CDialog(texts.layout), m_texts(texts) {}

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    if (m_texts.bannerId != ui::kNoId) {
      Window().SetCharFormat(m_texts.bannerId, ui::kBannerFormat, ui::kDialogGrey);
    }
    Window().SetCharFormat(m_texts.statusLineId, ui::kStatusLineFormat, ui::kDialogGrey);
    return true;
  }

 private:
  const ui::WindowTexts& m_texts;
};

// Where the text of an edit ends up once GTK has laid it out: how far right and down it
// reaches in the control's client area, and in how many lines.
struct Extent {
  int right = 0;
  int bottom = 0;
  int lines = 1;
};

Extent MultiLineExtent(const wxTextCtrl& edit, const wxString& text) {
  const int lineHeight = edit.GetTextExtent("Ag").y;
  Extent extent;
  int top = 0;
  for (long position = 0; position <= static_cast<long>(text.length()); ++position) {
    const wxPoint at = edit.PositionToCoords(position);
    if (position == 0) top = at.y;
    extent.right = std::max(extent.right, at.x);
    extent.bottom = std::max(extent.bottom, at.y + lineHeight);
    extent.lines = std::max(extent.lines, 1 + (at.y - top + lineHeight / 2) / lineHeight);
  }
  return extent;
}

// Why the text of `edit` is not drawn whole, or "": a single-line edit needs no more than its
// width for the text, GTK's margins and the caret; a wrapping one keeps every line inside its
// client area.
std::string Misfit(const wxTextCtrl& edit) {
  const wxString shown = wxString(edit.GetValue()).Trim();  // trailing blanks draw nothing
  const wxSize client = edit.GetClientSize();
  if (edit.IsMultiLine()) {
    const Extent extent = MultiLineExtent(edit, shown);
    if (extent.right > client.x) {
      return "it reaches " + std::to_string(extent.right) + " of " + std::to_string(client.x) +
             " pixels across";
    }
    if (extent.bottom > client.y) {
      return "its line " + std::to_string(extent.lines) + " reaches " +
             std::to_string(extent.bottom) + " of " + std::to_string(client.y) + " pixels down";
    }
    return "";
  }
  // The caret after the last character too, or GTK scrolls the text by a pixel or two for it.
  constexpr int kCaretRoom = 2;
  const int needed = edit.GetSizeFromTextSize(edit.GetTextExtent(shown).x).x + kCaretRoom;
  if (needed <= edit.GetSize().x) return "";
  return "it needs " + std::to_string(needed) + " of " + std::to_string(edit.GetSize().x) +
         " pixels";
}

// Control `id` shows `text` whole once GTK has sized the control and laid the text out anew.
void ExpectShownWhole(GuiDriver& gui, int id, const std::string& text) {
  gui.Window().SetText(id, text);
  const auto* edit = dynamic_cast<const wxTextCtrl*>(&gui.Control(id));
  ASSERT_NE(edit, nullptr) << "control " << id << " is no edit";
  gui.WaitFor([&] { return Misfit(*edit).empty(); }, 2s);
  EXPECT_EQ(Misfit(*edit), "") << "control " << id << " cuts \"" << text << "\"";
}

// The status line lies in its room and each other control at its template rectangle.
void ExpectOnlyTheStatusLineMoved(GuiDriver& gui, const ui::WindowTexts& texts) {
  const ui::DialogBaseUnits base = gui.Window().BaseUnits();
  const std::optional<ui::PixelRect> room = gui.Window().RoomOf(texts.statusLineId);
  ASSERT_TRUE(room.has_value()) << "the status line has no room";
  EXPECT_TRUE(ToWx(*room).Contains(gui.Control(texts.statusLineId).GetRect()));
  for (const ui::ControlTemplate& control : texts.layout.controls) {
    if (control.id == ui::kNoId || control.id == texts.statusLineId) continue;
    const wxRect want =
        ToWx(ui::ToPixels(base, control.x, control.y, control.width, control.height));
    EXPECT_EQ(gui.Control(control.id).GetRect(), want) << "control " << control.id << " moved";
  }
}

// The longest status text as drawn on one line.
std::string WidestStatus(GuiDriver& gui, const ui::WindowTexts& texts) {
  const wxWindow& status = gui.Control(texts.statusLineId);
  std::string widest;
  for (const ui::ShownText& shown : texts.controls) {
    if (shown.controlId != texts.statusLineId) continue;
    if (status.GetTextExtent(Shown(shown.text)).x > status.GetTextExtent(Shown(widest)).x) {
      widest = shown.text;
    }
  }
  return widest;
}

// A message box with `text`: every line of its wrapped label inside the label, the box on the
// screen.
void ExpectBoxShowsWhole(const std::string& text) {
  auto* box = new ui::WxMessageBox(nullptr, GuiBackend().AppName(), text,
                                   ui::kMbOkCancel | ui::kMbIconExclamation,
                                   std::make_pair(ui::kDialogGrey, ui::kBlack));
  const wxStaticText* label = nullptr;
  for (const wxWindow* child : box->GetChildren()) {
    if (const auto* found = dynamic_cast<const wxStaticText*>(child)) label = found;
  }
  ASSERT_NE(label, nullptr);
  wxStringTokenizer lines(label->GetLabel(), "\n");
  while (lines.HasMoreTokens()) {
    const wxString line = lines.GetNextToken().Trim();
    EXPECT_LE(label->GetTextExtent(line).x, label->GetSize().x)
        << "\"" << line << "\" of \"" << text << "\"";
  }
  const wxSize wrapped = label->GetTextExtent(label->GetLabel());
  EXPECT_LE(wrapped.y, label->GetSize().y) << "\"" << text << "\" is cut at the bottom";
  const wxRect screen = wxDisplay(0u).GetClientArea();
  EXPECT_LE(box->GetSize().x, screen.width) << text;
  EXPECT_LE(box->GetSize().y, screen.height) << text;
  box->Destroy();
}

// A message of 100 characters in the words and item numbers the status lines use: room for the
// messages still to come.
constexpr const char* kHundredCharacters =
    "ITEM 999999999999 NOT BID ON - GROUP 9999 ALREADY WON WITH ITEM 999999999999 - BID HISTORY "
    "NOT "
    "SAVED";

struct WindowCase {
  const char* name;
  std::function<ui::WindowTexts()> texts;
};

void PrintTo(const WindowCase& window, std::ostream* out) { *out << window.name; }

const WindowCase kWindows[] = {
    {.name = "menu", .texts = [] { return launcher::MenuWindowTexts(false); }},
    {.name = "menu_rest", .texts = [] { return launcher::MenuWindowTexts(true); }},
    {.name = "bidder", .texts = [] { return bidder::BidderWindowTexts(10); }},
    {.name = "bidder_rest", .texts = [] { return bidder::BidderWindowTexts(12); }},
    {.name = "bid_entry", .texts = [] { return bid_entry::BidEntryWindowTexts(10); }},
    {.name = "bid_entry_rest", .texts = [] { return bid_entry::BidEntryWindowTexts(12); }},
    {.name = "bid_groups", .texts = [] { return bid_entry::GroupsBoxTexts(10); }},
    {.name = "bid_groups_rest", .texts = [] { return bid_entry::GroupsBoxTexts(12); }},
    {.name = "pw", .texts = [] { return credentials::PasswordWindowTexts(false); }},
    {.name = "pw_rest", .texts = [] { return credentials::PasswordWindowTexts(true); }},
    {.name = "connect", .texts = [] { return connect::ConnectWindowTexts(); }},
};

class GuiWindowTexts : public ::testing::TestWithParam<WindowCase> {
 protected:
  void SetUp() override {
    GuiBackend().SetDialogColours(ui::kDialogGrey, ui::kBlack);
    ParkPointer();
  }
};

// The room of each status line is free space: inside the client area, around the status
// line's rectangle, clear of every other control.
TEST_P(GuiWindowTexts, status_line_room_is_space_the_layout_leaves) {
  const ui::WindowTexts texts = GetParam().texts();
  const ui::ControlTemplate* status = texts.layout.Find(texts.statusLineId);
  ASSERT_NE(status, nullptr);
  ASSERT_TRUE(status->HasRoom());
  const wxRect room(status->room.x, status->room.y, status->room.width, status->room.height);
  EXPECT_TRUE(wxRect(0, 0, texts.layout.width, texts.layout.height).Contains(room));
  EXPECT_TRUE(room.Contains(wxRect(status->x, status->y, status->width, status->height)));
  for (const ui::ControlTemplate& control : texts.layout.controls) {
    if (&control == status) continue;
    EXPECT_FALSE(room.Intersects(wxRect(control.x, control.y, control.width, control.height)))
        << "the room overlaps "
        << (control.id != ui::kNoId ? std::to_string(control.id) : "\"" + control.text + "\"");
  }
}

TEST_P(GuiWindowTexts, every_text_is_shown_whole_in_the_window_font) {
  const WindowCase& window = GetParam();
  const ui::WindowTexts texts = window.texts();
  ASSERT_FALSE(texts.controls.empty());
  TextsDialog dialog(texts);
  std::vector<GuiStep> steps;
  for (const ui::ShownText& shown : texts.controls) {
    steps.push_back(
        [&shown](GuiDriver& gui) { ExpectShownWhole(gui, shown.controlId, shown.text); });
  }
  steps.push_back([&](GuiDriver& gui) {
    const std::string widest = WidestStatus(gui, texts);
    ExpectShownWhole(gui, texts.statusLineId, widest);
    gui.Pump(100ms);  // drawn
    ExpectOnlyTheStatusLineMoved(gui, texts);
    EXPECT_TRUE(gui.Screenshot(std::string(window.name) + "_longest_status").IsOk());
    ExpectShownWhole(gui, texts.statusLineId, kHundredCharacters);
    // Back to one line: the status line gives the room back.
    gui.Window().SetText(texts.statusLineId, "NO ITEM");
    gui.Pump(30ms);
    const ui::ControlTemplate& status = *texts.layout.Find(texts.statusLineId);
    EXPECT_EQ(gui.Control(texts.statusLineId).GetRect(),
              ToWx(ui::ToPixels(gui.Window().BaseUnits(), status.x, status.y, status.width,
                                status.height)));
    for (const std::string& box : texts.boxes) ExpectBoxShowsWhole(box);
    gui.Key("Escape");
  });
  EXPECT_EQ(RunScripted(dialog, steps), ui::kIdCancel);
}

// Around the width where the status line turns from its rectangle to its room: each text made
// of the first words of the longest status text is shown whole, so the line takes its room
// whenever its rectangle cannot hold the text on one line.
TEST_P(GuiWindowTexts, status_line_shows_each_length_up_to_its_longest_text_whole) {
  const ui::WindowTexts texts = GetParam().texts();
  TextsDialog dialog(texts);
  const int status = texts.statusLineId;
  EXPECT_EQ(RunScripted(dialog, {[&](GuiDriver& gui) {
                          const std::string widest = WidestStatus(gui, texts);
                          for (std::size_t end = 1; end <= widest.size(); ++end) {
                            if (end < widest.size() && widest[end] != ' ') continue;
                            ExpectShownWhole(gui, status, widest.substr(0, end));
                          }
                          gui.Key("Escape");
                        }}),
            ui::kIdCancel);
}

// The wrapping status line still passes Tab on: from the launcher's (a tab stop) the focus goes
// round to BIDDER, and no tab character lands in the bid-entry window's, which takes typing.
TEST(GuiWindowTextsKeys, tab_leaves_a_wrapping_status_line_untouched) {
  GuiBackend().SetDialogColours(ui::kDialogGrey, ui::kBlack);
  struct Case {
    ui::WindowTexts texts;
    int next;  // the control Tab goes to
  };
  const Case cases[] = {
      {.texts = launcher::MenuWindowTexts(false), .next = launcher::kIdBidder},
      {.texts = bid_entry::BidEntryWindowTexts(10), .next = bid_entry::kItemNumberIds[0]},
  };
  for (const Case& c : cases) {
    TextsDialog dialog(c.texts);
    const int status = c.texts.statusLineId;
    EXPECT_EQ(RunScripted(dialog, {
                                      [&](GuiDriver& gui) {
                                        ExpectShownWhole(gui, status, kHundredCharacters);
                                        ASSERT_TRUE(gui.Focus(status));
                                        gui.Key("Tab");
                                      },
                                      [&](GuiDriver& gui) {
                                        EXPECT_TRUE(gui.WaitFor([&] {
                                          return wxWindow::FindFocus() == &gui.Control(c.next);
                                        })) << "window "
                                            << c.texts.layout.id;
                                        EXPECT_EQ(gui.Text(status), kHundredCharacters);
                                        gui.Key("Escape");
                                      },
                                  }),
              ui::kIdCancel);
  }
}

// The About boxes' lines and OK button are not cut.
TEST(GuiWindowTextsAbout, about_box_labels_fit) {
  GuiBackend().SetDialogColours(ui::kDialogGrey, ui::kBlack);
  for (const ui::DialogTemplate& about :
       {bidder::BidderAboutTemplate(), bid_entry::AboutTemplate(), launcher::MenuAboutTemplate()}) {
    ui::CDialog dialog(about);
    EXPECT_EQ(RunScripted(dialog, {[&](GuiDriver& gui) {
                            ExpectLabelsFit(gui, about);
                            gui.Key("Escape");
                          }}),
              ui::kIdCancel)
        << about.caption;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, GuiWindowTexts, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace kestrim::testing
