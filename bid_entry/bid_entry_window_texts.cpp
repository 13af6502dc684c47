/*
 * Pairs each dialog template with the texts its controls can show: full-length samples for the
 * typed fields, and for the status lines the results of the real message functions, so the wording
 * is not repeated here. A status text that neither the lists nor the loops below reach is missing
 * from the result and has to be added by hand.
 */
#include "bid_entry/bid_entry_window_texts.h"

#include <string>
#include <utility>

#include "app/bidder_restart_offer.h"
#include "bid_entry/bid_entry_messages.h"
#include "bid_entry/bid_entry_templates.h"
#include "bid_entry/groups_dlg.h"
#include "common/bid_group_file.h"
#include "common/bid_list_file.h"
#include "common/site_protocol.h"
#include "rest/oauth_client.h"
#include "rest/rest_account.h"

namespace kestrim::bid_entry {

ui::WindowTexts BidEntryWindowTexts(std::size_t itemDigits) {
  const bool rest = itemDigits > 10;
  ui::WindowTexts texts{
      .layout = MainTemplate(
          {.itemDigits = itemDigits,
           .protocolLine = rest ? ProtocolDescription(SiteProtocolKind::Rest) : std::string()}),
      .bannerId = kTitleBannerId,
      .statusLineId = kStatusLineId};
  const std::string item = ui::Nines(itemDigits);
  texts.Add(kTitleBannerId, "BID ENTRY");
  for (std::size_t row = 0; row < kItemNumberIds.size(); ++row) {
    texts.Add(kItemNumberIds[row], item);
    texts.Add(kMaxBidIds[row], ui::Nines(kMaxBidLimit));
    texts.Add(kDescriptionIds[row], "Antique brass telescope, 3 draw, w/ case");
  }
  texts.Add(kLeadTimeId, ui::Nines(kLeadTimeLimit));

  const auto status = [&texts](std::string text) { texts.Add(kStatusLineId, std::move(text)); };
  for (const char* message : {kLeadTimeMessage, kUnreadableBidListMessage, kSaveFailedMessage,
                              rest::kConnectAgainMessage, rest::kAccountFileDamagedMessage}) {
    status(message);
  }
  status(UnreadableListMessage(kRestBidList, true));  // the longer file name
  for (const MaxBidCheck check : {kMaxBidNotNumeric, kMaxBidBelowOneDollar}) {
    status(MaxBidMessage(check));
  }
  // Every result after Ok has a message, up to the first value past the last result.
  for (int result = static_cast<int>(LookupResult::Ok) + 1;; ++result) {
    // The loop relies on results numbered without gaps and on a message for each of them. A result
    // in the middle with an empty message would end it early and drop the ones after it.
    std::string message = LookupMessage(static_cast<LookupResult>(result), item);
    if (message.empty()) break;
    status(std::move(message));
  }
  texts.boxes.push_back(kRestartPrompt);
  return texts;
}

ui::WindowTexts GroupsBoxTexts(std::size_t itemDigits) {
  ui::WindowTexts texts{.layout = GroupsTemplate(), .statusLineId = kGroupStatusId};
  const std::string item = ui::Nines(itemDigits);
  // The longest name allowed, in one of the widest letters.
  const std::string group(kGroupNameMaxLength, 'W');
  texts.Add(kGroupNameId, group);
  // Five numbers, because the bid list has five rows. With 12 digits that makes 5 * 12 + 4 = 64
  // characters.
  texts.Add(kGroupItemsId, item + " " + item + " " + item + " " + item + " " + item);
  texts.Add(kGroupWinsId, "5");
  // The longer of the two settings, "bid" and "skip".
  texts.Add(kGroupIfUnknownId, "skip");
  const SiteProtocolKind protocol =
      itemDigits == kRestBidList.itemWidth ? SiteProtocolKind::Rest : SiteProtocolKind::Classic;
  for (std::string message : GroupsBoxMessages(group, item, protocol)) {
    texts.Add(kGroupStatusId, std::move(message));
  }
  return texts;
}

}  // namespace kestrim::bid_entry
