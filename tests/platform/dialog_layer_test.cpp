// The dialog layer's rules, driven through the headless backend.

#include <gtest/gtest.h>

#include "platform/dialog/cdialog.h"
#include "platform/dialog/headless_backend.h"

namespace kestrim::ui {
namespace {

constexpr int kEdit = 1000;
constexpr int kDigits = 1001;
constexpr int kButton = 1002;
constexpr int kReadOnly = 1003;

DialogTemplate TestTemplate() {
  DialogTemplate t;
  t.id = 102;
  t.width = 200;
  t.height = 100;
  t.controls = {
      {.id = kEdit,
       .kind = ControlKind::Edit,
       .x = 5,
       .y = 5,
       .width = 50,
       .height = 14,
       .style = kBorder | kTabStop},
      {.id = kDigits,
       .kind = ControlKind::Edit,
       .x = 5,
       .y = 25,
       .width = 50,
       .height = 14,
       .style = kBorder | kTabStop | kDigitsOnly},
      {.id = kButton,
       .kind = ControlKind::PushButton,
       .text = "GO",
       .x = 5,
       .y = 45,
       .width = 50,
       .height = 14,
       .style = kTabStop},
      {.id = kReadOnly,
       .kind = ControlKind::Edit,
       .x = 5,
       .y = 65,
       .width = 50,
       .height = 14,
       .style = kReadOnly},
  };
  return t;
}

// Records what the layer calls, so a test can compare button clicks and idle counts after the
// modal run. The exchanged fields are public: tests set them before DoModal and read them
// afterwards.
class TestDialog : public CDialog {
 public:
  TestDialog() : CDialog(TestTemplate()) {
    OnButton(kButton, [this] { ++buttonClicks; });
  }
  // One function serves both directions: fields to controls on UpdateData(false), and controls to
  // fields when OK ends the dialog. The last argument of Text is the field's limit in characters.
  void DoDataExchange(DataExchange& dx) override {
    dx.Text(kEdit, text, 5);
    dx.Text(kDigits, digits, 3);
    dx.Int(kReadOnly, number);
  }
  bool OnKickIdle(long idleCount) override {
    // The count is stored before the hook runs, so during the first pass the hook already sees a
    // size of 1. Returning true asks for further idle calls.
    idleCounts.push_back(idleCount);
    if (onIdle) onIdle(*this);
    return true;
  }
  using CDialog::MessageBox;
  using CDialog::PostQuit;
  using CDialog::UpdateData;

  std::string text;
  std::string digits;
  int number = 0;
  int buttonClicks = 0;
  std::vector<long> idleCounts;
  std::function<void(TestDialog&)> onIdle;
};

TEST(DialogLayer, enter_presses_a_focused_button_and_otherwise_sends_ok) {
  HeadlessBackend backend;
  TestDialog dialog;
  // The script runs inside DoModal, while the window exists. Enter on the focused button only
  // clicks it and leaves the dialog open; Type then moves the focus to the edit, so the second
  // Enter means OK.
  backend.OnNextModal([](HeadlessWindow& w) {
    w.Focus(kButton);
    w.PressEnter();
    EXPECT_FALSE(w.Ended());
    w.Type(kEdit, "abc");
    w.PressEnter();  // focus now in the edit: OK, which reads the controls back
  });
  EXPECT_EQ(dialog.DoModal(backend), kIdOk);
  EXPECT_EQ(dialog.buttonClicks, 1);
  EXPECT_EQ(dialog.text, "abc");
}

TEST(DialogLayer, escape_and_close_box_end_with_cancel_without_reading_controls) {
  for (bool closeBox : {false, true}) {
    HeadlessBackend backend;
    TestDialog dialog;
    backend.OnNextModal([&](HeadlessWindow& w) {
      w.Type(kEdit, "abc");
      closeBox ? w.PressCloseBox() : w.PressEscape();
    });
    EXPECT_EQ(dialog.DoModal(backend), kIdCancel);
    // The typed "abc" stays behind in the control, because cancelling skips the exchange back into
    // the fields.
    EXPECT_EQ(dialog.text, "");
  }
}

// A caller that tests only for OK or Cancel must not mistake a quit for either answer, hence a
// third result value.
TEST(DialogLayer, posted_quit_ends_with_neither_ok_nor_cancel) {
  HeadlessBackend backend;
  TestDialog dialog;
  backend.OnNextModal([&](HeadlessWindow&) { dialog.PostQuit(); });
  const int result = dialog.DoModal(backend);
  EXPECT_NE(result, kIdOk);
  EXPECT_NE(result, kIdCancel);
  EXPECT_EQ(result, kModalQuit);
}

TEST(DialogLayer, fields_are_cut_to_their_limit_and_controls_refuse_input_beyond_it) {
  HeadlessBackend backend;
  TestDialog dialog;
  dialog.text = "abcdefgh";
  backend.OnNextModal([&](HeadlessWindow& w) {
    EXPECT_EQ(w.Text(kEdit), "abcde");
    EXPECT_EQ(w.MaxLength(kEdit), 5u);
    // The letters are refused and don't count towards the limit: 1, 2 and 3 fill the three places,
    // and the 4 no longer fits.
    w.Type(kDigits, "1a2b34");
    EXPECT_EQ(w.Text(kDigits), "123");
    w.Type(kReadOnly, "9");
    EXPECT_EQ(w.Text(kReadOnly), "0");
    w.PressEscape();
  });
  dialog.DoModal(backend);
}

TEST(DialogLayer, moving_fields_to_controls_touches_only_changed_controls) {
  HeadlessBackend backend;
  TestDialog dialog;
  backend.OnNextModal([&](HeadlessWindow& w) {
    // Read after the dialog's initial fill, so that only writes made by the two updates below
    // would raise the count. The number's change from 0 to 7 must still reach its own control.
    const int before = w.SetTextCalls(kEdit);
    dialog.number = 7;
    dialog.UpdateData(false);
    dialog.UpdateData(false);
    EXPECT_EQ(w.SetTextCalls(kEdit), before);
    EXPECT_EQ(w.Text(kReadOnly), "7");
    w.PressEscape();
  });
  dialog.DoModal(backend);
}

TEST(DialogLayer, idle_count_restarts_after_any_window_message) {
  HeadlessBackend backend;
  TestDialog dialog;
  backend.OnNextModal([&](HeadlessWindow& w) {
    // Three passes count 0, 1, 2. The typed character is a window message, so the next two start
    // again at 0, 1.
    w.RunIdle(3);
    w.Type(kEdit, "x");
    w.RunIdle(2);
    w.PressEscape();
  });
  dialog.DoModal(backend);
  EXPECT_EQ(dialog.idleCounts, (std::vector<long>{0, 1, 2, 0, 1}));
}

TEST(DialogLayer, no_idle_pass_runs_while_a_message_box_is_open_nor_inside_another_pass) {
  HeadlessBackend backend;
  TestDialog dialog;
  int passesDuringBox = 0;
  int nestedPasses = 0;
  // Filled in by the modal script before it runs any idle pass; the two handlers below use it only
  // from within such a pass.
  HeadlessWindow* window = nullptr;
  backend.SetMessageBoxHandler([&](const ShownMessageBox&) {
    // Comparing the size before and after counts just the passes let through while the box is
    // open; 0 is expected although ten are requested.
    const std::size_t before = dialog.idleCounts.size();
    window->RunIdle(10);  // what a toolkit does while its box is up
    passesDuringBox += static_cast<int>(dialog.idleCounts.size() - before);
    return kIdOk;
  });
  dialog.onIdle = [&](TestDialog& d) {
    // Only the first pass tries to re-enter and opens the box. Without this condition each later
    // pass would open another one, and the single box expected at the end would not hold.
    if (d.idleCounts.size() == 1) {
      const std::size_t before = d.idleCounts.size();
      window->RunIdle(5);  // re-entry from inside a pass
      nestedPasses += static_cast<int>(d.idleCounts.size() - before);
      d.MessageBox("hello", kMbOk | kMbIconExclamation);
    }
  };
  backend.OnNextModal([&](HeadlessWindow& w) {
    window = &w;
    w.RunIdle(3);
    w.PressEscape();
  });
  dialog.DoModal(backend);
  EXPECT_EQ(passesDuringBox, 0);
  EXPECT_EQ(nestedPasses, 0);
  // The refused requests for 5 and 10 passes leave no trace: the outer RunIdle(3) still delivers
  // exactly its own three.
  EXPECT_EQ(dialog.idleCounts.size(), 3u);
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  // The dialog passes no title with its message, so this one is supplied by the layer.
  EXPECT_EQ(backend.MessageBoxes()[0].title, "KESTRIM TEST");
}

}  // namespace
}  // namespace kestrim::ui
