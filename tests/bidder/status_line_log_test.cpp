// The headless bidder's log lines: the priority of each status text, and a warning added to
// the line logged alone.

#include "bidder/status_line_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bidder/bid_scheduler.h"
#include "bidder/desktop_reports.h"
#include "bidder/result_check.h"
#include "common/bid_list_file.h"
#include "common/credential_file.h"
#include "recording_status_log.h"
#include "site/classic/outcome_messages.h"
#include "site/classic/place_bid.h"

namespace kestrim::bidder {
namespace {

using kestrim::testing::RecordingStatusLog;
using ::testing::ElementsAre;
using ::testing::Pair;

TEST(StatusLineLog, each_status_text_has_the_priority_of_what_it_tells) {
  struct Case {
    std::string text;
    LogPriority priority;
  };
  const Case cases[] = {
      {*OutcomeMessage(kBidHighBidder, "1000000101"), LogPriority::Notice},
      {*OutcomeMessage(kBidOutbid, "1000000101"), LogPriority::Notice},
      {*OutcomeMessage(kBidAuctionEnded, "1000000101"), LogPriority::Notice},
      {*OutcomeMessage(kBidPasswordError, "1000000101"), LogPriority::Notice},
      {*OutcomeMessage(kBidHighBidder, "1000000101") + kListNotSavedSuffix, LogPriority::Err},
      {*OutcomeMessage(kBidOutbid, "1") + kHistoryNotSavedSuffix, LogPriority::Err},
      // Each final result of an auction, as the result check words it.
      {*ResultText("1000000101", {.phase = AuctionState::Phase::Ended,
                                  .sale = AuctionState::Sale::ToUs,
                                  .price = "12.50"}),
       LogPriority::Notice},
      {*ResultText("1000000101", {.phase = AuctionState::Phase::Ended,
                                  .sale = AuctionState::Sale::ToOther,
                                  .price = "30.50"}),
       LogPriority::Notice},
      {*ResultText("1000000101", {.phase = AuctionState::Phase::Ended,
                                  .sale = AuctionState::Sale::ToUnknown,
                                  .price = "30.50"}),
       LogPriority::Notice},
      {*ResultText("1000000101", {.phase = AuctionState::Phase::Ended}), LogPriority::Notice},
      {*ResultText("1000000101", {.phase = AuctionState::Phase::Ended, .endedEarly = true}),
       LogPriority::Notice},
      {NoResultText("1000000101"), LogPriority::Notice},
      {kNoConnectionMessage, LogPriority::Err},
      {kUnreadableBidListMessage, LogPriority::Err},
      {"bid.txt IS NOT A REGULAR FILE", LogPriority::Err},
      {"bid-rest.txt IS NOT A REGULAR FILE", LogPriority::Err},
      {kCredentialFileDamagedMessage, LogPriority::Err},
      {kCredentialFileUnreadableMessage, LogPriority::Err},
      {kCredentialFileNotRegularMessage, LogPriority::Err},
      {kNoWakeWarning, LogPriority::Warning},
      {kNoPowerWarning, LogPriority::Warning},
      {kCredentialFileMadePrivateMessage, LogPriority::Warning},
      {kNoItemMessage, LogPriority::Info},
      {"ITEM 1 MAX BID TO LOW AND MORE", LogPriority::Info},  // not an outcome text
  };
  for (const Case& c : cases) EXPECT_EQ(StatusPriority(c.text), c.priority) << c.text;
}

// One StatusLineLog receives all the texts in order, because what it logs depends on what it was
// shown before.
TEST(StatusLineLog, logs_each_new_text_once_and_an_added_warning_alone) {
  RecordingStatusLog log;
  StatusLineLog statusLine(log);
  const std::string outcome = "SUCCESSFUL BID ON ITEM 1000000101";
  // Six texts give four log lines. The repeated message and the blank text add none. The fifth
  // text is the fourth with a warning joined on, so just the warning is logged, at its own
  // priority.
  for (const std::string& text :
       {std::string(kNoItemMessage), std::string(kNoItemMessage), std::string("          "),
        outcome, outcome + kWarningSeparator + kNoWakeWarning,
        std::string("YOU WERE OUTBIDDED ON ITEM 1000000102")}) {
    statusLine.Shown(text);
  }
  // ElementsAre checks number and order too, so a repeated or blank line in the log would fail.
  EXPECT_THAT(
      log.Lines(),
      ElementsAre(Pair(LogPriority::Info, kNoItemMessage), Pair(LogPriority::Notice, outcome),
                  Pair(LogPriority::Warning, kNoWakeWarning),
                  Pair(LogPriority::Notice, "YOU WERE OUTBIDDED ON ITEM 1000000102")));
}

}  // namespace
}  // namespace kestrim::bidder
