// The commands of kestrim-bids, one row each: name, arguments, help, and what runs it
// (bids_runner.h). The usage text, `help COMMAND`, the argument count check and the dispatch
// all read this table.

#include <array>
#include <optional>
#include <string>

#include "bid_entry/bid_group_edit.h"
#include "bids/bids_command.h"
#include "bids/bids_runner.h"

namespace kestrim::bids {

namespace {

// A row is one digit 1-5; anything longer made of digits is an item number.
std::string CheckRemoveOperand(const BidsCommand& command) {
  const std::string& target = command.operands.front();
  const bool digits =
      !target.empty() && target.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return "remove: " + target + " is neither a row (1 to 5) nor an item number";
  if (target.size() == 1 && (target[0] < '1' || target[0] > '5')) {
    return "remove: there is no row " + target + " (rows are 1 to 5)";
  }
  return {};
}

std::string CheckLeadOperand(const BidsCommand& command) {
  return LeadTimeError(command.operands.front());
}

// --wins and --if-unknown by the group engine's rules (bid_entry/bid_group_edit.h).
std::string CheckGroupOptions(const BidsCommand& command) {
  const std::optional<std::string>& wins = command.wins;
  if (wins && !bid_entry::IsGroupWins(*wins)) {
    return "the wins must be 1 to 5 (got \"" + *wins + "\")";
  }
  const std::optional<std::string>& ifUnknown = command.ifUnknown;
  if (ifUnknown && !bid_entry::IsUnknownResultSetting(*ifUnknown)) {
    return "--if-unknown takes bid or skip (got \"" + *ifUnknown + "\")";
  }
  return {};
}

const std::array kVerbs{
    BidsVerb{.name = "sign-in",
             .summary = "store the eBay user ID and password (asked, never arguments)",
             .help = "Asks for the eBay user ID, then the password (without echo), checks them\n"
                     "with one sign-in on the site and stores them in wor.txt. When standard\n"
                     "input is not a terminal, one line each is read from it.\n",
             .run = RunSignIn},
    BidsVerb{.name = "list",
             .summary = "the five rows of the bid list",
             .help = "Shows the five rows of bid.txt (bid-rest.txt in a REST folder): item,\n"
                     "maximum bid, end in site time, description; \"-\" for an empty row.\n",
             .run = RunList,
             .list = ListUse::Reads},
    BidsVerb{.name = "add",
             .operands = "ITEM MAX",
             .summary = "verify ITEM on the site and list it with maximum bid MAX",
             .help = "Looks ITEM up on the site and lists it with the maximum bid MAX (25.50),\n"
                     "in its own row if it is listed already, else in the first empty row.\n"
                     "--lead S also sets the seconds before the end at which every bid goes out.\n",
             .run = RunAdd,
             .takesLead = true,
             .list = ListUse::Writes},
    BidsVerb{.name = "remove",
             .operands = "ROW|ITEM",
             .summary = "take row 1-5, or the row of ITEM, off the list",
             .help = "Takes row ROW (1 to 5), or the row listing the item number ITEM, off the\n"
                     "bid list.\n",
             .run = RunRemove,
             .check = CheckRemoveOperand,
             .list = ListUse::Writes},
    BidsVerb{.name = "lead",
             .operands = "S",
             .summary = "the seconds before the end at which every bid is placed",
             .help = "Sets the lead time of every row: each bid goes out S seconds (and the 2 s\n"
                     "a placement takes) before its auction's end.\n",
             .run = RunLead,
             .check = CheckLeadOperand,
             .list = ListUse::Writes},
    BidsVerb{.name = "status",
             .summary = "next bid, last outcomes and results, whether a bidder runs",
             .help = "Tells whether a bidder holds the folder (and which one), the next bid and\n"
                     "when it goes out in site time, and the last five auctions of history.txt:\n"
                     "the bid's outcome and the final result (WON or LOST, with the price).\n",
             .run = RunStatus,
             .list = ListUse::Reads},
    BidsVerb{.name = "group",
             .operands = "G ITEM...",
             .summary = "bid on the items of group G only until N of them are won",
             .help = "Puts the listed items in group G (groups.txt beside the bid list): the\n"
                     "bidder bids on them in end order and on none of the rest once the group\n"
                     "has --wins N of them (1 to 5, default 1). --if-unknown bid|skip: what it\n"
                     "does when an earlier item's result cannot be read in time (default bid).\n",
             .run = RunGroup,
             .check = CheckGroupOptions,
             .takesGroupOptions = true,
             .repeatsLast = true,
             .list = ListUse::Reads},
    BidsVerb{.name = "ungroup",
             .operands = "ITEM...",
             .summary = "take the items out of their groups",
             .help = "Takes the listed items out of their groups; a group left with no item is\n"
                     "forgotten.\n",
             .run = RunUngroup,
             .repeatsLast = true,
             .list = ListUse::Reads},
};

}  // namespace

std::span<const BidsVerb> BidsVerbs() { return kVerbs; }

}  // namespace kestrim::bids
