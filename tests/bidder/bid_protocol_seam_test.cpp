// The scheduler against the bid protocol seam: what it asks of the folder's protocol and when
// (credentials at each load, the preparation a minute ahead, exactly one placement at the fire
// instant), and how the protocol's answers reach the window and the history.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bidder/bidder_templates.h"
#include "bidder/desktop_reports.h"
#include "bidder_harness.h"
#include "common/credential_file.h"
#include "recording_notifier.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;
using testing::BidderHarness;
using testing::ScratchDir;

const std::string kConnectAgain = "PLEASE CONNECT YOUR EBAY ACCOUNT AGAIN";

// A REST-like site that keeps every call of the bids with the boot-clock instant it came at,
// and answers what the test set. Its checks are the harness's.
class RecordingProtocol final : public AuctionSite {
 public:
  RecordingProtocol(PcClock& pc, SiteChecksFactory checks)
      : m_pc(pc), m_checks(std::move(checks)) {}

  struct Placement {
    std::string item;
    int dollars = 0;
    int cents = 0;
    BootInstant at;
  };

  SiteProtocolKind Kind() const override { return SiteProtocolKind::Rest; }
  ItemLookupResult LookUpItem(const ItemLookupRequest& /*request*/) override { return {}; }
  std::string LookupProblem() override { return ""; }
  // The bidder never asks these.
  PairVerdict CheckUserIdAndPassword(const std::string& /*userId*/,
                                     const std::string& /*password*/) override {
    return PairVerdict::Rejected;
  }
  SignInDetailsTest TestSignInDetails() override { return {.stored = false}; }
  std::string RequestSteps() const override { return "PR"; }
  bool HasAuction(const std::string& /*item*/) const override { return true; }
  CheckAccount CheckAccountNow() const override {
    return CheckAccount{.usable = true, .connectedAccount = true};
  }
  SiteChecksFactory ChecksFactory() const override { return m_checks; }
  std::string LoadCredentials() override {
    ++loads;
    return loadAnswer;
  }
  std::string CheckCredentials() override { return checkAnswer; }
  std::string PrepareBid(PcClock::TimePoint fireAt) override {
    preparedAt.push_back(m_pc.BootNow());
    preparedFor.push_back(fireAt);
    return prepareAnswer;
  }
  std::vector<std::string> ConnectionUrls() const override { return {}; }
  SiteBidOutcome PlaceBid(const std::string& itemNumber, Money maxBid, BootInstant /*budgetEnd*/,
                          SiteRequestRecorder* recorder) override {
    placements.push_back({itemNumber, maxBid.dollars, maxBid.cents, m_pc.BootNow()});
    if (recorder != nullptr) {
      recorder->RequestSent('P');
      recorder->AnswerArrived('P', "Mon, 15 Jun 2026 19:00:00 GMT");
    }
    return outcome;
  }

  std::string loadAnswer;
  std::string checkAnswer;
  std::string prepareAnswer;
  SiteBidOutcome outcome{"SUCCESSFUL BID ON ITEM 110000000001",
                         "proxyBidId=PB1\tP.status=200\tR.status=200\terrors=-"};
  int loads = 0;
  std::vector<BootInstant> preparedAt;
  std::vector<PcClock::TimePoint> preparedFor;
  std::vector<Placement> placements;

 private:
  PcClock& m_pc;
  SiteChecksFactory m_checks;
};

struct ProtocolBidder {
  ProtocolBidder() {
    h.context.site = &site;
    h.context.attempts = &reports;
  }
  // Runs the bidder's window until the status line reads `text` or `limit` has passed.
  std::string RunUntilStatus(const std::string& text, minutes limit = minutes{10}) {
    std::string shown;
    h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
      h.RunUntil(
          w, [&] { return w.Text(kIdStatusLine) == text; }, limit);
      shown = w.Text(kIdStatusLine);
      w.PressEscape();
    });
    CBidderDlg dialog(h.context);
    h.checks = &dialog.Scheduler().Checks();
    dialog.DoModal(h.windows);
    fireAt = dialog.Scheduler().PlannedFireAt();
    return shown;
  }

  BidderHarness h;
  RecordingProtocol protocol{h.pc, h.checkWeb.Factory(h.settings, h.pc)};
  site::TestItemSite site{protocol};
  RecordingNotifier notifier;
  DesktopReports reports{h.pc, notifier, h.scratch.Folder()};
  BootInstant fireAt;
};

TEST(BidProtocolSeam, one_placement_at_the_fire_instant_after_one_preparation_a_minute_ahead) {
  ProtocolBidder b;
  b.h.scratch.SetProtocol(SiteProtocolKind::Rest);  // today's twelve-digit items
  BidSlots rows;
  rows[0] = b.h.Row("110000000001", 600, 25, 50, 5);
  b.h.WriteRows(rows);
  EXPECT_EQ(b.RunUntilStatus("SUCCESSFUL BID ON ITEM 110000000001"),
            "SUCCESSFUL BID ON ITEM 110000000001");

  ASSERT_EQ(b.protocol.placements.size(), 1u);
  const auto& placed = b.protocol.placements[0];
  EXPECT_EQ(placed.item, "110000000001");
  EXPECT_EQ(placed.dollars, 25);
  EXPECT_EQ(placed.cents, 50);
  EXPECT_EQ(placed.at, b.fireAt);
  ASSERT_EQ(b.protocol.preparedAt.size(), 1u);
  const auto ahead = b.fireAt - b.protocol.preparedAt[0];
  EXPECT_GE(ahead, seconds{kPrepareBidSeconds - 1});
  EXPECT_LE(ahead, seconds{kPrepareBidSeconds + 1});
  // The token must hold at the fire instant itself, in UTC on the PC's clock.
  const auto utcOfFire =
      b.h.pc.UtcNow() - duration_cast<system_clock::duration>(b.h.pc.BootNow() - b.fireAt);
  EXPECT_LE(abs(b.protocol.preparedFor[0] - utcOfFire), milliseconds{1});
  EXPECT_GE(b.protocol.loads, 1);

  // The history names the protocol's steps and carries its fields; no classic step appears.
  const std::string history = ScratchDir::ReadFile(b.h.scratch.File("history.txt"));
  EXPECT_NE(history.find("\tP.sent=2026-06-15 "), std::string::npos) << history;
  EXPECT_NE(history.find("\tP.date=Mon, 15 Jun 2026 19:00:00 GMT\tR.sent=-"), std::string::npos)
      << history;
  EXPECT_EQ(history.find("A.sent"), std::string::npos) << history;
  EXPECT_NE(history.find("\tproxyBidId=PB1\tP.status=200\tR.status=200\terrors=-\n"),
            std::string::npos)
      << history;
  // The classic password file is no part of a REST folder, and the row left the REST list.
  EXPECT_FALSE(CredentialFile::Exists(b.h.scratch.Folder()));
  EXPECT_EQ(ScratchDir::ReadFile(b.h.scratch.File("bid-rest.txt")).substr(0, 14),
            std::string(12, ' ') + "\r\n");
}

TEST(BidProtocolSeam, protocol_words_reach_the_status_line_and_a_refusal_sends_nothing) {
  struct Case {
    const char* name;
    std::string loadAnswer;
    std::string prepareAnswer;
    std::string checkAnswer;
    std::string shown;
    std::size_t placements;
  };
  const std::vector<Case> cases = {
      // Told at the load, long before the bid; the bid itself is then refused too.
      {"consent refused at load", kConnectAgain, "", kConnectAgain, kConnectAgain, 0},
      // The preparation's trouble is shown; the bid still goes out with what the protocol has.
      {"no token ahead", "", "NO ANSWER FROM EBAY", "", "SUCCESSFUL BID ON ITEM 1100000000", 1},
      {"account removed before the bid", "", "", kConnectAgain, kConnectAgain, 0},
  };
  for (const Case& c : cases) {
    ProtocolBidder b;
    b.protocol.loadAnswer = c.loadAnswer;
    b.protocol.prepareAnswer = c.prepareAnswer;
    b.protocol.checkAnswer = c.checkAnswer;
    b.protocol.outcome.statusText = "SUCCESSFUL BID ON ITEM 1100000000";
    BidSlots rows;
    rows[0] = b.h.Row("1100000000", 300);
    b.h.WriteRows(rows);
    std::vector<std::string> statusLines;
    b.h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
      b.h.RunUntil(
          w,
          [&] {
            const std::string line = w.Text(kIdStatusLine);
            if (statusLines.empty() || statusLines.back() != line) statusLines.push_back(line);
            return line == c.shown && b.h.pc.BootNow() > b.fireAt;
          },
          minutes{10});
      w.PressEscape();
    });
    CBidderDlg dialog(b.h.context);
    b.fireAt = dialog.Scheduler().PlannedFireAt();
    dialog.DoModal(b.h.windows);
    EXPECT_EQ(statusLines.back(), c.shown) << c.name;
    EXPECT_EQ(b.protocol.placements.size(), c.placements) << c.name;
    if (!c.loadAnswer.empty()) {
      // Shown from the first load on, not only at the bid.
      EXPECT_EQ(statusLines.front(), c.loadAnswer) << c.name;
    }
    if (!c.prepareAnswer.empty()) {
      EXPECT_NE(std::find(statusLines.begin(), statusLines.end(), c.prepareAnswer),
                statusLines.end())
          << c.name;
    }
  }
}

TEST(BidProtocolSeam, the_test_item_never_reaches_the_protocol) {
  ProtocolBidder b;
  BidSlots rows;
  rows[0] = b.h.Row("9999999999", 3600, 1, 0, 15);
  b.h.WriteRows(rows);
  EXPECT_EQ(b.RunUntilStatus("SUCCESSFUL BID ON ITEM 9999999999", minutes{2}),
            "SUCCESSFUL BID ON ITEM 9999999999");
  EXPECT_TRUE(b.protocol.placements.empty());
  EXPECT_TRUE(b.protocol.preparedAt.empty());
}

TEST(BidProtocolSeam, the_window_of_a_rest_folder_says_so) {
  ProtocolBidder b;
  b.h.WriteRows(BidSlots{});
  std::string first;
  b.h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    first = w.Text(kIdStatusLine);
    w.PressEscape();
  });
  CBidderDlg dialog(b.h.context);
  dialog.DoModal(b.h.windows);
  EXPECT_EQ(first, "BIDS GO THROUGH THE EBAY REST API");
}

}  // namespace
}  // namespace kestrim::bidder
