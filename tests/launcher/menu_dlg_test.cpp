// The launcher's window driven headlessly: its look, the tests behind each button and the
// hand-over to the started program.

#include "launcher/menu_dlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "common/bid_list_file.h"
#include "common/credential_file.h"
#include "launcher/menu_templates.h"
#include "launcher_test_support.h"

namespace kestrim::launcher {
namespace {

namespace fs = std::filesystem;
using kestrim::testing::ScratchDir;
using ui::HeadlessBackend;
using ui::HeadlessWindow;

// Runs the launcher in a scratch folder and checks its window, the status texts, the message boxes
// and which program it starts. A test puts files in the folder, queues the version page in m_web
// and calls RunLauncher, whose driver works the open window; results come back through
// m_launcher.started, the returned LauncherRun and locals the driver fills by reference. The page
// has to be queued before the run, since the version check asks for it at start-up and the web
// client treats an unexpected request as a test error. This text holds 2.3.0, so the check passes
// without a box.
constexpr const char* kCurrentVersionFile = "KESTRIM\n2.3.0\n";

// An empty subclass that gives these tests their own suite name; GoogleTest builds a new one, with
// its scratch folder and fakes, for each test but not for each case of a table.
class MenuDlgTest : public LauncherTest {};

TEST_F(MenuDlgTest, window_opens_centred_with_banner_formats_and_the_about_item) {
  const ui::DialogTemplate t = MenuTemplate();
  EXPECT_EQ(t.id, 102);
  EXPECT_EQ(t.width, 320);
  EXPECT_EQ(t.height, 200);
  EXPECT_TRUE(t.centered);
  EXPECT_EQ(t.caption, " ");
  // Collected in template order, so moving a control in the template changes the result and fails
  // the comparison below.
  std::vector<int> tabOrder;
  for (const auto& control : t.controls) {
    if ((control.style & ui::kTabStop) != 0) tabOrder.push_back(control.id);
    if (control.kind == ui::ControlKind::PushButton) {
      EXPECT_NE(control.style & ui::kDefaultButton, 0u) << control.id;
    }
  }
  EXPECT_EQ(tabOrder, (std::vector<int>{kIdBidder, kIdBidEntry, kIdPassword, kIdStatusLine}));

  m_web.AddPage(kCurrentVersionFile);
  const LauncherRun run = RunLauncher([](HeadlessWindow& w, HeadlessBackend& windows) {
    EXPECT_EQ(w.Text(kIdTitleBanner), "KESTRIM MENU");
    EXPECT_EQ(w.Text(kIdStatusLine), "");
    EXPECT_EQ(w.FocusedControl(), kIdBidder);
    EXPECT_EQ(w.IconId(), 134);
    using MenuItem = std::pair<std::string, unsigned>;
    EXPECT_EQ(w.SystemMenu(), (std::vector<MenuItem>{{"&About KESTRIM MENU...", 16u}}));
    const auto banner = w.Format(kIdTitleBanner);
    // ASSERT_TRUE leaves only this lambda when it fails; it has to come before the optional is
    // dereferenced.
    ASSERT_TRUE(banner.has_value());
    // A twip is a twentieth of a point, so 400 is 20 points; the status line's 220 is 11.
    EXPECT_EQ(banner->heightTwips, 400);
    EXPECT_FALSE(banner->bold);
    EXPECT_FALSE(banner->hasColour);
    const auto status = w.Format(kIdStatusLine);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->heightTwips, 220);
    EXPECT_TRUE(status->bold);
    EXPECT_EQ(status->colour, ui::kStatusRed);
    EXPECT_EQ(w.Background(kIdTitleBanner), ui::kDialogGrey);
    EXPECT_EQ(w.Background(kIdStatusLine), ui::kDialogGrey);
    EXPECT_EQ(windows.DialogColours(), std::make_pair(ui::kDialogGrey, ui::kBlack));
    w.PressEscape();
  });
  EXPECT_TRUE(run.windowShown);
  // One start makes exactly one request, to the address in the settings.
  EXPECT_EQ(m_web.Urls(), std::vector<std::string>{kTestVersionFileUrl});
}

// Each case puts its files in place, clicks one button and expects either a status text in a
// window still open or an ended window and one started program. BIDDER needs both files, BID ENTRY
// the credential file alone and PASSWORD neither.
TEST_F(MenuDlgTest, each_button_tests_its_files_in_order_and_hands_over_when_they_exist) {
  struct Case {
    const char* name;
    bool credentialFile;  // created empty: the test asks only whether it exists
    bool bidListFile;
    int button;
    const char* status;
    // Left empty when the click must be refused; this also decides whether the window has to end.
    std::optional<Program> started;
  };
  const Case cases[] = {
      {.name = "BIDDER without any file names the password first",
       .credentialFile = false,
       .bidListFile = false,
       .button = kIdBidder,
       .status = "PLEASE PROVIDE PASSWORD    "},
      {.name = "BIDDER with a bid list but no credentials",
       .credentialFile = false,
       .bidListFile = true,
       .button = kIdBidder,
       .status = "PLEASE PROVIDE PASSWORD    "},
      {.name = "BIDDER with credentials but no bid list",
       .credentialFile = true,
       .bidListFile = false,
       .button = kIdBidder,
       .status = "PLEASE PROVIDE BID ENTRY INFORMATION    "},
      {.name = "BIDDER with both files, the credential file empty",
       .credentialFile = true,
       .bidListFile = true,
       .button = kIdBidder,
       .status = "",
       .started = Program::Bidder},
      {.name = "BID ENTRY without credentials",
       .credentialFile = false,
       .bidListFile = true,
       .button = kIdBidEntry,
       .status = "PLEASE PROVIDE PASSWORD    "},
      {.name = "BID ENTRY with an empty credential file and no bid list",
       .credentialFile = true,
       .bidListFile = false,
       .button = kIdBidEntry,
       .status = "",
       .started = Program::BidEntry},
      {.name = "PASSWORD needs no file",
       .credentialFile = false,
       .bidListFile = false,
       .button = kIdPassword,
       .status = "",
       .started = Program::Password},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder lasts for the whole test, so what the former case wrote has to go; removing a
    // file that is not there is no error.
    fs::remove(m_scratch.File(CredentialFile::kFileName));
    fs::remove(m_scratch.File(kClassicBidList.fileName));
    if (c.credentialFile) ScratchDir::WriteFile(m_scratch.File(CredentialFile::kFileName), "");
    if (c.bidListFile) ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName), "");
    // m_launcher also outlives the case; without this a start from an earlier one would be counted
    // again.
    m_launcher.started.clear();
    m_web.AddPage(kCurrentVersionFile);
    RunLauncher([&](HeadlessWindow& w, HeadlessBackend&) {
      w.Click(c.button);
      EXPECT_EQ(w.Ended(), c.started.has_value());
      if (w.Ended()) {
        EXPECT_EQ(w.Result(), ui::kModalQuit);  // a hand-over, not Cancel
      } else {
        EXPECT_EQ(w.Text(kIdStatusLine), c.status);
        w.PressEscape();
      }
    });
    if (c.started) {
      EXPECT_EQ(m_launcher.started, std::vector<Program>{*c.started});
    } else {
      EXPECT_TRUE(m_launcher.started.empty());
    }
  }
}

// In a REST folder the account file stands in for wor.txt and bid-rest.txt for bid.txt, and the
// window says which way bids go.
TEST_F(MenuDlgTest, rest_folder_tests_the_account_file_and_its_own_bid_list) {
  m_scratch.SetProtocol(SiteProtocolKind::Rest);  // as the program opens a folder with its account
  const std::string account =
      R"({"client_id":"demo-client","ru_name":"demo-runame","environment":"sandbox",)"
      R"("secrets":"file","refresh_token_expires":"2028-01-15T19:00:00Z"})";
  struct Case {
    const char* name;
    std::string accountFile;
    const char* bidList;  // the one file present besides the account, if any
    int button;
    const char* status;
    std::optional<Program> started;
  };
  const char* const damaged = "EBAY ACCOUNT FILE DAMAGED - PLEASE CONNECT AGAIN    ";
  // The second case shows that the two bid lists are not interchangeable: bid.txt is there, yet
  // BIDDER asks for bid entry information.
  const Case cases[] = {
      {.name = "BIDDER with the account and bid-rest.txt, no wor.txt",
       .accountFile = account,
       .bidList = "bid-rest.txt",
       .button = kIdBidder,
       .status = "",
       .started = Program::Bidder},
      {.name = "BIDDER with the account and only a classic bid list",
       .accountFile = account,
       .bidList = "bid.txt",
       .button = kIdBidder,
       .status = "PLEASE PROVIDE BID ENTRY INFORMATION    "},
      {.name = "BID ENTRY with the account, no wor.txt",
       .accountFile = account,
       .bidList = nullptr,
       .button = kIdBidEntry,
       .status = "",
       .started = Program::BidEntry},
      {.name = "BIDDER with a damaged account",
       .accountFile = "{",
       .bidList = "bid-rest.txt",
       .button = kIdBidder,
       .status = damaged},
      {.name = "BID ENTRY with a damaged account",
       .accountFile = "not json",
       .bidList = nullptr,
       .button = kIdBidEntry,
       .status = damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears both bid lists, as the former case may have left one; the account file needs no
    // removal because each case writes it anew.
    for (const char* name : {"bid.txt", "bid-rest.txt", CredentialFile::kFileName})
      fs::remove(m_scratch.File(name));
    ScratchDir::WriteFile(m_scratch.File("ebay-account.json"), c.accountFile);
    // Sets the mode exactly, whatever the umask gave the new file, so that the outcome depends on
    // its content alone.
    fs::permissions(m_scratch.File("ebay-account.json"), fs::perms(0600));
    if (c.bidList != nullptr) ScratchDir::WriteFile(m_scratch.File(c.bidList), "");
    m_launcher.started.clear();
    m_web.AddPage(kCurrentVersionFile);
    RunLauncher([&](HeadlessWindow& w, HeadlessBackend&) {
      EXPECT_EQ(w.Text(kIdProtocolLine), "BIDS GO THROUGH THE EBAY REST API");
      w.Click(c.button);
      EXPECT_EQ(w.Ended(), c.started.has_value());
      if (!w.Ended()) {
        EXPECT_EQ(w.Text(kIdStatusLine), c.status);
        w.PressEscape();
      }
    });
    if (c.started) {
      EXPECT_EQ(m_launcher.started, std::vector<Program>{*c.started});
    } else {
      EXPECT_TRUE(m_launcher.started.empty());
    }
    // No case writes wor.txt, so this shows that the run did not create one either.
    EXPECT_FALSE(fs::exists(m_scratch.File(CredentialFile::kFileName)));
  }
  EXPECT_EQ(MenuTemplate().Find(kIdProtocolLine), nullptr) << "a classic window has no such line";
}

// The account file taken away after the folder was opened as a REST one: no wor.txt is asked
// for, the account is to be connected again.
TEST_F(MenuDlgTest, rest_folder_whose_account_file_is_gone_asks_to_connect_again) {
  m_scratch.SetProtocol(SiteProtocolKind::Rest);
  // wor.txt and the bid list are both there, so the missing account is the only reason left to
  // refuse, and a password file does not stand in for it.
  ScratchDir::WriteFile(m_scratch.File(CredentialFile::kFileName), "");
  ScratchDir::WriteFile(m_scratch.File("bid-rest.txt"), "");
  for (const int button : {kIdBidder, kIdBidEntry}) {
    m_web.AddPage(kCurrentVersionFile);
    const LauncherRun run = RunLauncher([&](HeadlessWindow& w, HeadlessBackend&) {
      w.Click(button);
      EXPECT_FALSE(w.Ended());
      EXPECT_EQ(w.Text(kIdStatusLine), "PLEASE CONNECT YOUR EBAY ACCOUNT AGAIN    ");
      w.PressEscape();
    });
    EXPECT_TRUE(run.boxes.empty());
  }
  // started is not cleared between the two runs, so this one check covers both.
  EXPECT_TRUE(m_launcher.started.empty());
}

// A password file that is there but cannot be used is reported as a missing one is; one that
// others could read is made the user's only, and the user is told before the program starts.
TEST_F(MenuDlgTest, damaged_unreadable_or_open_password_file_is_told_before_any_start) {
  std::string noise(60, '\0');
  unsigned state = 777;  // fixed seed: sixty bytes that are not two records
  for (char& b : noise) {
    // A linear congruential step whose unsigned arithmetic wraps, which gives the same bytes on
    // each run. The next line keeps bits 16 to 23, as the low bits of such a generator repeat
    // soon: with 32-bit unsigned the first state is 2732865806, shifted 41700, and its low byte
    // 228.
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 16);
  }
  enum class File { Damaged, Folder, Fifo, OpenToOthers };
  struct Case {
    const char* name;
    File file;
    int button;
    const char* status;
    // Null when no box may appear; the check after the run turns that into an empty list.
    const char* box;
    std::optional<Program> started;
  };
  const Case cases[] = {
      {.name = "BIDDER, damaged",
       .file = File::Damaged,
       .button = kIdBidder,
       .status = "PASSWORD FILE DAMAGED - PLEASE PROVIDE PASSWORD    "},
      {.name = "BID ENTRY, damaged",
       .file = File::Damaged,
       .button = kIdBidEntry,
       .status = "PASSWORD FILE DAMAGED - PLEASE PROVIDE PASSWORD    "},
      {.name = "BIDDER, a folder",
       .file = File::Folder,
       .button = kIdBidder,
       .status = "wor.txt IS NOT A REGULAR FILE    "},
      {.name = "BID ENTRY, a FIFO",
       .file = File::Fifo,
       .button = kIdBidEntry,
       .status = "wor.txt IS NOT A REGULAR FILE    "},
      {.name = "BIDDER, readable by others",
       .file = File::OpenToOthers,
       .button = kIdBidder,
       .box = "PASSWORD FILE WAS READABLE BY OTHERS - NOW PRIVATE",
       .started = Program::Bidder},
      {.name = "BID ENTRY, readable by others",
       .file = File::OpenToOthers,
       .button = kIdBidEntry,
       .box = "PASSWORD FILE WAS READABLE BY OTHERS - NOW PRIVATE",
       .started = Program::BidEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all, since the former case may have left a folder or a FIFO under this name.
    fs::remove_all(m_scratch.File(CredentialFile::kFileName));
    // Present in every case, so that BIDDER's outcome hangs on the password file alone.
    ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName), "");
    switch (c.file) {
      case File::Damaged:
        ScratchDir::WriteFile(m_scratch.File(CredentialFile::kFileName), noise);
        // Private already, so the only thing wrong is the content and no box about readability is
        // due.
        fs::permissions(m_scratch.File(CredentialFile::kFileName), fs::perms(0600));
        break;
      case File::Folder:
        fs::create_directory(m_scratch.File(CredentialFile::kFileName));
        break;
      case File::Fifo:  // would block the menu in open() until someone wrote to it
        ASSERT_EQ(::mkfifo(m_scratch.File(CredentialFile::kFileName).c_str(), 0600), 0);
        break;
      case File::OpenToOthers:
        // A real record under the settings' key, so that only the mode set on the next line is
        // amiss.
        CredentialFile::Write(m_scratch.Folder(), "ann", "pw", m_settings.credentialKey);
        fs::permissions(m_scratch.File(CredentialFile::kFileName), fs::perms(0644));
        break;
    }
    m_launcher.started.clear();
    m_web.AddPage(kCurrentVersionFile);
    const LauncherRun run = RunLauncher([&](HeadlessWindow& w, HeadlessBackend&) {
      w.Click(c.button);
      EXPECT_EQ(w.Ended(), c.started.has_value());
      if (!w.Ended()) {
        EXPECT_EQ(w.Text(kIdStatusLine), c.status);
        w.PressEscape();
      }
    });
    std::vector<std::string> boxes;
    for (const ui::ShownMessageBox& box : run.boxes) boxes.push_back(box.text);
    // Compares the whole list, so a second box or one in a refused case fails too.
    EXPECT_EQ(boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    if (c.started) {
      EXPECT_EQ(m_launcher.started, std::vector<Program>{*c.started});
      EXPECT_EQ(fs::status(m_scratch.File(CredentialFile::kFileName)).permissions(),
                fs::perms(0600));
    } else {
      EXPECT_TRUE(m_launcher.started.empty());
    }
  }
}

// The folder holds no credential file, so BID ENTRY is refused; the same window then takes
// PASSWORD, which needs none. One page is enough, as the version check runs once a start and not
// once a click.
TEST_F(MenuDlgTest, a_failed_test_leaves_the_launcher_open_for_another_button) {
  m_web.AddPage(kCurrentVersionFile);
  RunLauncher([](HeadlessWindow& w, HeadlessBackend&) {
    w.Click(kIdBidEntry);
    EXPECT_EQ(w.Text(kIdStatusLine), kProvidePasswordMessage);
    w.Focus(kIdPassword);
    w.PressEnter();  // Enter presses the focused button
    EXPECT_TRUE(w.Ended());
  });
  EXPECT_EQ(m_launcher.started, std::vector<Program>{Program::Password});
}

TEST_F(MenuDlgTest, escape_closes_the_launcher_without_starting_anything) {
  // With both files there either button could start its program, so an empty started list is due
  // to Escape alone.
  ScratchDir::WriteFile(m_scratch.File(CredentialFile::kFileName), "");
  ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName), "");
  m_web.AddPage(kCurrentVersionFile);
  int result = 0;
  RunLauncher([&](HeadlessWindow& w, HeadlessBackend&) {
    w.PressEscape();
    result = w.Result();
  });
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_TRUE(m_launcher.started.empty());
}

TEST_F(MenuDlgTest, about_box_opens_from_the_system_menu_only) {
  m_web.AddPage(kCurrentVersionFile);
  // Counts the boxes that really opened, as the checks in the lambda below would be missed without
  // notice if it never ran.
  int aboutBoxes = 0;
  RunLauncher([&](HeadlessWindow& w, HeadlessBackend& windows) {
    const auto about = [&](HeadlessWindow& box) {
      ++aboutBoxes;
      EXPECT_EQ(box.Dialog().Template().caption, "About KESTRIM MENU");
      bool versionShown = false;
      for (const auto& control : box.Dialog().Template().controls) {
        versionShown = versionShown || control.text == "KESTRIM VER 2.1";
      }
      EXPECT_TRUE(versionShown);
      box.Click(ui::kIdOk);
      EXPECT_EQ(box.Result(), ui::kIdOk);
    };
    // Two drivers for the two boxes expected; they are queued first because a modal box has to be
    // driven while it is open.
    windows.OnNextModal(about);
    windows.OnNextModal(about);
    w.SysCommand(16);
    // 16 | 0x3 is 19; with the low four bits masked off it is 16 again, the About item's id.
    w.SysCommand(16 | 0x3);  // the low four bits do not count
    w.SysCommand(0xF060);    // another system command opens nothing
    EXPECT_FALSE(w.Ended());
    w.PressEscape();
  });
  EXPECT_EQ(aboutBoxes, 2);
}

}  // namespace
}  // namespace kestrim::launcher
