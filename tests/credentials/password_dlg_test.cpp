// The credentials program driven headlessly as a user would: typing, buttons, Enter and Escape.

#include "credentials/password_dlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>

#include "common/credential_file.h"
#include "credentials/password_app.h"
#include "credentials/password_template.h"
#include "platform/dialog/headless_backend.h"
#include "recording_launcher.h"
#include "scratch_dir.h"
#include "scripted_web_client.h"
#include "site/classic/sign_in_check.h"
#include "throwing_exit.h"

namespace kestrim::credentials {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kestrim::testing::ScratchDir;
using kestrim::testing::ScriptedAnswer;
using ui::HeadlessWindow;

// The marker line is followed by one more line on purpose: the answer copies compared further down
// end with the marker line, so the closing tag shows that reading stops there.
constexpr const char* kWelcomePage = "<html>\r\n<h1>Welcome to eBay</h1>\r\n</html>\r\n";
constexpr const char* kNotValidPage = "<html>\r\n<p>User ID or password not valid</p>\r\n";

// The lookup answers from a map in place of the process environment, so a variable set on the
// machine that runs the tests cannot change them. The pointers it hands out belong to `values`,
// which lives only until this function returns.
Settings TestSettings() {
  const std::map<std::string, std::string> values = {
      {"KESTRIM_EBAY_ITEM_HOST", "items.test:8443"},
  };
  return Settings::FromEnvironment([&](const char* name) -> const char* {
    auto value = values.find(name);
    // A name that is not in the map gives a null pointer, as getenv does for an unset variable.
    return value == values.end() ? nullptr : value->second.c_str();
  });
}

// Typing obeys the length limit of 25 that the window sets on both fields. The test of overlong
// text needs SetText to get past it.
void Fill(HeadlessWindow& w, const std::string& userId, const std::string& password) {
  w.Type(kIdUserId, userId);
  w.Type(kIdPassword, password);
}

// Each test scripts the web answers, runs the real program with a driver acting as the user, then
// looks at what was sent, stored, started and shown. These records last for the whole test, so a
// test with several runs either clears them or looks at the last entry.
class PasswordDlgTest : public kestrim::testing::InScratchDir {
 protected:
  // Runs the program with `driver` at the window; the exit status of an early end (the program
  // ended through ProgramExit), or std::nullopt when the window closed normally.
  std::optional<int> RunProgram(ui::HeadlessBackend::Driver driver) {
    // The driver has to be queued before Run, because Run opens the modal window and does not
    // return until that window is done with.
    m_windows.OnNextModal(std::move(driver));
    CPasswordApp app(m_context);
    try {
      EXPECT_EQ(app.Run(), 0);
    } catch (const ProgramEnded& ended) {
      // An early end leaves Run by this exception, so the check for a return value of 0 applies
      // only to a window that closed normally.
      return ended.exitCode;
    }
    return std::nullopt;
  }

  // Reads with the key from the same settings the program is given, so tests compare the plain
  // pair and not the bytes in the file.
  Credentials Stored() const {
    return CredentialFile::Read(m_scratch.Folder(), m_settings.credentialKey);
  }
  // The host and port come from TestSettings. The query is given already percent-encoded: "a&b c"
  // must appear as a%26b%20c, or its ampersand would start a new parameter.
  std::string CheckUrl(const std::string& query) const {
    return "https://items.test:8443/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome" + query;
  }

  ui::HeadlessBackend m_windows{"KESTRIM PW"};
  RecordingLauncher m_launcher;
  kestrim::testing::ScriptedWebClient m_web{
      {.unserved = kestrim::testing::ScriptedWebClient::Unserved::TestError}};
  // A fixed start, 55 times 365 or 20 075 days after the clock's zero, lets a test measure the
  // simulated time a run took to the second.
  ManualPcClock m_clock{PcClock::TimePoint{} + 24h * 365 * 55};
  ThrowingExit m_exit;
  const Settings m_settings = TestSettings();
  // Declared last because members are initialised in the order of their declaration, and the
  // context is built from those above it.
  const PasswordProgramContext m_context{.services = {.windows = m_windows,
                                                      .launcher = m_launcher,
                                                      .web = m_web,
                                                      .exit = m_exit,
                                                      .settings = m_settings,
                                                      .folder = m_scratch.Folder(),
                                                      .pc = m_clock}};
};

// The template is examined first without a window, for what is fixed in it. The run then checks
// what the program sets up when the window opens.
TEST_F(PasswordDlgTest, window_opens_with_banner_formats_limits_and_the_user_id_focused) {
  const ui::DialogTemplate t = PasswordTemplate();
  EXPECT_EQ(t.id, 102);
  EXPECT_EQ(t.width, 320);
  EXPECT_EQ(t.height, 200);
  std::vector<int> tabOrder;
  for (const auto& control : t.controls) {
    if ((control.style & ui::kTabStop) != 0) tabOrder.push_back(control.id);
    // With no default button, Enter in a text field cannot press one by accident; the test of
    // Enter and Escape relies on this.
    EXPECT_EQ(control.style & ui::kDefaultButton, 0u) << control.id;
  }
  EXPECT_EQ(tabOrder, (std::vector<int>{kIdUserId, kIdPassword, kIdUpdatePassword, kIdMenu}));
  EXPECT_NE(t.Find(kIdPassword)->style & ui::kPassword, 0u);
  EXPECT_EQ(t.Find(kIdUserId)->style & ui::kPassword, 0u);

  RunProgram([](HeadlessWindow& w) {
    EXPECT_EQ(w.Text(kIdTitleBanner), "PASSWORD");
    EXPECT_EQ(w.Text(kIdStatusLine), "");
    EXPECT_EQ(w.FocusedControl(), kIdUserId);
    EXPECT_EQ(w.MaxLength(kIdUserId), 25u);
    EXPECT_EQ(w.MaxLength(kIdPassword), 25u);
    EXPECT_EQ(w.IconId(), 131);
    const auto banner = w.Format(kIdTitleBanner);
    ASSERT_TRUE(banner.has_value());
    // A twip is a twentieth of a point, so 400 is a 20 point banner and the 220 of the status line
    // is 11 points.
    EXPECT_EQ(banner->heightTwips, 400);
    EXPECT_FALSE(banner->bold);
    EXPECT_FALSE(banner->hasColour);
    const auto status = w.Format(kIdStatusLine);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->heightTwips, 220);
    EXPECT_TRUE(status->bold);
    EXPECT_TRUE(status->hasColour);
    EXPECT_EQ(status->colour, ui::kStatusRed);
    EXPECT_EQ(w.Background(kIdTitleBanner), ui::kDialogGrey);
    EXPECT_EQ(w.Background(kIdStatusLine), ui::kDialogGrey);
    // Typing 30 characters leaves 25, which shows that the limit is enforced and not merely
    // recorded.
    w.Type(kIdUserId, std::string(30, 'u'));
    EXPECT_EQ(w.Text(kIdUserId), std::string(25, 'u'));
    w.PressEscape();
  });
  EXPECT_EQ(m_windows.DialogColours(), std::make_pair(ui::kDialogGrey, ui::kBlack));
}

// Only a REST folder's window says which way bids go (its details are not used for them).
TEST_F(PasswordDlgTest, rest_folder_window_says_bids_go_through_the_rest_api) {
  EXPECT_EQ(PasswordTemplate().Find(kIdProtocolLine), nullptr);
  // The classic run comes first because the account file written for the REST run stays in the
  // folder.
  for (const bool rest : {false, true}) {
    if (rest) ScratchDir::WriteFile(m_scratch.File("ebay-account.json"), "{}");
    // As the program opens the folder.
    m_scratch.SetProtocol(rest ? SiteProtocolKind::Rest : SiteProtocolKind::Classic);
    RunProgram([&](HeadlessWindow& w) {
      EXPECT_EQ(w.Text(kIdProtocolLine), rest ? "BIDS GO THROUGH THE EBAY REST API" : "") << rest;
      EXPECT_EQ(w.Text(kIdStatusLine), "") << rest;
      w.PressEscape();
    });
  }
}

// A REST folder's site checks the pair as a classic folder's does: the same request and answer
// copy, the pair stored in wor.txt, a rejected one refused.
TEST_F(PasswordDlgTest, rest_folder_checks_and_stores_the_pair_as_a_classic_folder_does) {
  ScratchDir::WriteFile(m_scratch.File("ebay-account.json"), "{}");
  m_scratch.SetProtocol(SiteProtocolKind::Rest);
  struct Case {
    const char* page;
    const char* status;
    bool stored;
  };
  // The rejected pair goes first: the stored file stays in the folder, so after an accepted pair
  // its absence could no longer be checked.
  const Case cases[] = {
      {.page = kNotValidPage, .status = kInvalidPairMessage, .stored = false},
      {.page = kWelcomePage, .status = "", .stored = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    m_web.AddPage(c.page);
    RunProgram([&](HeadlessWindow& w) {
      Fill(w, "jo e", "a&b c");
      w.Click(kIdUpdatePassword);
      EXPECT_EQ(w.Ended(), c.stored);
      // After an accepted pair the window has already ended, so there is no status to read and
      // nothing to close with Escape.
      if (w.Ended()) return;
      EXPECT_EQ(w.Text(kIdStatusLine), c.status);
      w.PressEscape();
    });
    EXPECT_EQ(m_web.Urls().back(), CheckUrl("&userid=jo%20e&pass=a%26b%20c"));
    EXPECT_EQ(CredentialFile::Exists(m_scratch.Folder()), c.stored);
  }
  // Two presses made two requests: a rejection is an answer, not a failure, and is not repeated.
  EXPECT_EQ(m_web.Urls().size(), 2u);
  EXPECT_EQ(Stored().userId, "jo e");
  EXPECT_EQ(Stored().password, "a&b c");
  // Only the second press's answer is here, so a new press replaces the copy left by the one
  // before.
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(site::kAnswerCopyFileName)),
            "<html>\r\n<h1>Welcome to eBay</h1>\r\n");
  EXPECT_EQ(m_launcher.started, std::vector<Program>{Program::Menu});
  EXPECT_TRUE(m_windows.MessageBoxes().empty());
}

// The middle case has a password but no user ID, and the last the reverse; together with the empty
// pair they fix the order of the checks. Since no page is scripted, the empty list of URLs shows
// that both checks come before the request.
TEST_F(PasswordDlgTest, empty_fields_are_reported_user_id_first_and_nothing_is_sent) {
  struct Case {
    const char* userId;
    const char* password;
    const char* status;
  };
  const Case cases[] = {
      {.userId = "", .password = "", .status = kEnterUserIdMessage},
      {.userId = "", .password = "secret", .status = kEnterUserIdMessage},
      {.userId = "ann", .password = "", .status = kEnterPasswordMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.userId) + " / " + c.password);
    RunProgram([&](HeadlessWindow& w) {
      Fill(w, c.userId, c.password);
      w.Click(kIdUpdatePassword);
      EXPECT_FALSE(w.Ended());
      EXPECT_EQ(w.Text(kIdStatusLine), c.status);
      w.PressEscape();
    });
  }
  EXPECT_TRUE(m_web.Urls().empty());
  EXPECT_TRUE(m_launcher.started.empty());
  EXPECT_FALSE(CredentialFile::Exists(m_scratch.Folder()));
}

TEST_F(PasswordDlgTest, accepted_pair_is_stored_and_the_launcher_takes_over) {
  struct Case {
    const char* name;
    std::string page;
  };
  // Acceptance does not depend on the welcome marker: a page with neither marker also passes, and
  // where both stand on one line the welcome marker wins.
  const Case cases[] = {
      {.name = "welcome page", .page = kWelcomePage},
      {.name = "page without either marker", .page = "<html>\n<p>Sign in</p>\n"},
      {.name = "both markers on one line", .page = "not valid / Welcome to eBay\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case expects exactly one start, so those of the case before are cleared. The URLs keep
    // adding up, which is why only the last is compared.
    m_launcher.started.clear();
    m_web.AddPage(c.page);
    int result = 0;
    RunProgram([&](HeadlessWindow& w) {
      Fill(w, "jo e", "a&b c");
      w.Click(kIdUpdatePassword);
      EXPECT_TRUE(w.Ended());
      result = w.Result();
    });
    EXPECT_EQ(result, ui::kModalQuit);  // a hand-over, not Cancel
    EXPECT_EQ(m_web.Urls().back(), CheckUrl("&userid=jo%20e&pass=a%26b%20c"));
    EXPECT_EQ(Stored().userId, "jo e");
    EXPECT_EQ(Stored().password, "a&b c");
    EXPECT_EQ(m_launcher.started, std::vector<Program>{Program::Menu});
  }
  EXPECT_TRUE(m_windows.MessageBoxes().empty());
}

TEST_F(PasswordDlgTest, rejected_pair_keeps_the_window_open_and_an_earlier_file_untouched) {
  CredentialFile::Write(m_scratch.Folder(), "earlier", "pair", m_settings.credentialKey);
  // The raw bytes are compared, so even a rewrite with the same pair would be noticed if it
  // changed the file.
  const std::string before = ScratchDir::ReadFile(m_scratch.File(CredentialFile::kFileName));
  m_web.AddPage(kNotValidPage);
  RunProgram([&](HeadlessWindow& w) {
    Fill(w, "ann", "wrong");
    w.Click(kIdUpdatePassword);
    EXPECT_FALSE(w.Ended());
    EXPECT_EQ(w.Text(kIdStatusLine), "INVALID USERID OR PASSWORD");
    // Both fields keep their text after a rejection, so the user can correct the pair without
    // typing it all again.
    EXPECT_EQ(w.Text(kIdUserId), "ann");
    EXPECT_EQ(w.Text(kIdPassword), "wrong");
    w.PressEscape();
  });
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(CredentialFile::kFileName)), before);
  EXPECT_TRUE(m_launcher.started.empty());
}

// The script serves two answers to each press: a failure at opening and then a rejection, and a
// failure after one line and then the welcome page. If the allowance were counted for the whole
// run, the failure in the second press would end the program.
TEST_F(PasswordDlgTest, each_press_allows_one_repeat_after_a_failure) {
  m_web.AddFailure(ScriptedAnswer::kAtOpen);
  m_web.AddPage(kNotValidPage);
  m_web.Add({.body = "<html>\n<p>one</p>\n", .failAfter = 1});
  m_web.AddPage(kWelcomePage);
  const DateTime start = m_clock.LocalNow();
  const auto exitStatus = RunProgram([&](HeadlessWindow& w) {
    Fill(w, "ann", "wrong");
    w.Click(kIdUpdatePassword);
    EXPECT_EQ(w.Text(kIdStatusLine), kInvalidPairMessage);
    w.ClearText(kIdPassword);
    w.Type(kIdPassword, "right");
    w.Click(kIdUpdatePassword);
    EXPECT_TRUE(w.Ended());
  });
  EXPECT_EQ(exitStatus, std::nullopt);
  EXPECT_EQ(m_web.Urls().size(), 4u);
  EXPECT_TRUE(m_web.ScriptUsedUp());
  // Two repeats took 10 simulated seconds in all, so the wait before a repeat runs on the manual
  // clock and the test itself need not wait.
  EXPECT_EQ((m_clock.LocalNow() - start).TotalSeconds(), 10);
  EXPECT_TRUE(m_windows.MessageBoxes().empty());
  EXPECT_EQ(Stored().password, "right");
  // The first line is what the failed attempt read before it broke off, and the other two are from
  // the repeat. Nothing of the first press is left, so the copy starts afresh with a press but not
  // with a repeat. The scripted page had LF alone; the copy ends its lines with CR LF.
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(site::kAnswerCopyFileName)),
            "<html>\r\n<html>\r\n<h1>Welcome to eBay</h1>\r\n");  // both attempts
}

// Without an error text the message falls back to a fixed sentence, so the box is never left with
// an empty reason.
TEST_F(PasswordDlgTest, second_failure_in_one_press_ends_the_program_with_status_1) {
  struct Case {
    const char* errorText;
    const char* message;
  };
  const Case cases[] = {
      {.errorText = "Timeout was reached", .message = "Ebay server error - Timeout was reached"},
      {.errorText = "", .message = "there was an internet get exception."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    m_web.AddFailure(ScriptedAnswer::kAtOpen, c.errorText);
    // The first attempt fails at opening and this one before any line is read; both kinds count
    // towards the same limit.
    m_web.AddFailure(0, c.errorText);
    const auto exitStatus = RunProgram([&](HeadlessWindow& w) {
      Fill(w, "ann", "secret");
      w.Click(kIdUpdatePassword);
      // Not reached when the program behaves: the exit throws out of Click, through the driver and
      // Run, to the catch in RunProgram.
      ADD_FAILURE() << "the press returned after the second failure";
    });
    EXPECT_EQ(exitStatus, 1);
    ASSERT_FALSE(m_windows.MessageBoxes().empty());
    // Boxes from the earlier case are still in the list, so the last one is this case's.
    const ui::ShownMessageBox& box = m_windows.MessageBoxes().back();
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.type, ui::kMbOk | ui::kMbIconExclamation);
    EXPECT_EQ(box.title, "KESTRIM PW");
  }
  EXPECT_FALSE(CredentialFile::Exists(m_scratch.Folder()));
  EXPECT_TRUE(m_launcher.started.empty());
}

// A directory with the credential file's name makes the write fail. The pair was accepted by then,
// yet the window stays open and the launcher is not started, because the hand-over depends on the
// pair being stored.
TEST_F(PasswordDlgTest, unwritable_credential_file_is_shown_with_its_full_path) {
  // As root, modes alone would not stop the write.
  fs::create_directory(m_scratch.File(CredentialFile::kFileName));
  m_web.AddPage(kWelcomePage);
  RunProgram([&](HeadlessWindow& w) {
    Fill(w, "ann", "secret");
    w.Click(kIdUpdatePassword);
    EXPECT_FALSE(w.Ended());
    w.PressEscape();
  });
  ASSERT_EQ(m_windows.MessageBoxes().size(), 1u);
  const ui::ShownMessageBox& box = m_windows.MessageBoxes()[0];
  EXPECT_NE(box.text.find(m_scratch.File("wor.txt").string()), std::string::npos) << box.text;
  EXPECT_EQ(box.type, ui::kMbOk | ui::kMbIconExclamation);
  EXPECT_TRUE(m_launcher.started.empty());
}

// Enter in a field gives the OK result although nothing is checked or stored, so OK must not be
// read as a pair accepted. A hand-over to the launcher has its own result, kModalQuit.
TEST_F(PasswordDlgTest, enter_in_a_field_and_escape_close_without_checking_or_storing) {
  struct Case {
    const char* name;
    int focus;
    bool escape;
    int result;
  };
  const Case cases[] = {
      {.name = "Enter in user ID", .focus = kIdUserId, .escape = false, .result = ui::kIdOk},
      {.name = "Enter in password", .focus = kIdPassword, .escape = false, .result = ui::kIdOk},
      {.name = "Escape in a field", .focus = kIdPassword, .escape = true, .result = ui::kIdCancel},
      {.name = "Escape on a button",
       .focus = kIdUpdatePassword,
       .escape = true,
       .result = ui::kIdCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int result = 0;
    RunProgram([&](HeadlessWindow& w) {
      Fill(w, "ann", "secret");
      w.Focus(c.focus);
      c.escape ? w.PressEscape() : w.PressEnter();
      result = w.Result();
    });
    EXPECT_EQ(result, c.result);
  }
  EXPECT_TRUE(m_web.Urls().empty());
  EXPECT_FALSE(CredentialFile::Exists(m_scratch.Folder()));
  EXPECT_FALSE(fs::exists(m_scratch.File(site::kAnswerCopyFileName)));
  EXPECT_TRUE(m_launcher.started.empty());
}

TEST_F(PasswordDlgTest, enter_on_a_focused_button_presses_it) {
  m_web.AddPage(kWelcomePage);
  RunProgram([](HeadlessWindow& w) {
    Fill(w, "ann", "secret");
    w.Focus(kIdUpdatePassword);
    w.PressEnter();
  });
  EXPECT_EQ(Stored().userId, "ann");
  RunProgram([](HeadlessWindow& w) {
    w.Focus(kIdMenu);
    w.PressEnter();
  });
  // The first start follows the accepted pair and the second comes from the menu button, as the
  // list runs on over both runs. The single request belongs to the first.
  EXPECT_EQ(m_launcher.started, (std::vector<Program>{Program::Menu, Program::Menu}));
  EXPECT_EQ(m_web.Urls().size(), 1u);
}

// The result is the same as after an accepted pair, since both hand over to the launcher; what
// differs is that the typed text is dropped.
TEST_F(PasswordDlgTest, menu_starts_the_launcher_and_stores_nothing) {
  int result = 0;
  RunProgram([&](HeadlessWindow& w) {
    Fill(w, "unsaved", "text");
    w.Click(kIdMenu);
    result = w.Result();
  });
  EXPECT_EQ(result, ui::kModalQuit);
  EXPECT_EQ(m_launcher.started, std::vector<Program>{Program::Menu});
  EXPECT_TRUE(m_web.Urls().empty());
  EXPECT_FALSE(CredentialFile::Exists(m_scratch.Folder()));
}

// The limit counts bytes, not characters: 13 accented letters of two bytes each make 26, one more
// than the 25 allowed.
TEST_F(PasswordDlgTest, text_longer_than_a_record_holds_is_refused_before_sending) {
  const std::string thirteenAccents = [] {
    std::string text;
    for (int i = 0; i < 13; ++i) text += "\xC3\xA9";  // 13 characters, 26 bytes
    return text;
  }();
  RunProgram([&](HeadlessWindow& w) {
    w.Type(kIdUserId, "ann");
    w.SetText(kIdPassword, thirteenAccents);  // as a toolkit that counts characters takes it
    w.Click(kIdUpdatePassword);
    EXPECT_EQ(w.Text(kIdStatusLine), kTooLongMessage);
    w.PressEscape();
  });
  EXPECT_TRUE(m_web.Urls().empty());
  EXPECT_FALSE(CredentialFile::Exists(m_scratch.Folder()));
}

TEST_F(PasswordDlgTest, plain_password_is_written_to_no_file) {
  const std::string password = "Pw-7f3a9c-unique";
  // The first attempt breaks off after one line so that the files written on the failure and
  // repeat path are searched as well.
  m_web.Add({.body = "<html>\n<p>one</p>\n", .failAfter = 1});
  m_web.AddPage(kWelcomePage);
  RunProgram([&](HeadlessWindow& w) {
    Fill(w, "ann", password);
    w.Click(kIdUpdatePassword);
  });
  // The pair must have been stored first; otherwise a run that wrote nothing would pass the search
  // below. The password consists of letters, digits and hyphens, which percent-encoding leaves
  // alone, so a request URL written to a file would be found too.
  ASSERT_EQ(Stored().password, password);
  for (const auto& entry : fs::recursive_directory_iterator(m_scratch.Path())) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(ScratchDir::ReadFile(entry.path()).find(password), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace kestrim::credentials
