// The connect window as a real wx window against the practice site's REST endpoints on
// loopback, the user's browser played by the test: from the keyset typed with real keys to
// "EBAY ACCOUNT CONNECTED", and the failures a pasted address can bring, on the status line.

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/site_protocol.h"
#include "common/web_client_factory.h"
#include "connect/connect_dlg.h"
#include "connect/connect_template.h"
#include "gui_script.h"
#include "gui_windows_checks.h"
#include "practice_site.h"
#include "recording_launcher.h"
#include "rest/rest_account.h"
#include "scratch_dir.h"
#include "site_client.h"
#include "throwing_exit.h"

namespace kestrim::testing {
namespace {

using namespace std::chrono;
using namespace connect;

// The tests take the connect dialog through the whole consent exchange with a practice site that
// runs inside the test. The fixture starts the site, turns its environment into settings and
// builds a web client from them, so the dialog's requests go there. The steps type the keyset,
// open the consent page, answer it in the browser's place, paste the address the browser landed on
// and press Finish. Afterwards the tests read the scratch folder itself to see what was stored.
// The site and the dialog share m_clock, which starts at kStart.
const system_clock::time_point kStart = sys_days{2026y / July / 1} + 19h;

class GuiWindowsConnect : public InScratchDir {
 protected:
  void SetUp() override {
    GuiBackend().SetDialogColours(ui::kDialogGrey, ui::kBlack);
    ParkPointer();
    // The site works in the same scratch folder as the dialog, which the base class provides as
    // m_scratch.
    m_site = std::make_unique<sandbox::PracticeSite>(
        sandbox::Scenario::Demo(), m_clock,
        sandbox::PracticeSiteOptions{.workFolder = m_scratch.Path()});
    m_site->Start();
    // The order matters from here on: the settings are read from this map and the web client is
    // made from the settings. The map is kept because AgreeInBrowser needs it too.
    m_environment = m_site->Environment();
    m_settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(m_environment));
    m_web = MakeWebClient(Program::Connect, m_settings);
  }

  // Call this only after SetUp, because it dereferences m_web, which is null until then. The
  // context starts in production, so choosing the sandbox in a test is a real change.
  ConnectProgramContext Context() {
    return {.services = {.windows = GuiBackend(),
                         .launcher = m_launcher,
                         .web = *m_web,
                         .exit = m_exit,
                         .settings = m_settings,
                         .folder = m_scratch.Folder(),
                         .pc = m_clock},
            .environment = rest::RestEnvironment::Production,
            .keyringAnswers = [] { return false; }};  // the secrets go to the file
  }

  // Types the demo keyset with real keys and chooses the sandbox.
  static void TypeKeyset(GuiDriver& gui) {
    // A failed ASSERT in a helper leaves only the helper, not the step that called it, so the step
    // goes on and the failure is still recorded.
    ASSERT_TRUE(gui.Type(kIdClientId, "demo-client"));
    ASSERT_TRUE(gui.Type(kIdClientSecret, "demo-secret"));
    ASSERT_TRUE(gui.Type(kIdRuName, "demo-runame"));
    Press(gui, kIdSandbox);
    // The environment line reads PRODUCTION at first. Waiting for it to change makes sure the
    // press has been handled before the caller goes on.
    ASSERT_TRUE(gui.WaitFor([&] { return gui.Text(kIdEnvironment) == "SANDBOX"; }));
  }

  // Enter on a focused push button presses it.
  static void Press(GuiDriver& gui, int button) {
    // Keys go to the control that has the focus, so the focus must be on the button before Enter
    // is sent.
    ASSERT_TRUE(gui.Focus(button));
    ASSERT_TRUE(gui.Key("Return"));
  }

  // The result is returned and not asserted, so that callers can add the text really shown to
  // their failure message.
  static bool StatusIs(GuiDriver& gui, const std::string& text) {
    return gui.WaitFor([&] { return gui.Text(kIdStatusLine) == text; });
  }

  // The user's browser on the consent page the window shows.
  std::string AgreeInBrowser(GuiDriver& gui) {
    // The address is taken from the window, not from the launcher, so the consent only works if
    // the window shows a usable address. The result is where the browser is sent after agreeing.
    return sandbox::AnswerConsentPage(m_environment, gui.Text(kIdConsentAddress)).location;
  }

  ManualPcClock m_clock{kStart};
  std::unique_ptr<sandbox::PracticeSite> m_site;
  std::map<std::string, std::string> m_environment;
  Settings m_settings;
  std::unique_ptr<WebClient> m_web;
  RecordingLauncher m_launcher;
  ThrowingExit m_exit;
};

TEST_F(GuiWindowsConnect, keyset_typed_to_account_connected_and_the_folder_bidding_through_rest) {
  const ConnectProgramContext context = Context();
  CConnectDlg dialog(context);
  const int result = RunScripted(
      dialog,
      {
          [](GuiDriver& gui) {
            // A folder without an account starts on the classic protocol. The third step expects
            // this same line to name REST.
            EXPECT_EQ(gui.Text(kIdProtocol), ProtocolDescription(SiteProtocolKind::Classic));
            EXPECT_EQ(gui.Text(kIdEnvironment), "PRODUCTION");
            EXPECT_TRUE(gui.Control(kIdClientSecret).HasFlag(wxTE_PASSWORD));
            EXPECT_FALSE(gui.Control(kIdClientId).HasFlag(wxTE_PASSWORD));
            TypeKeyset(gui);
            Press(gui, kIdOpenConsentPage);
          },
          [this](GuiDriver& gui) {
            ASSERT_TRUE(StatusIs(gui, kAgreeThenPasteMessage)) << gui.Text(kIdStatusLine);
            // The address shown is the one the browser was asked to open.
            ASSERT_EQ(m_launcher.opened.size(), 1u);
            // ASSERT_EQ on the size comes first because opened[0] would be out of range if no
            // browser had been asked for.
            EXPECT_EQ(gui.Text(kIdConsentAddress), m_launcher.opened[0]);
            const std::string landed = AgreeInBrowser(gui);
            ASSERT_FALSE(landed.empty());
            ASSERT_TRUE(gui.Type(kIdPastedAddress, landed));
            // The keys arrive one by one, so Finish must wait until the whole address is in the
            // field; otherwise a shortened one would be submitted.
            ASSERT_TRUE(gui.WaitFor([&] { return gui.Text(kIdPastedAddress) == landed; }));
            Press(gui, kIdFinish);
          },
          [](GuiDriver& gui) {
            // The message ends with the place where the secrets went. It is the file here because
            // keyringAnswers returns false in Context.
            const std::string connected =
                "EBAY ACCOUNT CONNECTED - " + SecretStoreDescription(rest::SecretStoreKind::File);
            ASSERT_TRUE(StatusIs(gui, connected)) << gui.Text(kIdStatusLine);
            EXPECT_EQ(gui.Text(kIdProtocol), ProtocolDescription(SiteProtocolKind::Rest));
            ExpectTemplateLayout(gui, ConnectTemplate());
            ExpectLabelsFit(gui, ConnectTemplate());
            ASSERT_TRUE(gui.Focus(kIdFinish));  // no caret in a field
            const wxImage shot = gui.Screenshot("connect_window_connected");
            ASSERT_TRUE(shot.IsOk());
            ExpectGreyBackground(shot);
            ExpectBanner(gui, shot, kIdTitleBanner, kBannerText);
            // The longest words the line shows, whole, in bold red.
            ExpectBoldRedStatus(gui, shot, kIdStatusLine, connected);
            ExpectTextShownWhole(gui, shot, kIdProtocol);
            gui.Key("Escape");
          },
      });
  EXPECT_EQ(result, ui::kIdCancel);
  // The account is read back from disk after the dialog has ended, so these checks do not depend
  // on what the window claimed.
  const auto account = rest::ReadRestAccount(m_scratch.Path());
  ASSERT_TRUE(account);
  EXPECT_EQ(account->clientId, "demo-client");
  EXPECT_EQ(account->ruName, "demo-runame");
  // The context began with production, so this shows that the choice made in the window is what
  // was saved.
  EXPECT_EQ(account->environment, rest::RestEnvironment::Sandbox);
  EXPECT_EQ(account->secrets, rest::SecretStoreKind::File);
  // The account file holds no secret; the secret file does, for this user only.
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.Path() / kRestAccountFileName).find("demo-secret"),
            std::string::npos);
  // The permissions are compared for equality, not masked: one extra bit for the group or for
  // others fails the test.
  EXPECT_EQ(std::filesystem::status(m_scratch.Path() / rest::kSecretFileName).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(GuiWindowsConnect, pasted_address_failures_are_told_on_the_status_line_and_store_nothing) {
  struct Case {
    const char* name;
    // The address pasted, made from the one the browser landed on ("" before any consent page).
    std::string (*pasted)(const std::string& landed);
    std::string status;
  };
  // Both addresses are made from the real one, so just one thing is wrong in each. The first drops
  // the code and all that follows it: "?state=5a&code=x" becomes "?state=5a".
  const std::vector<Case> cases = {
      {.name = "an address without a code",
       .pasted = [](const std::string& landed) { return landed.substr(0, landed.find("&code=")); },
       .status = rest::ConnectFailureText(rest::ConnectFailure::NoCode)},
      {.name = "an address of another attempt",
       .pasted =
           [](const std::string& landed) {
             std::string other = landed;
             // "state=" has six characters, so this is the first character of its value. A '0'
             // becomes '1' and anything else becomes '0', so the value always differs while its
             // length stays the same. The address must contain "state=".
             char& first = other[other.find("state=") + 6];
             first = first == '0' ? '1' : '0';
             return other;
           },
       .status = rest::ConnectFailureText(rest::ConnectFailure::StateMismatch)},
  };
  const ConnectProgramContext context = Context();
  CConnectDlg dialog(context);
  std::vector<GuiStep> steps = {
      [](GuiDriver& gui) {
        TypeKeyset(gui);
        // Finish before a consent page was opened: nothing to finish yet.
        ASSERT_TRUE(gui.Type(kIdPastedAddress, "https://www.sandbox.test/connected?code=x"));
        // The pasted address does carry a code, so the refusal can only come from the missing
        // consent page.
        Press(gui, kIdFinish);
        ASSERT_TRUE(StatusIs(gui, kOpenConsentPageFirstMessage)) << gui.Text(kIdStatusLine);
        Press(gui, kIdOpenConsentPage);
        ASSERT_TRUE(StatusIs(gui, kAgreeThenPasteMessage)) << gui.Text(kIdStatusLine);
      },
  };
  // The string is empty while the script is built and is filled when its step runs. The steps
  // share it through the pointer, so the later ones see the filled value.
  auto landed = std::make_shared<std::string>();
  steps.push_back([this, landed](GuiDriver& gui) { *landed = AgreeInBrowser(gui); });
  for (const Case& c : cases) {
    steps.push_back([c, landed](GuiDriver& gui) {
      ASSERT_TRUE(gui.Focus(kIdPastedAddress));
      // The field still holds what an earlier step typed, so it is emptied with keys before the
      // next address goes in.
      ASSERT_TRUE(gui.Key("ctrl+a BackSpace"));
      // The address must be made here, inside the step, because landed has no value before the
      // browser step has run.
      const std::string pasted = c.pasted(*landed);
      ASSERT_TRUE(gui.Type(kIdPastedAddress, pasted)) << c.name;
      ASSERT_TRUE(gui.WaitFor([&] { return gui.Text(kIdPastedAddress) == pasted; })) << c.name;
      Press(gui, kIdFinish);
      // EXPECT lets the next case run after a failure. Both cases use the same dialog and consent
      // attempt, so a refusal must leave the window ready for another try.
      EXPECT_TRUE(StatusIs(gui, c.status)) << c.name << ": " << gui.Text(kIdStatusLine);
      EXPECT_EQ(gui.Text(kIdProtocol), ProtocolDescription(SiteProtocolKind::Classic)) << c.name;
    });
  }
  steps.push_back([](GuiDriver& gui) { gui.Key("Escape"); });
  EXPECT_EQ(RunScripted(dialog, steps), ui::kIdCancel);
  EXPECT_EQ(ProtocolOfFolder(m_scratch.Path()), SiteProtocolKind::Classic);
  // A secret was typed in the first step, so this shows that it is not written before the
  // connection succeeds.
  EXPECT_FALSE(std::filesystem::exists(m_scratch.Path() / rest::kSecretFileName));
}

}  // namespace
}  // namespace kestrim::testing
