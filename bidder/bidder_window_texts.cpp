/*
 * Pairs the bidder window's layout with sample texts its controls may have to show, mostly at
 * their longest. The helpers build the status line's texts by calling the same message functions
 * with made-up findings, and BidderWindowTexts files them under the control ids. Item numbers are
 * all nines at the folder's width, so the layout and the texts must be built from the same digit
 * count. A new outcome, phase or warning has to be added to the lists here by hand to be covered.
 */
#include "bidder/bidder_window_texts.h"

#include <string>
#include <vector>

#include "app/bidder_restart_offer.h"
#include "bidder/bid_groups.h"
#include "bidder/bid_scheduler.h"
#include "bidder/bidder_templates.h"
#include "bidder/desktop_reports.h"
#include "bidder/pre_bid_check.h"
#include "bidder/result_check.h"
#include "bidder/single_bidder.h"
#include "common/bid_list_file.h"
#include "common/credential_file.h"
#include "common/money_text.h"
#include "common/site_protocol.h"
#include "rest/oauth_client.h"
#include "rest/offer_bid.h"
#include "rest/rest_account.h"
#include "site/classic/outcome_messages.h"
#include "site/classic/place_bid.h"

namespace kestrim::bidder {

namespace {

// What a pass leaves on the status line once an auction is chosen, before the power check may
// add its warning: nothing, the folder's protocol, or a notice about the sign-in details.
std::vector<std::string> LinesBeforeWarnings() {
  // The empty first entry stands for a status line with nothing on it; the caller does not add it
  // bare but still joins each warning to it.
  return {"",
          ProtocolDescription(SiteProtocolKind::Rest),
          kCredentialFileDamagedMessage,
          kCredentialFileUnreadableMessage,
          kCredentialFileMadePrivateMessage,
          kCredentialFileOpenMessage,
          rest::kConnectAgainMessage,
          rest::kAccountFileDamagedMessage};
}

std::vector<std::string> OutcomeTexts(const std::string& item) {
  std::vector<std::string> texts;
  for (const int result : {kBidNoVerdict, kBidBelowMinimum, kBidPasswordError, kBidUserIdError,
                           kBidParseError, kBidAuthenticationError, kBidAuctionEnded,
                           kBidSignInRefused, kBidOutbid, kBidPlacedAtForm, kBidHighBidder}) {
    // A result without a message becomes an empty text, and the caller still adds the suffixes to
    // it.
    texts.push_back(OutcomeMessage(result, item).value_or(""));
  }
  using rest::RestBidOutcome;
  for (const RestBidOutcome outcome :
       {RestBidOutcome::HighBidder, RestBidOutcome::Outbid, RestBidOutcome::Placed,
        RestBidOutcome::BelowMinimum, RestBidOutcome::PlacedLate, RestBidOutcome::ConnectAgain,
        RestBidOutcome::NoVerdict}) {
    texts.push_back(rest::RestOutcomeText(rest::RestBidResult{.outcome = outcome}, item));
  }
  return texts;
}

// Builds seven findings: one where the site was not reached, one for each of four auction phases,
// and a refused sign-in without and with a connected account. The auction's end is a day before
// the row's, so the two never agree.
std::vector<std::string> TroubleTextsFor(const std::string& item) {
  const DateTime rowEnd(2029, 12, 29, 20, 59, 58);
  const DateTime movedEnd(2029, 12, 28, 20, 59, 58);
  using Phase = AuctionState::Phase;
  std::vector<CheckFindings> findings = {{.reached = false}};
  for (const Phase phase : {Phase::NotListed, Phase::Ended, Phase::Unknown, Phase::Live}) {
    findings.push_back({.auction = AuctionState{.phase = phase, .end = movedEnd}});
  }
  for (const bool connected : {false, true}) {
    findings.push_back({.signIn = SignInAnswer::Refused, .connectedAccount = connected});
  }
  std::vector<std::string> texts;
  for (const CheckFindings& found : findings) {
    // One finding can yield several texts, so they are flattened into a single list.
    for (std::string& text : TroubleTexts(item, rowEnd, ui::kWidestClockText, found)) {
      texts.push_back(std::move(text));
    }
  }
  return texts;
}

std::vector<std::string> ResultTexts(const std::string& item) {
  // The final price of an auction bid on is at most the largest maximum bid.
  const std::string price = MoneyText(999999999, 99);
  using Sale = AuctionState::Sale;
  std::vector<std::string> texts = {NoResultText(item)};
  // Four kinds of sale, each with and without an early end, give eight texts besides the one for
  // no result.
  for (const Sale sale : {Sale::None, Sale::ToUs, Sale::ToOther, Sale::ToUnknown}) {
    for (const bool early : {false, true}) {
      const AuctionState ended{
          .phase = AuctionState::Phase::Ended, .endedEarly = early, .sale = sale, .price = price};
      texts.push_back(ResultText(item, ended).value_or(""));
    }
  }
  return texts;
}

}  // namespace

ui::WindowTexts BidderWindowTexts(std::size_t itemDigits) {
  ui::WindowTexts texts{.layout = BidderTemplate(itemDigits),
                        .bannerId = kIdTitleBanner,
                        .statusLineId = kIdStatusLine};
  const std::string item = ui::Nines(itemDigits);
  texts.Add(kIdTitleBanner, "BIDDER");
  for (int row = 0; row < 5; ++row) {
    texts.Add(kIdItemNumber[row], item);
    texts.Add(kIdMaxBid[row], ui::Nines(8) + ".99");  // the field's 11 characters
    // Exactly 40 characters, the limit that CBidderDlg::DoDataExchange gives a description.
    texts.Add(kIdDescription[row], "Antique brass telescope, 3 draw, w/ case");
  }
  texts.Add(kIdCurrentItem, item);
  texts.Add(kIdDays, "9999");
  texts.Add(kIdHours, "23");
  texts.Add(kIdMinutes, "59");
  texts.Add(kIdSeconds, "59");

  // Takes its text by value, so a caller can pass a string it still needs, as the outcome loop
  // does, or move one in.
  const auto status = [&texts](std::string text) { texts.Add(kIdStatusLine, std::move(text)); };
  for (const char* stop : {kNoConnectionMessage, kNoItemMessage, kUnreadableBidListMessage}) {
    status(stop);
  }
  status(UnreadableListMessage(kRestBidList, true));  // the longer file name
  for (const std::string& line : LinesBeforeWarnings()) {
    if (!line.empty()) status(line);
    for (const char* warning : {kNoWakeWarning, kNoKeepAwakeWarning, kNoPowerWarning}) {
      // A fresh copy for each warning, because AddWarning changes its argument; otherwise the
      // second warning would land on top of the first.
      std::string warned = line;
      AddWarning(warned, warning);
      status(warned);
    }
  }
  // An attempt's outcome, with what could not be saved after it.
  for (const std::string& outcome : OutcomeTexts(item)) {
    status(outcome);
    // Both suffixes at once, the longest form an outcome takes here.
    status(outcome + kHistoryNotSavedSuffix + kListNotSavedSuffix);
  }
  for (std::string& trouble : TroubleTextsFor(item)) status(std::move(trouble));
  for (const std::string& result : ResultTexts(item)) {
    status(result);
    status(result + kHistoryNotSavedSuffix);
  }

  // Bid groups: the longest name; the row bid on last in a full list of its group, all the
  // others won or owed.
  const std::string group(kGroupNameMaxLength, 'W');
  texts.Add(kIdGroup, "GROUP " + group);
  BidGroup full{.name = group, .wins = kBidRows - 1};
  for (int row = 0; row < kBidRows; ++row) {
    // Replacing the last digit keeps the items distinct at full width: ten digits give 9999999990,
    // 9999999991 and so on. This works while the row number has a single digit.
    full.items.push_back(item.substr(0, item.size() - 1) + std::to_string(row));
  }
  const std::string last = full.items.back();
  // The digit count stands in for the protocol here: the REST list's width selects the REST file
  // name, and any other width the classic one.
  const std::string groupFile = BidGroupFile::FileName(
      itemDigits == kRestBidList.itemWidth ? SiteProtocolKind::Rest : SiteProtocolKind::Classic);
  for (const GroupItemResult known : {GroupItemResult::Won, GroupItemResult::NotKnown}) {
    for (const UnknownResult ifUnknown : {UnknownResult::Bid, UnknownResult::Skip}) {
      full.ifUnknown = ifUnknown;
      // The lookup gives the same answer for whichever item is asked about, so the others are all
      // won or all not known. With the two settings for unknown results that makes four decisions.
      // The group is copied into the argument, so ifUnknown has to be set before the call.
      status(DecideGroupBid(groupFile, last, BidGroups{{full}}, [known](const std::string&) {
               return std::optional(known);
             }).text);
    }
  }
  // No group list at all, and after it a group marked damaged. Neither call supplies a lookup, so
  // these texts must come from the group data alone.
  status(DecideGroupBid(groupFile, last, std::nullopt, {}).text);
  status(
      DecideGroupBid(groupFile, last, BidGroups{{BidGroup{.items = {last}, .damaged = true}}}, {})
          .text);
  const DateTime end(2026, 6, 15, 12, 0, 0);
  // Two items of one group end at the same second, which has to bring up a timing warning: front()
  // needs at least one element, so a change to the warning's rule must keep this pair within it.
  status(
      GroupTimingWarnings(BidGroups{{full}}, {{full.items[0], end, 15}, {last, end, 15}}).front());

  // Message box texts belong to no control, so they go into a list of their own without an id.
  texts.boxes.push_back(BidderRunningMessage(BidderHolderText(false)));
  texts.boxes.push_back(kRestartPrompt);
  return texts;
}

}  // namespace kestrim::bidder
