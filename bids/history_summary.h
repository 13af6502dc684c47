#pragma once
// The last auctions of a folder's history.txt (bidder/attempt_history.h), for
// `kestrim-bids status`: each attempt line with its outcome, joined with the final result line
// that the bidder adds for the same item and end once the auction is over.

#include <string>
#include <vector>

namespace kestrim::bids {

struct AuctionSummary {
  std::string item;
  std::string planned;  // site time of the bid; "" for a result whose attempt is older
  std::string outcome;  // the bid's outcome; "" likewise
  std::string end;      // site time of the auction's end; "" when the attempt owed no check
  std::string result;   // "WON ITEM n AT $12.50"...; "" while not known
  std::string final;    // "won", "lost", "sold" (no user ID to compare), "not sold", or ""
  std::string price;    // "12.50" when it sold, else ""
};

// The field `name` of a history line ("item=1000000101\tplanned=..."); "" when absent.
std::string HistoryField(const std::string& line, const std::string& name);

// The last `count` auctions of the history file's text, oldest first.
std::vector<AuctionSummary> LastAuctions(const std::string& historyText, std::size_t count);

}  // namespace kestrim::bids
