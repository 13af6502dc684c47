#include "bids/history_summary.h"

#include <deque>
#include <sstream>

namespace kestrim::bids {

namespace {

// The result text's verdict and price, as the result check words it (bidder/result_check.h).
void ReadResult(AuctionSummary& auction) {
  const std::string& text = auction.result;
  const std::size_t dollar = text.rfind(" $");
  const bool sold = dollar != std::string::npos;
  auction.price = sold ? text.substr(dollar + 2) : "";
  if (text.starts_with("WON ITEM ")) {
    auction.final = "won";
  } else if (text.starts_with("LOST ITEM ")) {
    auction.final = "lost";
  } else if (text.starts_with("ITEM ") && sold) {
    auction.final = "sold";
  } else if (text.starts_with("ITEM ")) {
    auction.final = "not sold";
  } else {
    auction.final.clear();  // no result could be read ("NO RESULT FOR ITEM ...")
  }
}

}  // namespace

std::string HistoryField(const std::string& line, const std::string& name) {
  const std::string key = name + "=";
  std::size_t start = line.rfind("\t" + key);
  start = start == std::string::npos ? (line.starts_with(key) ? 0 : std::string::npos) : start + 1;
  if (start == std::string::npos) return {};
  start += key.size();
  return line.substr(start, line.find('\t', start) - start);
}

std::vector<AuctionSummary> LastAuctions(const std::string& historyText, std::size_t count) {
  std::deque<AuctionSummary> auctions;
  std::istringstream history(historyText);
  for (std::string line; std::getline(history, line);) {
    AuctionSummary read{.item = HistoryField(line, "item"),
                        .planned = HistoryField(line, "planned"),
                        .outcome = HistoryField(line, "outcome"),
                        .end = HistoryField(line, "end"),
                        .result = HistoryField(line, "result")};
    if (read.item.empty()) continue;
    if (!read.result.empty()) {
      // The result belongs to the latest attempt on the same item and end still without one.
      AuctionSummary* attempt = nullptr;
      for (auto it = auctions.rbegin(); it != auctions.rend() && attempt == nullptr; ++it) {
        if (it->item == read.item && it->end == read.end && it->result.empty()) attempt = &*it;
      }
      if (attempt != nullptr) {
        attempt->result = read.result;
        ReadResult(*attempt);
        continue;
      }
      ReadResult(read);
    }
    auctions.push_back(std::move(read));
    if (auctions.size() > count) auctions.pop_front();
  }
  return {auctions.begin(), auctions.end()};
}

}  // namespace kestrim::bids
