// The bid-entry program in a REST data folder, against the practice site's REST API on
// 127.0.0.1: its window says which way bids go and takes twelve-digit items, items are checked
// through Browse with one application token for the whole run, the rows go to bid-rest.txt
// with their twelve-character item column, and bid.txt is never made.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bid_entry/bid_entry_app.h"
#include "bid_entry/bid_entry_templates.h"
#include "bid_list_lines.h"
#include "common/web_client_factory.h"
#include "fake_site_clock.h"
#include "platform/dialog/headless_backend.h"
#include "platform/process_launcher.h"
#include "platform/program_exit.h"
#include "practice_site.h"
#include "recording_launcher.h"
#include "rest/rest_account.h"
#include "rest/secret_store.h"
#include "scratch_dir.h"
#include "throwing_exit.h"

namespace kestrim {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace rest_folder_bid_entry_test {

using namespace std::chrono;
using namespace bid_entry;
using testing::Padded40;
using testing::ScratchDir;

// 2026-07-01 12:00:00 PDT.
const PcClock::TimePoint kStart = sys_days{year{2026} / July / 1} + hours{19};

// Adds to the demo auctions one listing that can be found by its ten-digit or its twelve-digit
// number. Its buying options hold FIXED_PRICE without AUCTION, which is what makes the program
// refuse 110000000004 as not an auction rather than as not listed.
sandbox::Scenario RestScenario() {
  sandbox::Scenario scenario = sandbox::Scenario::Demo();
  scenario.auctions.push_back({.item = "1000000004",
                               .title = "Ship in a bottle",
                               .end = seconds{600},
                               .price = 900,
                               .increment = 50,
                               .longItem = "110000000004",
                               .buyingOptions = {"FIXED_PRICE"}});
  return scenario;
}

// The long blank row of bid-rest.txt: 102 spaces and "^".
std::string RestLongBlank() { return std::string(102, ' ') + "^"; }

// Writes the end time as six fields without leading zeros, each closed by its own "^", so the
// result can be joined straight to the lead time. An end of 2026-07-01 12:10:00 gives
// "2026^7^1^12^10^0^".
std::string EndFields(const DateTime& end) {
  std::string fields;
  for (const int part :
       {end.Year(), end.Month(), end.Day(), end.Hour(), end.Minute(), end.Second()}) {
    fields += std::to_string(part) + "^";
  }
  return fields;
}

// A test calls Connect, then Run with a driver that works the window, then reads the folder and
// the site's request log. Connect has to come first, because Run takes the folder's protocol from
// what Connect wrote there.
class RestFolderBidEntry : public testing::InScratchDir {
 protected:
  RestFolderBidEntry() {
    // The steps below depend on each other: the started site gives the environment, the
    // environment gives the settings, and the settings give the web client. The context comes last
    // because it dereferences m_web, which is null until MakeWebClient has run.
    m_site.Start();
    m_environment = m_site.Environment();
    m_settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(m_environment));
    m_web = MakeWebClient(Program::BidEntry, m_settings);
    // Taken from the practice site itself, so that the program and the auctions it looks up agree
    // on the time.
    m_siteTime.fixed = m_site.SiteNow();
    m_context =
        std::make_unique<BidEntryContext>(BidEntryContext{.services = {.windows = m_backend,
                                                                       .launcher = m_launcher,
                                                                       .web = *m_web,
                                                                       .exit = m_exit,
                                                                       .settings = m_settings,
                                                                       .folder = m_scratch.Folder(),
                                                                       .pc = m_pcClock},
                                                          .siteClock = m_siteTime});
  }

  // Connects the folder to the practice site's keyset, secrets in the folder's file store.
  void Connect(const std::string& clientSecret = "demo-secret") {
    // The account file carries the client id and says that secrets are kept in a file store. The
    // client secret itself goes in separately below, so a test can pass a wrong one and leave the
    // rest of the account valid.
    rest::WriteRestAccount(m_scratch.Path(), {.clientId = "demo-client",
                                              .ruName = "demo-runame",
                                              .environment = rest::RestEnvironment::Sandbox,
                                              .secrets = rest::SecretStoreKind::File,
                                              .refreshExpires = kStart + hours{24 * 365}});
    rest::MakeFileSecretStore(m_scratch.Path())
        ->Store(rest::SecretKind::ClientSecret, clientSecret);
  }

  // The driver is queued before the app runs, because the modal window it works opens inside
  // app.Run(). It has to close that window itself, which these tests do by clicking kMenuId.
  void Run(ui::HeadlessBackend::Driver driver) {
    m_backend.OnNextModal(std::move(driver));
    // As the program's start opens the folder.
    m_scratch.SetProtocol(ProtocolOfFolder(m_scratch.Path()));
    CBidEntryApp app(*m_context);
    app.Run();
  }

  // Counts log entries whose request name equals `kind` exactly, over the whole life of the
  // fixture. A kind that was not requested gives 0, so tests can also prove that something was not
  // sent.
  int Requests(const std::string& kind) const {
    const auto log = m_site.RequestLog();
    return static_cast<int>(std::count_if(
        log.begin(), log.end(), [&](const auto& entry) { return entry.request == kind; }));
  }

  // Declared ahead of m_site and m_siteTime because their initialisers take it. Members are built
  // in declaration order, so moving it below them would hand them a clock that does not exist yet.
  ManualPcClock m_pcClock{kStart};
  sandbox::PracticeSite m_site{RestScenario(), m_pcClock, {.workFolder = m_scratch.Path()}};
  std::map<std::string, std::string> m_environment;
  Settings m_settings;
  std::unique_ptr<WebClient> m_web;
  testing::FakeSiteClock m_siteTime{m_pcClock};
  ui::HeadlessBackend m_backend{"KESTRIM BID ENTRY"};
  RecordingLauncher m_launcher;
  ThrowingExit m_exit;
  // Held by pointer because it can only be built in the constructor's body, once m_web is there.
  // Being last, it is destroyed before the members it was built from.
  std::unique_ptr<BidEntryContext> m_context;
};

TEST_F(RestFolderBidEntry, items_go_through_browse_into_bid_rest_txt) {
  Connect();
  Run([](ui::HeadlessWindow& w) {
    EXPECT_EQ(w.Text(kProtocolLineId), "BIDS GO THROUGH THE EBAY REST API");
    EXPECT_EQ(w.Text(kStatusLineId), "");
    for (const int id : kItemNumberIds) EXPECT_EQ(w.MaxLength(id), 12u) << id;
    w.Type(kItemNumberIds[0], "110000000001");
    w.Type(kMaxBidIds[0], "30");
    w.Type(kItemNumberIds[1], "1000000002");  // eBay still knows the ten-digit numbers
    w.Type(kMaxBidIds[1], "40.50");
    w.PressEnter();
    // An accepted Enter leaves a single space, which differs from the empty text of a freshly
    // opened window, so this also shows that the Enter was handled.
    EXPECT_EQ(w.Text(kStatusLineId), " ");
    EXPECT_EQ(w.Text(kDescriptionIds[0]), Padded40("Brass ship clock, working order"));
    EXPECT_EQ(w.Text(kDescriptionIds[1]), Padded40("Vintage fountain pen with case"));

    struct Case {
      const char* item;
      const char* message;
    };
    // The first two numbers are well formed and are refused on the site's answer, so each costs a
    // Browse request. The third has eleven digits and is refused on its length alone.
    const Case refusals[] = {
        {"110000000009", "ITEM 110000000009 NOT LISTED ON EBAY"},
        {"110000000004", "ITEM 110000000004 IS NOT AN AUCTION"},
        {"11000000000", "EBAY ITEM 11000000000 MUST BE 10 OR 12 DIGITS"},
    };
    // Each case reuses the third row and clears it first, so nothing of the previous case remains.
    // The two accepted rows above stay filled in throughout.
    for (const Case& c : refusals) {
      w.ClearText(kItemNumberIds[2]);
      w.Type(kItemNumberIds[2], c.item);
      w.ClearText(kMaxBidIds[2]);
      w.Type(kMaxBidIds[2], "5");
      w.PressEnter();
      EXPECT_EQ(w.Text(kStatusLineId), c.message) << c.item;
    }
    // The saved rows are not looked up again.
    w.ClearText(kItemNumberIds[2]);
    w.ClearText(kMaxBidIds[2]);
    // Changing only the bid of a saved row gives the next Enter something to save without a new
    // item to check.
    w.ClearText(kMaxBidIds[0]);
    w.Type(kMaxBidIds[0], "31");
    w.PressEnter();
    EXPECT_EQ(w.Text(kStatusLineId), " ");
    w.Click(kMenuId);
  });

  // The auction is found here by its ten-digit number although the row was typed with twelve
  // digits; both numbers name the same listing, so its end belongs in that row.
  const DateTime clockEnd = m_site.FindAuction("1000000001")->end;
  const DateTime penEnd = m_site.FindAuction("1000000002")->end;
  // The ten-digit number is padded with two spaces to fill the twelve-character column. Bids are
  // stored as dollars and cents, so 40.50 becomes "40^50^" and 31 becomes "31^0^". The closing 15
  // is the lead time, which the driver never types.
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File("bid-rest.txt")),
            testing::BidFileText({"110000000001" + Padded40("Brass ship clock, working order") +
                                      "V^31^0^" + EndFields(clockEnd) + "15^",
                                  "1000000002  " + Padded40("Vintage fountain pen with case") +
                                      "V^40^50^" + EndFields(penEnd) + "15^",
                                  RestLongBlank(), RestLongBlank(), RestLongBlank()}));
  EXPECT_FALSE(std::filesystem::exists(m_scratch.File("bid.txt")));
  EXPECT_EQ(Requests("browse_item"), 4);  // two saved, two refused; the digits need no request
  EXPECT_EQ(Requests("oauth_token"), 1) << "one application token for the whole run";
  EXPECT_EQ(Requests("item_view"), 0);
  EXPECT_EQ(m_launcher.started, std::vector<Program>{Program::Menu});
}

TEST_F(RestFolderBidEntry, saved_ten_digit_row_reads_back_as_typed_and_is_not_looked_up_again) {
  Connect();
  const DateTime penEnd = m_site.FindAuction("1000000002")->end;
  // Stops short of the lead time, the one field this test changes, so the same text serves for the
  // file written before the run and the one expected after it.
  const std::string penRow =
      "1000000002  " + Padded40("Vintage fountain pen with case") + "V^40^0^" + EndFields(penEnd);
  // The file starts with only two rows, the second just twelve spaces. After the save it has five,
  // with the unused ones written as long blank rows.
  ScratchDir::WriteFile(m_scratch.File("bid-rest.txt"),
                        testing::BidFileText({penRow + "20^", std::string(12, ' ')}));
  Run([](ui::HeadlessWindow& w) {
    EXPECT_EQ(w.Text(kItemNumberIds[0]), "1000000002");
    EXPECT_EQ(w.Text(kMaxBidIds[0]), "40.00");
    EXPECT_EQ(w.Text(kLeadTimeId), "20");
    w.ClearText(kLeadTimeId);
    w.Type(kLeadTimeId, "9");
    w.PressEnter();
    EXPECT_EQ(w.Text(kStatusLineId), " ");
    w.Click(kMenuId);
  });
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File("bid-rest.txt")),
            testing::BidFileText({penRow + "9^", RestLongBlank(), RestLongBlank(), RestLongBlank(),
                                  RestLongBlank()}));
  EXPECT_EQ(Requests("browse_item"), 0);
  // With no item to check, not even an application token is requested.
  EXPECT_EQ(Requests("oauth_token"), 0);
}

TEST_F(RestFolderBidEntry, refused_keyset_asks_to_connect_again) {
  // The wrong secret does not show when the window opens. It comes to light at the first Enter
  // that needs a lookup.
  Connect("not-the-secret");
  Run([](ui::HeadlessWindow& w) {
    EXPECT_EQ(w.Text(kStatusLineId), "");
    w.Type(kItemNumberIds[0], "110000000001");
    w.Type(kMaxBidIds[0], "30");
    w.PressEnter();
    EXPECT_EQ(w.Text(kStatusLineId), "PLEASE CONNECT YOUR EBAY ACCOUNT AGAIN");
    w.Click(kMenuId);
  });
  // The keyset is refused at the token step, so no Browse request follows.
  EXPECT_EQ(Requests("browse_item"), 0);
  EXPECT_FALSE(std::filesystem::exists(m_scratch.File("bid.txt")));
}

}  // namespace rest_folder_bid_entry_test
}  // namespace kestrim
