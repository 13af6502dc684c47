// The wx backend of the dialog layer, as real windows on the X display: geometry, keys,
// formats, modal results, limits, the idle rules around message boxes, the window menu and the
// screen saver switch.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gui_script.h"
#include "platform/dialog/cdialog.h"
#include "platform/program_exit.h"
#include "platform/wx/dialog_units.h"
#include "platform/wx/screen_saver_x11.h"
#include "throwing_exit.h"
#include "x11_tools.h"

namespace kestrim::testing {
namespace {

using namespace std::chrono_literals;
using ui::CDialog;
using ui::ControlKind;
using ui::DataExchange;
using ui::DialogTemplate;

// Drives real dialogs through scripted steps and compares what the window showed, what the
// callbacks recorded and which result the modal run returned. A dialog test builds a LayerDialog,
// fills in its callbacks and passes it to RunScripted with a list of steps; the steps act through
// GuiDriver while the dialog's loop runs, and a step wrapped in When waits for its condition. The
// script or a callback has to end the dialog, by a key, EndModal or a posted quit, before the
// checks after RunScripted are reached. The dialog tests share the backend behind GuiBackend(), so
// a window or setting left there would carry over into the next one. The entry test stands apart:
// it starts a probe program and reads its exit status and error output.
constexpr int kDigits = 1001;
constexpr int kLimited = 1002;
constexpr int kGo = 1003;
constexpr int kStatus = 1004;
constexpr int kBanner = 1005;
constexpr unsigned kAboutCommand = 16;
constexpr ui::Rgb kGrey = ui::kDialogGrey;

// Positions and sizes are in dialog units, which the geometry test converts with ui::ToPixels. The
// order of the controls is also the tab order that the Tab test expects, so moving an entry or
// giving a rich edit kTabStop changes that test's result. The label has no id and is therefore
// left out of the geometry check.
DialogTemplate LayerTemplate() {
  DialogTemplate t;
  t.id = 102;
  t.width = 230;
  t.height = 90;
  t.caption = "KESTRIM GUI LAYER TEST";
  t.centered = true;
  t.minMaxBoxes = true;
  t.controls = {
      {.kind = ControlKind::Static, .text = "DIGITS", .x = 7, .y = 9, .width = 40, .height = 8},
      {.id = kDigits,
       .kind = ControlKind::Edit,
       .x = 50,
       .y = 7,
       .width = 60,
       .height = 14,
       .style = ui::kBorder | ui::kTabStop | ui::kDigitsOnly},
      {.id = kLimited,
       .kind = ControlKind::Edit,
       .x = 50,
       .y = 27,
       .width = 60,
       .height = 14,
       .style = ui::kBorder | ui::kTabStop},
      {.id = kGo,
       .kind = ControlKind::PushButton,
       .text = "GO",
       .x = 120,
       .y = 7,
       .width = 50,
       .height = 14,
       .style = ui::kTabStop},
      {.id = kBanner,
       .kind = ControlKind::RichEdit,
       .x = 120,
       .y = 24,
       .width = 100,
       .height = 21,
       .style = ui::kReadOnly},
      {.id = kStatus,
       .kind = ControlKind::RichEdit,
       .x = 7,
       .y = 60,
       .width = 216,
       .height = 14,
       .style = ui::kReadOnly | ui::kAutoHScroll},
  };
  return t;
}

// The dialog under test, with its virtual handlers forwarded to public callbacks so that a test
// can add behaviour without a class of its own. An empty callback is skipped. The
// using-declarations make the named CDialog members callable from test bodies and steps.
class LayerDialog : public CDialog {
 public:
  LayerDialog() : CDialog(LayerTemplate()) {
    // The click is counted before onGo runs, so it stays counted even when onGo throws.
    OnButton(kGo, [this] {
      ++goClicks;
      if (onGo) onGo();
    });
  }

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    // Both paths return true, so a false from onInit does not end the dialog by itself; the
    // callback has to call EndDialog for that. The base class has already done its part by this
    // point.
    if (onInit && !onInit(*this)) return true;
    Window().AddSystemMenuItem("&About GUI layer test...", kAboutCommand);
    Window().SetProgramIcon(134);
    // A point is 20 twips, so 400 gives 20-point text for the banner and 220 below gives 11-point
    // text for the status line, the size the red-pixel test relies on.
    Window().SetCharFormat(kBanner, {.heightTwips = 400}, kGrey);
    Window().SetCharFormat(
        kStatus, {.heightTwips = 220, .bold = true, .hasColour = true, .colour = ui::kStatusRed},
        kGrey);
    // The members are filled before UpdateData(false), which carries them into the controls. In
    // the other order the two lines would stay blank.
    banner = "LAYER";
    status = "STATUS LINE IN RED";
    UpdateData(false);
    return true;
  }
  // One list serves both directions: UpdateData(false) writes the members to the controls, and
  // ending with OK reads the controls back into them. The 9 and 5 are the greatest text lengths;
  // with 5, "abcdefgh" becomes "abcde".
  void DoDataExchange(DataExchange& dx) override {
    dx.Text(kDigits, digits, 9);
    dx.Text(kLimited, limited, 5);
    dx.Text(kBanner, banner);
    dx.Text(kStatus, status);
  }
  // Returning true asks for another idle pass and false lets the loop rest until something
  // happens. Without a callback the dialog does not ask for more, so tests that need a steady
  // stream of passes return true themselves.
  bool OnKickIdle(long idleCount) override { return onIdle ? onIdle(idleCount) : false; }
  void OnTimer(int id) override {
    if (onTimer) onTimer(id);
  }
  void OnSysCommand(unsigned command) override {
    // Recorded before the callback runs, because the callback may open a modal box and return much
    // later.
    sysCommands.push_back(command);
    if (onSysCommand) onSysCommand(command);
  }

  using CDialog::EndDialog;
  using CDialog::KillTimer;
  using CDialog::MessageBox;
  using CDialog::PostQuit;
  using CDialog::SetTimer;
  using CDialog::UpdateData;
  using CDialog::Window;

  // Values exchanged with the controls by DoDataExchange. They are copies: typing changes the
  // control at once, but the member follows at the next exchange.
  std::string digits, limited, banner, status;
  int goClicks = 0;
  std::vector<unsigned> sysCommands;
  std::function<bool(long)> onIdle;
  std::function<void(int)> onTimer;
  std::function<void(unsigned)> onSysCommand;
  std::function<void()> onGo;
  // Runs first in OnInitDialog; returning false skips the usual set-up.
  std::function<bool(LayerDialog&)> onInit;
};

class GuiLayer : public ::testing::Test {
 protected:
  // The colours are set before a test creates its window, since the pixel checks compare the
  // painted background with this same kGrey.
  void SetUp() override { GuiBackend().SetDialogColours(kGrey, ui::kBlack); }
};

// Each channel may differ by up to 6, to allow for rounding in the display's colours: a channel of
// 192 would accept 186 to 198. The caller must pass a point inside the image.
bool IsGrey(const wxImage& image, int x, int y) {
  const int tolerance = 6;
  return std::abs(image.GetRed(x, y) - kGrey.red) <= tolerance &&
         std::abs(image.GetGreen(x, y) - kGrey.green) <= tolerance &&
         std::abs(image.GetBlue(x, y) - kGrey.blue) <= tolerance;
}

TEST_F(GuiLayer, controls_sit_at_their_dialog_unit_rectangles_in_pixels) {
  LayerDialog dialog;
  // An ASSERT inside a step leaves that lambda alone, not the test, so the code after RunScripted
  // still runs. This holds for the steps of the other tests too.
  RunScripted(dialog, {[&](GuiDriver& gui) {
                // The expected rectangles are computed from the base units of the font really in
                // use, so the test does not depend on one exact font. The ranges below catch a
                // font that is far off, which the rectangle comparison alone would not notice.
                const ui::DialogBaseUnits base = gui.Window().BaseUnits();
                // An 8-point sans font at the usual 96 dpi: a few pixels wide, about 13 high.
                EXPECT_GE(base.x, 4);
                EXPECT_LE(base.x, 10);
                EXPECT_GE(base.y, 10);
                EXPECT_LE(base.y, 20);
                const wxSize client = gui.Window().Frame().GetClientSize();
                // 230 and 90 repeat the width and height in LayerTemplate and must change together
                // with them.
                EXPECT_EQ(client.x, ui::ToPixels(base, 0, 0, 230, 90).width);
                EXPECT_EQ(client.y, ui::ToPixels(base, 0, 0, 230, 90).height);
                for (const ui::ControlTemplate& control : dialog.Template().controls) {
                  if (control.id == ui::kNoId) continue;
                  const ui::PixelRect want =
                      ui::ToPixels(base, control.x, control.y, control.width, control.height);
                  const wxRect got = gui.Control(control.id).GetRect();
                  EXPECT_EQ((ui::PixelRect{got.x, got.y, got.width, got.height}), want)
                      << "control " << control.id;
                }
                EXPECT_FALSE(gui.Window().Frame().GetIcons().IsEmpty()) << "program icon";
                const wxImage shot = gui.Screenshot("gui_layer_dialog");
                ASSERT_TRUE(shot.IsOk());
                EXPECT_EQ(shot.GetWidth(), client.x);
                EXPECT_EQ(shot.GetHeight(), client.y);
                // The sampled point lies clear of the controls: the lowest one ends at 60 + 14 =
                // 74 of the 90 units, and the leftmost starts 7 units in.
                EXPECT_TRUE(IsGrey(shot, 2, client.y - 3)) << "dialog background";
                gui.Key("Escape");
              }});
}

TEST_F(GuiLayer, typed_characters_obey_digits_only_and_the_input_limit) {
  struct Case {
    int control;
    std::string typed;
    std::string shown;
  };
  const Case cases[] = {
      {.control = kDigits, .typed = "1a2b-3", .shown = "123"},
      {.control = kLimited, .typed = "abcdefgh", .shown = "abcde"},
  };
  LayerDialog dialog;
  std::vector<GuiStep> steps;
  for (const Case& c : cases) {
    // The case is captured by value, because the step runs later, inside RunScripted, when this
    // loop has finished.
    steps.push_back([c](GuiDriver& gui) {
      ASSERT_TRUE(gui.Type(c.control, c.typed));
      EXPECT_TRUE(gui.WaitFor([&] { return gui.Text(c.control) == c.shown; }, 3s))
          << "shown: " << gui.Text(c.control);
      gui.Pump(150ms);  // nothing more arrives late
      EXPECT_EQ(gui.Text(c.control), c.shown);
    });
  }
  steps.push_back([](GuiDriver& gui) { gui.Key("Return"); });
  // Nothing here calls UpdateData, so the two checks below also show that ending with OK copies
  // the controls' text into the members.
  EXPECT_EQ(RunScripted(dialog, steps), ui::kIdOk);
  EXPECT_EQ(dialog.digits, "123");
  EXPECT_EQ(dialog.limited, "abcde");
}

TEST_F(GuiLayer, status_line_shows_bold_red_text_on_grey) {
  LayerDialog dialog;
  RunScripted(
      dialog, {[&](GuiDriver& gui) {
        const wxImage shot = gui.Screenshot("gui_layer_status_line");
        ASSERT_TRUE(shot.IsOk());
        const wxRect area = gui.Control(kStatus).GetRect();
        // The bounds start crossed over, top at the lower edge and bottom at the upper one, so the
        // first red pixel sets both. With no red pixel in an area 20 high, bottom - top + 1 is -18
        // and the height check fails as well.
        int red = 0, top = area.GetBottom(), bottom = area.y;
        // The control's rectangle is used directly as image coordinates, which works because the
        // screenshot covers the client area. The loops also stop at the image's edge, so a control
        // that reaches past it causes no read outside the pixels.
        for (int y = area.y; y <= area.GetBottom() && y < shot.GetHeight(); ++y) {
          for (int x = area.x; x <= area.GetRight() && x < shot.GetWidth(); ++x) {
            // The limits take nearly pure red. Paler pixels, where a letter's edge blends into the
            // grey, are not counted, so the measured height is if anything a little too small.
            if (shot.GetRed(x, y) >= 200 && shot.GetGreen(x, y) <= 80 && shot.GetBlue(x, y) <= 80) {
              ++red;
              top = std::min(top, y);
              bottom = std::max(bottom, y);
            }
          }
        }
        EXPECT_GE(red, 100) << "red text pixels";
        // 11-point capitals stand clearly taller than the 8-point dialog font's.
        EXPECT_GE(bottom - top + 1, 10) << "height of the red capitals";
        EXPECT_TRUE(IsGrey(shot, area.GetRight() - 2, area.y + 1)) << "line background";
        gui.Key("Escape");
      }});
}

TEST_F(GuiLayer, keys_close_box_and_posted_quit_end_with_their_results) {
  struct Case {
    const char* name;
    std::function<void(GuiDriver&, LayerDialog&)> act;
    int result;
  };
  // The Enter case does not set the focus, so it relies on the dialog opening with the focus off
  // the GO button, where Enter would press the button instead of giving OK.
  const Case cases[] = {
      {.name = "Escape",
       .act = [](GuiDriver& gui, LayerDialog&) { gui.Key("Escape"); },
       .result = ui::kIdCancel},
      {.name = "Enter in an edit",
       .act = [](GuiDriver& gui, LayerDialog&) { gui.Key("Return"); },
       .result = ui::kIdOk},
      {.name = "close box",
       .act = [](GuiDriver& gui, LayerDialog&) { gui.Window().Frame().Close(); },
       .result = ui::kIdCancel},
      {.name = "posted quit",
       .act = [](GuiDriver&, LayerDialog& dialog) { dialog.PostQuit(); },
       .result = ui::kModalQuit},
      {.name = "posted quit from an idle pass that asks for more",
       .act =
           [](GuiDriver&, LayerDialog& dialog) {
             // The callback posts the quit and still asks for another pass. The quit has to win,
             // or the idle passes would go on and the dialog would not end.
             dialog.onIdle = [&dialog](long) {
               dialog.PostQuit();
               return true;
             };
           },
       .result = ui::kModalQuit},
  };
  for (const Case& c : cases) {
    // A new dialog for each case keeps an onIdle set by one case from running in the next.
    LayerDialog dialog;
    EXPECT_EQ(RunScripted(dialog, {[&](GuiDriver& gui) { c.act(gui, dialog); }}), c.result)
        << c.name;
  }
}

TEST_F(GuiLayer, enter_on_a_focused_button_presses_it_instead_of_ok) {
  LayerDialog dialog;
  RunScripted(dialog, {
                          [](GuiDriver& gui) {
                            ASSERT_TRUE(gui.Focus(kGo));
                            gui.Key("Return");
                          },
                          [&](GuiDriver& gui) {
                            // The key travels through the X server, so its effect is awaited
                            // instead of read at once. Had Enter been taken as OK, the dialog
                            // would have closed without a click.
                            EXPECT_TRUE(gui.WaitFor([&] { return dialog.goClicks == 1; }, 3s));
                            gui.Key("Escape");
                          },
                      });
  EXPECT_EQ(dialog.goClicks, 1);
}

TEST_F(GuiLayer, exception_out_of_a_handler_ends_the_run_and_reaches_the_caller) {
  // As a test's ThrowingExit does when a program ends itself from a handler.
  LayerDialog dialog;
  dialog.onGo = [] { throw ProgramEnded{0}; };
  EXPECT_THROW(RunScripted(dialog, {[](GuiDriver& gui) { gui.ClickLater(kGo); }}), ProgramEnded);
  // The exception unwinds through the modal run, and the backend must still have let go of the
  // window, or Current() would point to a dialog that no longer exists.
  EXPECT_EQ(GuiBackend().Current(), nullptr);
}

TEST_F(GuiLayer, tab_moves_through_the_tab_stops_in_template_order) {
  LayerDialog dialog;
  std::vector<int> focused;
  RunScripted(dialog, {[&](GuiDriver& gui) {
                ASSERT_TRUE(gui.Focus(kDigits));
                // Three presses go once round the three tab stops, from kDigits back to kDigits.
                // If the focus does not move within 2 seconds, the old id is recorded again and
                // the comparison at the end fails.
                for (int press = 0; press < 3; ++press) {
                  const wxWindow* before = wxWindow::FindFocus();
                  gui.Key("Tab");
                  gui.WaitFor([&] { return wxWindow::FindFocus() != before; }, 2s);
                  const wxWindow* now = wxWindow::FindFocus();
                  focused.push_back(now == nullptr ? ui::kNoId : now->GetId());
                }
                gui.Key("Escape");
              }});
  // The rich edits are no tab stops: after the button the focus comes round to the first edit.
  EXPECT_EQ(focused, (std::vector<int>{kLimited, kGo, kDigits}));
}

TEST_F(GuiLayer, over_long_text_is_cut_to_the_limit_not_dropped) {
  LayerDialog dialog;
  RunScripted(dialog, {[&](GuiDriver& gui) {
                // The text takes two routes to the control, first through the data exchange and
                // then straight to the window. Both must keep the first 5 characters, of 8 and of
                // 10.
                dialog.limited = "abcdefgh";
                dialog.UpdateData(false);
                EXPECT_EQ(gui.Text(kLimited), "abcde");
                // Straight to the window, past the control's limit: wxGTK alone would drop it.
                gui.Window().SetText(kLimited, "0123456789");
                EXPECT_EQ(gui.Text(kLimited), "01234");
                gui.Key("Escape");
              }});
}

TEST_F(GuiLayer, a_result_given_during_init_ends_before_the_window_is_shown) {
  struct Case {
    const char* name;
    bool boxFirst;  // a message box before the result, as a failed start-up check shows one
  };
  const Case cases[] = {{.name = "result at once", .boxFirst = false},
                        {.name = "box, then result", .boxFirst = true}};
  for (const Case& c : cases) {
    LayerDialog dialog;
    bool shown = false;
    int answer = 0;
    dialog.onInit = [&](LayerDialog& d) {
      // The callback runs inside OnInitDialog, so the listener is in place before the window could
      // be shown. The flag stays set once a show event was seen, even if the window is hidden
      // again, and Skip passes the event on to its normal handling.
      GuiBackend().Current()->Frame().Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
        shown = shown || event.IsShown();
        event.Skip();
      });
      if (c.boxFirst) answer = d.MessageBox("START-UP CHECK FAILED", ui::kMbOk | ui::kMbIconStop);
      d.EndDialog(ui::kModalQuit);
      return false;
    };
    std::vector<GuiStep> steps;
    // The box runs a loop of its own during the set-up, which is where this step gets its turn.
    // Without a box there is nothing to answer, so the script stays empty.
    if (c.boxFirst) {
      steps.push_back([](GuiDriver& gui) {
        ASSERT_TRUE(gui.WaitFor([&] { return gui.MessageBox() != nullptr; }));
        EXPECT_FALSE(gui.Window().Frame().IsShown());
        gui.Key("Return");
      });
    }
    EXPECT_EQ(RunScripted(dialog, steps), ui::kModalQuit) << c.name;
    EXPECT_FALSE(shown) << c.name;
    EXPECT_EQ(answer, c.boxFirst ? ui::kIdOk : 0) << c.name;
  }
}

TEST_F(GuiLayer, no_idle_pass_runs_while_a_message_box_is_open_nor_inside_another_pass) {
  LayerDialog dialog;
  int passes = 0, passesDuringBox = 0, nestedPasses = 0;
  bool inPass = false, boxOpen = false;
  int answer = 0;
  // The flags are tested before this pass sets them, so a pass that starts while another is still
  // running finds inPass true. The first pass stays inside MessageBox until the box is answered,
  // which gives a wrong second pass time to show up in both counters.
  dialog.onIdle = [&](long) {
    if (inPass) ++nestedPasses;
    if (boxOpen) ++passesDuringBox;
    ++passes;
    inPass = true;
    if (passes == 1) {
      boxOpen = true;
      answer = dialog.MessageBox("OPENED BY THE FIRST IDLE PASS",
                                 ui::kMbOkCancel | ui::kMbIconExclamation);
      boxOpen = false;
    }
    inPass = false;
    // Asking for more on each pass makes the zero counts meaningful, since passes are wanted
    // throughout, and lets the total reach the 20 that the last step waits for.
    return true;
  };
  long idleEventsBefore = 0;
  RunScripted(dialog, {
                          [&](GuiDriver& gui) {
                            ASSERT_TRUE(gui.WaitFor([&] { return gui.MessageBox() != nullptr; }));
                            EXPECT_EQ(std::string(gui.MessageBox()->GetTitle().utf8_str()),
                                      GuiBackend().AppName());
                            idleEventsBefore = gui.Window().IdleEventsReceived();
                            gui.Pump(400ms);
                            // wxWidgets did offer the dialog idle events meanwhile; none became a
                            // pass.
                            EXPECT_GT(gui.Window().IdleEventsReceived(), idleEventsBefore);
                            EXPECT_EQ(passes, 1);
                            EXPECT_TRUE(gui.AnswerMessageBox(ui::kIdCancel));
                          },
                          [&](GuiDriver& gui) {
                            EXPECT_TRUE(gui.WaitFor([&] { return passes >= 20; }));
                            gui.Window().EndModal(ui::kIdCancel);
                          },
                      });
  EXPECT_EQ(answer, ui::kIdCancel);
  EXPECT_EQ(passesDuringBox, 0);
  EXPECT_EQ(nestedPasses, 0);
  EXPECT_GE(passes, 20);
}

TEST_F(GuiLayer, timers_fire_once_each_and_wait_while_a_message_box_is_open) {
  LayerDialog dialog;
  std::vector<int> fired;
  int duringBox = 0, nested = 0;
  bool boxOpen = false, inTimer = false;
  dialog.onTimer = [&](int id) {
    if (boxOpen) ++duringBox;
    if (inTimer) ++nested;
    // The id is stored before the box opens, so the step that runs over the box can already see
    // {1}. Timer 2 is held back until the box is answered, which makes the final list {1, 2}.
    fired.push_back(id);
    inTimer = true;
    if (id == 1) {
      dialog.SetTimer(2, 0ms);  // falls due while the box is open
      boxOpen = true;
      dialog.MessageBox("OPENED BY A TIMER", ui::kMbOk);
      boxOpen = false;
    }
    inTimer = false;
  };
  // The timers start from a step that returns at once, so the box opens in the window's own
  // loop and the next step runs inside the box's loop.
  RunScripted(dialog, {
                          [&](GuiDriver&) {
                            // Timer 3 is killed before it can fall due. Its 50 ms are well within
                            // the 300 ms waits below, so if it had survived it would appear in the
                            // list.
                            dialog.SetTimer(3, 50ms);
                            dialog.KillTimer(3);
                            dialog.SetTimer(1, 0ms);
                          },
                          When([](GuiDriver& gui) { return gui.MessageBox() != nullptr; },
                               [&](GuiDriver& gui) {
                                 gui.Pump(300ms);
                                 EXPECT_EQ(fired, std::vector<int>{1});
                                 EXPECT_TRUE(gui.AnswerMessageBox(ui::kIdOk));
                               }),
                          [&](GuiDriver& gui) {
                            EXPECT_TRUE(gui.WaitFor([&] { return fired.size() >= 2; }));
                            // Waits past the second timer, so that a timer firing again would be
                            // recorded before the dialog ends.
                            gui.Pump(300ms);
                            gui.Window().EndModal(ui::kIdCancel);
                          },
                      });
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));  // the killed timer never, none twice
  EXPECT_EQ(duringBox, 0);
  EXPECT_EQ(nested, 0);
}

TEST_F(GuiLayer, idle_count_climbs_between_messages_and_restarts_after_a_key) {
  LayerDialog dialog;
  std::vector<long> counts;
  dialog.onIdle = [&](long count) {
    counts.push_back(count);
    return true;
  };
  std::size_t beforeKey = 0;
  RunScripted(dialog, {[&](GuiDriver& gui) {
                ASSERT_TRUE(gui.WaitFor([&] { return !counts.empty() && counts.back() >= 50; }));
                // Marks where the key falls in the record. The search starts at this index, so a
                // zero from before the key cannot pass for the restart.
                beforeKey = counts.size();
                ASSERT_TRUE(gui.Key("shift"));
                EXPECT_TRUE(gui.WaitFor([&] {
                  return std::find(counts.begin() + static_cast<long>(beforeKey), counts.end(),
                                   0) != counts.end();
                }));
                gui.Window().EndModal(ui::kIdCancel);
              }});
  // If the first wait failed, the step returned early and beforeKey is still 0.
  ASSERT_GT(beforeKey, 0u);
}

TEST_F(GuiLayer, window_menu_offers_the_about_entry_and_sends_its_command) {
  LayerDialog dialog;
  RunScripted(dialog, {
                          [](GuiDriver& gui) {
                            // The menu keys are sent once the menu is up, because a Return that
                            // arrived too early would go to the dialog and end it with OK. Escape
                            // likewise waits until the command has been recorded.
                            ASSERT_EQ(gui.Window().SystemMenu().size(), 1u);
                            gui.Key("shift+F10");
                          },
                          When([](GuiDriver& gui) { return gui.Window().SystemMenuShown(); },
                               [](GuiDriver& gui) { gui.Key("Down Return"); }),
                          When([&](GuiDriver&) { return !dialog.sysCommands.empty(); },
                               [](GuiDriver& gui) { gui.Key("Escape"); }),
                      });
  EXPECT_EQ(dialog.sysCommands, std::vector<unsigned>{kAboutCommand});
}

TEST(GuiProgram, entry_returns_the_body_status_and_explains_a_missing_display) {
  struct Case {
    const char* name;
    bool withDisplay;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {.name = "display", .withDisplay = true, .status = 42, .message = ""},
      {.name = "no display",
       .withDisplay = false,
       .status = 1,
       .message = "KESTRIM BIDDER: no display; run under Xvfb, e.g. xvfb-run -a kestrim-bidder"},
  };
  const std::string errors = (ScreenshotDir().parent_path() / "gui_layer_probe.err").string();
  for (const Case& c : cases) {
    std::vector<std::string> argv{"env"};
    // env -u removes DISPLAY for the probe alone, so the display used by the other tests in this
    // process is untouched.
    if (!c.withDisplay) argv.insert(argv.end(), {"-u", "DISPLAY"});
    argv.push_back(KESTRIM_GUI_LAYER_PROBE);
    EXPECT_EQ(RunTool(argv, errors), c.status) << c.name;
    std::ifstream in(errors);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    // Searching for an empty string succeeds at position 0, so the case with a display accepts
    // whatever was written and rests on the status 42.
    EXPECT_NE(written.find(c.message), std::string::npos) << c.name << ": " << written;
  }
}

TEST_F(GuiLayer, about_box_from_the_window_menu_runs_over_the_window_and_ends_with_ok) {
  DialogTemplate about;
  about.id = 100;
  about.width = 235;
  about.height = 55;
  about.caption = "ABOUT KESTRIM";
  about.controls = {
      {.kind = ControlKind::Static,
       .text = "GUI LAYER TEST",
       .x = 40,
       .y = 10,
       .width = 119,
       .height = 8},
      {.id = ui::kIdOk,
       .kind = ControlKind::PushButton,
       .text = "OK",
       .x = 178,
       .y = 7,
       .width = 50,
       .height = 14,
       .style = ui::kDefaultButton | ui::kTabStop},
  };
  LayerDialog dialog;
  int aboutResult = 0;
  int outerPassesDuringAbout = 0;
  bool aboutOpen = false;
  dialog.onIdle = [&](long) {
    if (aboutOpen) ++outerPassesDuringAbout;
    return true;
  };
  // DoModal returns when the about box has ended, so this handler stays open for the box's whole
  // life. aboutOpen covers just that time, and the outer dialog, which always asks for more idle
  // passes, must get none during it.
  dialog.onSysCommand = [&](unsigned) {
    CDialog box(about);
    aboutOpen = true;
    aboutResult = box.DoModal(GuiBackend());
    aboutOpen = false;
  };
  RunScripted(dialog, {
                          [](GuiDriver& gui) { gui.Key("shift+F10"); },
                          When([](GuiDriver& gui) { return gui.Window().SystemMenuShown(); },
                               [](GuiDriver& gui) { gui.Key("Down Return"); }),
                          When([&](GuiDriver&) { return aboutOpen; },
                               [&](GuiDriver& gui) {
                                 // While the about box is open, the driver's window is the box and
                                 // no longer the dialog below. The title proves this, and the
                                 // parent shows that the box belongs to another window.
                                 EXPECT_EQ(gui.Window().Frame().GetTitle(), "ABOUT KESTRIM");
                                 EXPECT_NE(gui.Window().Frame().GetParent(), nullptr);
                                 ASSERT_TRUE(gui.Focus(ui::kIdOk));
                                 gui.Key("Return");
                               }),
                          When([&](GuiDriver&) { return !aboutOpen; },
                               [](GuiDriver& gui) { gui.Key("Escape"); }),
                      });
  EXPECT_EQ(aboutResult, ui::kIdOk);
  EXPECT_EQ(outerPassesDuringAbout, 0);
}

TEST_F(GuiLayer, screen_saver_switch_sets_the_x_server_timeout) {
  // A timeout of 0 means that the X server's screen saver is off. Switching it on comes last, so
  // the display is not left with the saver disabled.
  GuiBackend().SetScreenSaverActive(false);
  EXPECT_EQ(ui::X11ScreenSaverTimeout(), 0);
  GuiBackend().SetScreenSaverActive(true);
  EXPECT_GT(ui::X11ScreenSaverTimeout(), 0);
}

}  // namespace
}  // namespace kestrim::testing
