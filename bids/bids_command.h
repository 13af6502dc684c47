#pragma once
// The command line of kestrim-bids, the bid list from a terminal, over SSH or from a script:
//
//   kestrim-bids [--data-folder=user] [--json] sign-in
//   kestrim-bids [--data-folder=user] [--json] list
//   kestrim-bids [--data-folder=user] [--json] add ITEM MAX [--lead S]
//   kestrim-bids [--data-folder=user] [--json] remove ROW|ITEM
//   kestrim-bids [--data-folder=user] [--json] lead S
//   kestrim-bids [--data-folder=user] [--json] status
//   kestrim-bids [--data-folder=user] [--json] group G ITEM... [--wins N] [--if-unknown bid|skip]
//   kestrim-bids [--data-folder=user] [--json] ungroup ITEM...
//
// The user ID and the password are never arguments: sign-in reads them from the terminal
// without echo, or one per line from standard input when that is not a terminal.

#include <optional>
#include <string>
#include <vector>

namespace kestrim::bids {

enum class Verb { SignIn, List, Add, Remove, Lead, Status, Group, Ungroup };

struct BidsCommand {
  Verb verb = Verb::List;
  bool json = false;
  std::string item;      // add: the item number; remove: the item number or the row "1".."5"
  std::string maxBid;    // add: as typed, e.g. "25.50"
  std::string leadTime;  // add --lead, lead: whole seconds as typed
  std::string group;     // group: the group's name
  std::vector<std::string> items;  // group, ungroup: the item numbers
  std::string wins;                // group --wins: as typed; "" not given
  std::string ifUnknown;           // group --if-unknown: "bid" or "skip"; "" not given
};

inline constexpr int kBidsUsageExitStatus = 2;
inline constexpr const char* kBidsUsage =
    "usage: kestrim-bids [--data-folder=user] [--json] COMMAND\n"
    "  sign-in             store the eBay user ID and password (asked, never arguments)\n"
    "  list                the five rows of the bid list\n"
    "  add ITEM MAX [--lead S]  verify ITEM on the site and list it with maximum bid MAX\n"
    "  remove ROW|ITEM     take row 1-5, or the row of ITEM, off the list\n"
    "  lead S              the seconds before the end at which every bid is placed\n"
    "  status              next bid, last outcomes, and whether a bidder runs\n"
    "  group G ITEM... [--wins N] [--if-unknown bid|skip]\n"
    "                      bid on the items of group G only until N of them are won\n"
    "  ungroup ITEM...     take the items out of their groups\n";

// Parses the arguments after the program name (the data folder option already taken out).
// No value: `error` says what is wrong.
std::optional<BidsCommand> ParseBidsCommand(const std::vector<std::string>& arguments,
                                            std::string& error);

}  // namespace kestrim::bids
