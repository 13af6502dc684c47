// The real kestrim-bidder against the real practice site, started in a folder that already
// holds bid.txt and wor.txt: it bids on a listed auction and on the test item, each at its lead
// time, and blanks each row once its outcome is shown.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bid_rows.h"
#include "common/credential_file.h"
#include "common/settings.h"
#include "e2e_fixture.h"
#include "site_log_checks.h"

namespace kestrim::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

constexpr const char* kClockItem = "1000000101";
constexpr const char* kClockTitle = "Walnut mantel clock";
constexpr int kLeadTime = 5;

// wor.txt as kestrim-pw writes it, with the key that the programs started by the test use.
void WriteCredentials(const std::filesystem::path& folder,
                      const std::map<std::string, std::string>& siteVariables) {
  const Settings settings = Settings::FromEnvironment([&siteVariables](const char* name) {
    const auto it = siteVariables.find(name);
    return it != siteVariables.end() ? it->second.c_str() : std::getenv(name);
  });
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);  // the credential file lives in the current directory
  CredentialFile::Write(kUser, kPassword, settings.credentialKey);
  std::filesystem::current_path(previous);
}

TEST_F(EndToEnd, bidder_bids_on_a_listed_auction_and_the_test_item_and_blanks_their_rows) {
  StartSite(Scenario({{.item = kClockItem, .title = kClockTitle, .endsIn = 60}}));
  WriteCredentials(Folder(), Site().Variables());
  std::ofstream(Folder() / "bid.txt", std::ios::binary) << BidListText(
      {VerifiedRow(kClockItem, kClockTitle, 25, 50, Site().EndTime(kClockItem), kLeadTime),
       TestItemRow(1, 0, kLeadTime), LongBlankRow(), LongBlankRow(), LongBlankRow()});

  const pid_t bidder = StartProgram(BidderProgram());
  const auto window = WaitForMainWindow(bidder, kWindowTimeout);
  ASSERT_TRUE(window) << "the bidder's window never appeared";
  KeepScreenshot(*window, "counting_down");

  // One row leaves bid.txt with each outcome; the status line shows it until the next one.
  for (int left = 1; left >= 0; --left) {
    ASSERT_TRUE(
        WaitFor([&] { return ListedRows(ReadFile("bid.txt").value_or("x")) <= left; }, 150s))
        << "bid.txt still lists more than " << left << " item(s):\n"
        << ReadFile("bid.txt").value_or("(none)");
    KeepScreenshot(*window, left == 1 ? "first_outcome" : "last_outcome");
  }
  EXPECT_EQ(ReadFile("bid.txt"), BidListText({ShortBlankRow(), ShortBlankRow(), ShortBlankRow(),
                                              ShortBlankRow(), ShortBlankRow()}));

  // The test item sends nothing; the clock's bid is the four requests of one placement.
  const std::vector<LoggedRequest> requests = Site().Requests();
  EXPECT_THAT(PlacementSteps(requests),
              ElementsAre("sign_in_page", "sign_in", std::string("bid_form ") + kClockItem,
                          std::string("confirm ") + kClockItem));
  for (const LoggedRequest& signIn : RequestsOf(requests, "sign_in")) {
    EXPECT_EQ(signIn.scheme, "https");
    EXPECT_EQ(signIn.outcome, "signed_in");
    EXPECT_EQ(QueryValue(signIn.query, "pass"), "***") << "a password in the log";
  }
  const auto confirmations = RequestsOf(requests, "confirm", kClockItem);
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_TRUE(confirmations[0].query.starts_with("uiid=")) << confirmations[0].query;
  EXPECT_TRUE(confirmations[0].session) << "the confirmation came without the session cookie";
  EXPECT_EQ(confirmations[0].outcome, "high_bidder");

  // Nothing is left to bid on, so closing the window shows no restart prompt.
  ASSERT_TRUE(PressKeys(*window, {"Escape"}));
  EXPECT_EQ(m_processes.WaitForExit(bidder, 10s), 0);
}

// A second bidder in a folder where one is running waits a few seconds for it to end, then
// says that one is running and ends with status 1, the list as it was.
TEST_F(EndToEnd, second_bidder_in_the_folder_is_refused_and_the_first_goes_on) {
  StartSite(Scenario({{.item = kClockItem, .title = kClockTitle, .endsIn = 3600}}));
  WriteCredentials(Folder(), Site().Variables());
  std::ofstream(Folder() / "bid.txt", std::ios::binary) << BidListText(
      {VerifiedRow(kClockItem, kClockTitle, 25, 50, Site().EndTime(kClockItem), kLeadTime),
       LongBlankRow(), LongBlankRow(), LongBlankRow(), LongBlankRow()});
  const std::optional<std::string> listBefore = ReadFile("bid.txt");

  const pid_t first = StartProgram(BidderProgram());
  ASSERT_TRUE(WaitForMainWindow(first, kWindowTimeout))
      << "the first bidder's window never appeared";
  const pid_t second = StartProgram(BidderProgram());
  const auto box = WaitForTitledWindow(second, "KESTRIM BIDDER", kWindowTimeout + 5s);
  ASSERT_TRUE(box) << "the second bidder showed nothing";
  KeepScreenshot(*box, "second_bidder_refused");
  ASSERT_TRUE(PressKeys(*box, {"Return"}));
  EXPECT_EQ(m_processes.WaitForExit(second, 20s), 1);
  EXPECT_EQ(m_processes.ExitStatus(first), std::nullopt) << "the first bidder ended";
  EXPECT_EQ(ReadFile("bid.txt"), listBefore);
}

}  // namespace
}  // namespace kestrim::e2e
