#include "bids/bids_runner.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "bid_entry/bid_list_update.h"
#include "bidder/attempt_history.h"
#include "bidder/bid_groups.h"
#include "bidder/single_bidder.h"
#include "bids/group_commands.h"
#include "bids/history_summary.h"
#include "common/bid_list_file.h"
#include "common/credential_file.h"
#include "common/data_file_open.h"
#include "common/fire_instant.h"
#include "common/folder_lock.h"
#include "common/money_text.h"
#include "common/site_zone_rule.h"
#include "credentials/credentials_messages.h"

namespace kestrim::bids {

namespace {

using nlohmann::json;

constexpr int kLastOutcomes = 5;

// Strips trailing spaces only. For an all-blank text find_last_not_of gives npos, which plus 1
// wraps to 0, so the whole text is erased.
std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Verified and with a readable end time: without both there is no fire instant to work out.
bool IsLive(const BidSlot& slot) {
  return !slot.IsBlank() && slot.statusFlag == 'V' && slot.EndTime().IsValid();
}

json RowJson(int row, const BidSlot& slot) {
  json entry = {{"row", row}, {"item", nullptr}};
  if (slot.IsUnreadable()) entry["unreadable"] = true;
  if (slot.IsBlank()) return entry;
  entry["item"] = Trimmed(slot.itemNumber);
  entry["max_bid"] = slot.MaxBid().Text();
  entry["description"] = Trimmed(slot.description);
  entry["verified"] = slot.statusFlag == 'V';
  entry["ends"] = slot.EndTime().IsValid() ? json(slot.EndTime().ToString()) : json(nullptr);
  entry["lead_time"] = slot.leadTime;
  return entry;
}

// The item column is as wide as the bid list's: 10, or 12 in a REST folder.
int ItemColumnWidth(const DataFolder& folder) {
  return static_cast<int>(folder.ListFormat().itemWidth);
}

std::string RowText(int row, const BidSlot& slot, const DataFolder& folder) {
  if (slot.IsUnreadable()) return std::to_string(row) + "  CANNOT BE READ - KEPT AS IT IS\n";
  if (slot.IsBlank()) return std::to_string(row) + "  -\n";
  char line[200];
  std::snprintf(line, sizeof line, "%d  %-*s  %10s  %-19s  %s%s\n", row, ItemColumnWidth(folder),
                Trimmed(slot.itemNumber).c_str(), slot.MaxBid().Text().c_str(),
                slot.EndTime().IsValid() ? slot.EndTime().ToString().c_str() : "-",
                Trimmed(slot.description).c_str(),
                slot.statusFlag == 'V' ? "" : "  (NOT VERIFIED)");
  return line;
}

// The lead time is stored per row but shown as one value for the list. The last filled row with a
// positive one decides: 5, empty, 8 gives 8; 0 means no row has any.
int SharedLeadTime(const BidSlots& slots) {
  int lead = 0;
  for (const BidSlot& slot : slots) {
    if (!slot.IsBlank() && slot.leadTime > 0) lead = slot.leadTime;
  }
  return lead;
}

BidsAnswer Refused(const std::string& message, bool asJson) {
  return FailedAnswer(message, kBidsRefusedExitStatus, asJson);
}

// `notice`: what the user is to mend (rows that cannot be read, a copy kept of a file that was
// no list); on standard error, or in the JSON object's "warning".
BidsAnswer List(const BidsCommand& command, const DataFolder& folder, const std::string& note = {},
                std::string notice = {}) {
  std::string failure;
  const std::optional<BidSlots> slots = BidListFile::Read(folder, &failure);
  if (!slots) return Refused(failure, command.json);
  if (notice.empty()) notice = UnreadableRowsMessage(*slots, folder.ListFormat());
  const std::optional<BidGroups> groups = BidGroupFile::Read(folder);
  BidsAnswer answer;
  if (command.json) {
    json rows = json::array();
    for (int row = 0; row < kBidRows; ++row) {
      json entry = RowJson(row + 1, (*slots)[row]);
      if (!(*slots)[row].IsBlank()) entry["group"] = GroupJson(groups, (*slots)[row]);
      rows.push_back(entry);
    }
    json out = {{"ok", true}, {"rows", rows}, {"lead_time", SharedLeadTime(*slots)}};
    out["groups"] = GroupsJson(groups);
    if (!groups) out["groups_error"] = UnreadableGroupsMessage(folder.Protocol());
    if (!note.empty()) out["message"] = note;
    if (!notice.empty()) out["warning"] = notice;
    answer.out = out.dump() + "\n";
    return answer;
  }
  if (!notice.empty()) answer.err += std::string(kBidsProgramName) + ": " + notice + "\n";
  if (!note.empty()) answer.out += note + "\n";
  if (!groups) answer.out += UnreadableGroupsMessage(folder.Protocol()) + "\n";
  answer.out += "ROW ITEM" +
                std::string(static_cast<std::size_t>(ItemColumnWidth(folder)) + 1, ' ') +
                "MAX BID  ENDS (SITE TIME)     DESCRIPTION\n";
  for (int row = 0; row < kBidRows; ++row) {
    std::string line = RowText(row + 1, (*slots)[row], folder);
    line.insert(line.size() - 1, GroupColumn(groups, (*slots)[row]));
    answer.out += line;
  }
  return answer;
}

// One pass of the bid-entry engine over the rows `edit` makes of the saved ones; the list as
// it then is, or the engine's message.
BidsAnswer UpdatePass(
    const BidsCommand& command, BidsServices& services,
    const std::function<std::optional<std::string>(bid_entry::EntryRows&)>& edit) {
  bid_entry::BidListUpdate update(services.folder, services.siteClock, services.site);
  const bid_entry::EntryView opened = update.Open();
  if (Trimmed(opened.statusText) != "") return Refused(opened.statusText, command.json);
  bid_entry::EntryRows typed = opened.rows;
  if (const std::optional<std::string> refusal = edit(typed)) {
    return Refused(*refusal, command.json);
  }
  const bid_entry::EntryView done = update.Update(typed);
  if (Trimmed(done.statusText) != "") {
    BidsAnswer refused = Refused(done.statusText, command.json);
    if (!done.notice.empty() && !command.json) {
      refused.err = std::string(kBidsProgramName) + ": " + done.notice + "\n" + refused.err;
    }
    return refused;
  }
  return List(command, services.folder, {}, done.notice);
}

// The row holding `item`; "" finds a free row. An unreadable row is never free.
int RowOf(const bid_entry::EntryRows& rows, const std::string& item) {
  for (int row = 0; row < kBidRows; ++row) {
    if (!rows.unreadable[row] && Trimmed(rows.itemNumber[row]) == item) return row;
  }
  return -1;
}

// A live row in the order the bidder takes them, with what its group decides for it now.
struct PlannedBid {
  const BidSlot* slot = nullptr;
  DateTime fire;
  bidder::GroupDecision decision;
};

// The bid `kestrim-bids status` names, and the rows before it that the bidder will skip.
struct NextBid {
  std::optional<PlannedBid> bid;
  std::vector<PlannedBid> skipped;
};

// The live rows whose auction has not ended by `now`, by fire instant (list order on a tie),
// decided one after another as the bidder will, until one is not skipped.
NextBid ChooseNextBid(const BidSlots& slots, const DateTime& now, const DataFolder& folder,
                      const bidder::FolderGroupState& groupState) {
  std::vector<PlannedBid> live;
  for (const BidSlot& slot : slots) {
    if (IsLive(slot) && now < slot.EndTime()) live.push_back({&slot, FireInstant(slot), {}});
  }
  std::stable_sort(live.begin(), live.end(),
                   [](const PlannedBid& a, const PlannedBid& b) { return a.fire < b.fire; });
  NextBid next;
  for (PlannedBid& planned : live) {
    planned.decision = bidder::DecideByHistory(folder, groupState, planned.slot->itemNumber);
    if (planned.decision.kind != bidder::GroupDecision::Kind::Skip) {
      next.bid = planned;
      break;
    }
    next.skipped.push_back(planned);
  }
  return next;
}

// The group's words for a decision other than a plain bid; null for a plain bid.
json DecisionJson(const bidder::GroupDecision& decision) {
  return decision.kind == bidder::GroupDecision::Kind::Bid ? json(nullptr) : json(decision.text);
}

}  // namespace

BidsAnswer RunList(const BidsCommand& command, BidsServices& services) {
  return List(command, services.folder);
}

BidsAnswer RunAdd(const BidsCommand& command, BidsServices& services) {
  return UpdatePass(command, services,
                    [&](bid_entry::EntryRows& rows) -> std::optional<std::string> {
                      const std::string& item = command.operands[0];
                      int row = RowOf(rows, item);
                      if (row < 0) row = RowOf(rows, "");
                      if (row < 0) return "THE BID LIST IS FULL: REMOVE A ROW FIRST";
                      rows.itemNumber[row] = item;
                      rows.maxBid[row] = command.operands[1];
                      if (command.leadTime) rows.leadTime = *command.leadTime;
                      return std::nullopt;
                    });
}

// The operand is a row 1-5 or an item number (checked with the command line).
BidsAnswer RunRemove(const BidsCommand& command, BidsServices& services) {
  const std::string& target = command.operands[0];
  return UpdatePass(command, services,
                    [&](bid_entry::EntryRows& rows) -> std::optional<std::string> {
                      int row = -1;
                      if (target.size() == 1) {
                        row = target[0] - '1';
                        if (rows.unreadable[row])
                          return UnreadableRowMessage(row + 1, services.folder.ListFormat());
                        if (Trimmed(rows.itemNumber[row]).empty())
                          return "ROW " + target + " IS EMPTY";
                      } else {
                        row = RowOf(rows, target);
                        if (row < 0) return "ITEM " + target + " IS NOT IN THE BID LIST";
                      }
                      rows.itemNumber[row].clear();
                      rows.maxBid[row].clear();
                      rows.description[row].clear();
                      return std::nullopt;
                    });
}

BidsAnswer RunLead(const BidsCommand& command, BidsServices& services) {
  return UpdatePass(command, services,
                    [&](bid_entry::EntryRows& rows) -> std::optional<std::string> {
                      rows.leadTime = command.operands[0];
                      return std::nullopt;
                    });
}

BidsAnswer RunStatus(const BidsCommand& command, BidsServices& services) {
  std::string failure;
  const std::optional<BidSlots> slots = BidListFile::Read(services.folder, &failure);
  if (!slots) return Refused(failure, command.json);

  const std::filesystem::path lock = services.folder.File(bidder::kBidderLockFileName);
  const bool running = FolderLock::IsHeld(lock);
  const std::string holder = running ? FolderLock::Holder(lock) : "";

  // The next bid: the live row whose fire instant (end less lead time and 2 s) comes first
  // among those whose auction has not ended, in site time by the PC's clock, and that its group
  // lets the bidder bid on. A row the group rule skips is passed over, as the bidder will.
  const auto utc = std::chrono::floor<std::chrono::seconds>(services.pc.UtcNow());
  const DateTime now = SiteZoneRule::ToSiteTime(DateTime(utc));
  // One reading of the group file and the history for every row, and for what is shown of them.
  const bidder::FolderGroupState groupState = bidder::ReadFolderGroupState(services.folder);
  const NextBid next = ChooseNextBid(*slots, now, services.folder, groupState);
  const std::optional<BidGroups>& groups = groupState.groups;
  const std::vector<AuctionSummary> last =
      LastAuctions(ReadDataFile(services.folder.File(bidder::kHistoryFileName)).text.value_or(""),
                   kLastOutcomes);

  BidsAnswer answer;
  if (command.json) {
    json out = {{"ok", true}, {"bidder_running", running}, {"next_bid", nullptr}};
    if (running) out["bidder"] = holder;
    if (next.bid) {
      const BidSlot& slot = *next.bid->slot;
      out["next_bid"] = {{"item", Trimmed(slot.itemNumber)},
                         {"max_bid", slot.MaxBid().Text()},
                         {"fires", next.bid->fire.ToString()},
                         {"ends", slot.EndTime().ToString()},
                         {"group", GroupJson(groups, slot)},
                         {"group_decision", DecisionJson(next.bid->decision)}};
    }
    json skipped = json::array();
    for (const PlannedBid& planned : next.skipped) {
      skipped.push_back({{"item", Trimmed(planned.slot->itemNumber)},
                         {"fires", planned.fire.ToString()},
                         {"group", GroupJson(groups, *planned.slot)},
                         {"group_decision", planned.decision.text}});
    }
    out["skipped_bids"] = skipped;
    const auto textOrNull = [](const std::string& text) {
      return text.empty() ? json(nullptr) : json(text);
    };
    json outcomes = json::array();
    for (const AuctionSummary& auction : last) {
      outcomes.push_back({{"item", auction.item},
                          {"planned", textOrNull(auction.planned)},
                          {"outcome", textOrNull(auction.outcome)},
                          {"end", textOrNull(auction.end)},
                          {"result", textOrNull(auction.result)},
                          {"final", textOrNull(auction.final)},
                          {"price", textOrNull(auction.price)}});
    }
    out["last_outcomes"] = outcomes;
    answer.out = out.dump() + "\n";
    return answer;
  }
  answer.out += running ? "BIDDER RUNNING: " + (holder.empty() ? std::string("yes") : holder) + "\n"
                        : std::string("NO BIDDER RUNNING IN THIS FOLDER\n");
  if (next.bid) {
    const BidSlot& slot = *next.bid->slot;
    answer.out += "NEXT BID: ITEM " + Trimmed(slot.itemNumber) + ", MAX " + slot.MaxBid().Text() +
                  ", AT " + next.bid->fire.ToString() + " SITE TIME (AUCTION ENDS " +
                  slot.EndTime().ToString() + ")" + GroupColumn(groups, slot) + "\n";
    // Unsure, or held for an unreadable group: the bidder's own words.
    if (next.bid->decision.kind != bidder::GroupDecision::Kind::Bid) {
      answer.out += next.bid->decision.text + "\n";
    }
  } else {
    answer.out += "NEXT BID: NONE\n";
  }
  for (const PlannedBid& planned : next.skipped) {
    answer.out += "WILL BE SKIPPED: " + planned.decision.text + "\n";
  }
  answer.out += "LAST OUTCOMES:\n";
  if (last.empty()) answer.out += "  none\n";
  for (const AuctionSummary& auction : last) {
    const std::string when = auction.planned.empty() ? auction.end : auction.planned;
    std::string told = auction.outcome;
    if (!auction.result.empty()) {
      if (!told.empty()) told += " - ";
      told += auction.result;
    }
    if (told.empty()) told = "RESULT NOT KNOWN YET";
    answer.out.append("  ").append(when).append("  ").append(auction.item).append("  ");
    answer.out.append(told).append("\n");
  }
  return answer;
}

BidsAnswer RunGroup(const BidsCommand& command, BidsServices& services) {
  const GroupEdit edit = GroupItems(command, services.folder);
  if (!edit.done) return Refused(edit.message, command.json);
  return List(command, services.folder, edit.message);
}

BidsAnswer RunUngroup(const BidsCommand& command, BidsServices& services) {
  const GroupEdit edit = UngroupItems(command, services.folder);
  if (!edit.done) return Refused(edit.message, command.json);
  return List(command, services.folder, edit.message);
}

BidsAnswer RunSignIn(const BidsCommand& command, BidsServices& services) {
  const std::optional<std::string> userId = services.ask("EBAY USER ID: ", false);
  if (!userId || userId->empty()) return Refused(credentials::kEnterUserIdMessage, command.json);
  const std::optional<std::string> password = services.ask("EBAY PASSWORD: ", true);
  if (!password || password->empty()) {
    return Refused(credentials::kEnterPasswordMessage, command.json);
  }
  if (userId->size() > CredentialFile::kMaxTextLength ||
      password->size() > CredentialFile::kMaxTextLength) {
    return Refused(credentials::kTooLongMessage, command.json);
  }
  if (services.site.CheckUserIdAndPassword(*userId, *password) == PairVerdict::Rejected) {
    return Refused(credentials::kInvalidPairMessage, command.json);
  }
  try {
    CredentialFile::Write(services.folder, *userId, *password, services.settings.credentialKey);
  } catch (const CredentialFileError& error) {
    return Refused(error.what(), command.json);
  }
  const std::string message = "SIGN-IN DETAILS SAVED FOR " + *userId;
  BidsAnswer answer;
  answer.out =
      command.json ? json{{"ok", true}, {"message", message}}.dump() + "\n" : message + "\n";
  return answer;
}

BidsAnswer FailedAnswer(const std::string& message, int status, bool asJson) {
  BidsAnswer answer{.status = status};
  answer.err = std::string(kBidsProgramName) + ": " + message + "\n";
  if (asJson) {
    answer.out = json{{"ok", false}, {"error", message}, {"exit_status", status}}.dump() + "\n";
  }
  return answer;
}

BidsAnswer RunBidsCommand(const BidsCommand& command, BidsServices& services) {
  return command.verb->run(command, services);
}

}  // namespace kestrim::bids
