/*
 * Runs the auctions: bids arrive through page forms or from the REST side, and both end in
 * PlaceBid, which alone settles price and high bidder. On the page path SignIn gives a session,
 * OpenBidForm checks the bid and remembers a form, and Confirm must find that form again before it
 * bids; PlaceProxyBid needs neither session nor form. Apart from CheckCredentials and RandomToken,
 * the public methods lock m_mutex and hand out copies, so the private helpers expect the lock to
 * be held already.
 */
#include "auction_house.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace kestrim::sandbox {
namespace {

// Sessions and forms kept at most; the oldest go first, so a client that asks for forms in a
// loop cannot grow the site without bound.
constexpr std::size_t kMaxRemembered = 10000;

}  // namespace

// With price 1000 and increment 50 the first bidder needs 1000; once somebody holds the high bid,
// 1050 is needed.
Cents MinimumBid(const Auction& auction) {
  return auction.highBidder.empty() ? auction.price : auction.price + auction.increment;
}

std::string_view BidOutcomeName(BidOutcome outcome) {
  switch (outcome) {
    case BidOutcome::FormShown:
      return "bid_form";
    case BidOutcome::HighBidder:
      return "high_bidder";
    case BidOutcome::Outbid:
      return "outbid";
    case BidOutcome::BelowMinimum:
      return "below_minimum";
    case BidOutcome::Ended:
      return "auction_ended";
    case BidOutcome::NoSession:
      return "authentication_error";
    case BidOutcome::FormMismatch:
      return "form_mismatch";
    case BidOutcome::UserMismatch:
      return "user_mismatch";
    case BidOutcome::UnknownItem:
      return "invalid_item";
    case BidOutcome::BadAmount:
      return "bad_amount";
    case BidOutcome::NotAuction:
      return "not_auction";
  }
  // Reached only by a value outside the enumerators, since the switch names them all.
  return "unknown";
}

// Twelve random bytes become 24 uppercase hex digits, high half first: 0xA7 gives "A7". Throws
// rather than return a predictable token when the generator fails.
std::string AuctionHouse::RandomToken() {
  std::array<unsigned char, 12> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("no random bytes for a session token");
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string token;
  for (const unsigned char byte : bytes) {
    token.push_back(kHex[byte >> 4]);
    token.push_back(kHex[byte & 0x0F]);
  }
  return token;
}

AuctionHouse::AuctionHouse(std::vector<Account> accounts, std::vector<Auction> auctions,
                           TokenSource tokens)
    : m_accounts(std::move(accounts)), m_tokens(std::move(tokens)) {
  for (Auction& auction : auctions) {
    // Recorded before the next statement, which moves the auction away. For a repeated item number
    // emplace keeps the first auction.
    if (!auction.longItem.empty()) m_longItems.emplace(auction.longItem, auction.item);
    m_auctions.emplace(auction.item, std::move(auction));
  }
}

std::string AuctionHouse::Resolve(const std::string& item) const {
  if (m_auctions.contains(item)) return item;
  const auto it = m_longItems.find(item);
  return it == m_longItems.end() ? std::string() : it->second;
}

// Takes no lock: m_accounts does not change after construction. SignIn relies on this and calls it
// before locking.
bool AuctionHouse::CheckCredentials(const std::string& user, const std::string& password) const {
  return std::any_of(m_accounts.begin(), m_accounts.end(), [&](const Account& account) {
    return account.user == user && account.password == password;
  });
}

// Stores the value and drops the oldest ids once more than kMaxRemembered are queued. Ids must be
// fresh: one queued twice would be erased when its older place reaches the front, although it was
// stored again later.
template <typename Value>
void AuctionHouse::Remember(std::map<std::string, Value>& table, std::deque<std::string>& order,
                            const std::string& id, Value value) {
  table[id] = std::move(value);
  order.push_back(id);
  while (order.size() > kMaxRemembered) {
    table.erase(order.front());
    order.pop_front();
  }
}

std::optional<std::string> AuctionHouse::SignIn(const std::string& user,
                                                const std::string& password) {
  if (!CheckCredentials(user, password)) return std::nullopt;
  std::lock_guard lock(m_mutex);
  // The token source runs under m_mutex, here and in the bid methods, so it must not call back
  // into this object; the mutex cannot be locked twice by one thread.
  const std::string session = m_tokens();
  Remember(m_sessions, m_sessionOrder, session, user);
  return session;
}

bool AuctionHouse::HasSession(const std::string& session) const {
  std::lock_guard lock(m_mutex);
  return m_sessions.contains(session);
}

// Returns a copy, which the caller may read without the lock. It is given no time, so due events
// show only if Advance or a page bid has applied them already.
std::optional<Auction> AuctionHouse::Find(const std::string& item) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_auctions.find(Resolve(item));
  if (it == m_auctions.end()) return std::nullopt;
  return it->second;
}

void AuctionHouse::Advance(const DateTime& now) {
  std::lock_guard lock(m_mutex);
  AdvanceLocked(now);
}

// The caller holds m_mutex. Each event is reset once its time has come, so it takes effect a
// single time however often this runs.
void AuctionHouse::AdvanceLocked(const DateTime& now) {
  for (auto& entry : m_auctions) {
    Auction& auction = entry.second;
    // Called at two places below, before or after the late bid, and does nothing once the event is
    // reset. A time at or past the regular end is dropped without marking the auction as ended
    // early.
    const auto endEarly = [&auction, &now] {
      if (!auction.endsEarlyAt || now < *auction.endsEarlyAt) return;
      if (*auction.endsEarlyAt < auction.end) {
        auction.end = *auction.endsEarlyAt;
        auction.endedEarly = true;
      }
      auction.endsEarlyAt.reset();
    };
    // In the order they happen: a listing ended early takes no later bid.
    if (auction.endsEarlyAt && (!auction.lateBidAt || *auction.endsEarlyAt <= *auction.lateBidAt)) {
      endEarly();
    }
    if (auction.lateBidAt && now >= *auction.lateBidAt) {
      // Example: with an early end at 11:50 and a late bid at 11:55, the end has already moved to
      // 11:50 and the bid is dropped. With the early end at 11:57 the bid is placed first, then
      // the end moves.
      if (*auction.lateBidAt < auction.end) PlaceBid(auction, kLateRivalBidder, auction.lateBidMax);
      auction.lateBidAt.reset();
    }
    endEarly();
  }
}

// The order of the checks decides the answer: a bad amount on an ended auction reports Ended. The
// minimum holds here for the current high bidder too, unlike in Confirm.
BidResult AuctionHouse::OpenBidForm(const std::string& session, const std::string& item,
                                    const std::string& maxBid, const DateTime& now) {
  std::lock_guard lock(m_mutex);
  AdvanceLocked(now);
  BidResult result;
  if (!m_sessions.contains(session)) return result;  // NoSession
  const auto it = m_auctions.find(item);
  if (it == m_auctions.end()) {
    result.outcome = BidOutcome::UnknownItem;
    return result;
  }
  result.auction = it->second;
  result.minimum = MinimumBid(it->second);
  if (now >= it->second.end) {
    result.outcome = BidOutcome::Ended;
    return result;
  }
  const auto amount = ParseAmount(maxBid);
  if (!amount) {
    result.outcome = BidOutcome::BadAmount;
    return result;
  }
  result.maxBid = *amount;
  if (*amount < result.minimum) {
    result.outcome = BidOutcome::BelowMinimum;
    return result;
  }
  result.outcome = BidOutcome::FormShown;
  // Braces evaluate from left to right, so a token source handed in supplies uiid, key and pass in
  // that order.
  result.form = BidForm{m_tokens(), m_tokens(), m_tokens()};
  Remember(m_forms, m_formOrder, result.form.uiid, Form{session, item, *amount, result.form});
  return result;
}

BidResult AuctionHouse::Confirm(const std::string& session, const Confirmation& request,
                                const DateTime& now) {
  std::lock_guard lock(m_mutex);
  AdvanceLocked(now);
  BidResult result;
  const auto user = m_sessions.find(session);
  if (user == m_sessions.end()) return result;  // NoSession
  const auto form = m_forms.find(request.uiid);
  const auto amount = ParseAmount(request.maxBid);
  // Amounts are compared in cents, so "12.5" confirms a form opened with "12.50". Text that is no
  // amount counts as a mismatch, not as BadAmount.
  const bool formMatches =
      form != m_forms.end() && form->second.session == session &&
      form->second.values.key == request.key && form->second.values.pass == request.pass &&
      form->second.item == request.item && amount && *amount == form->second.maxBid;
  const auto auction = m_auctions.find(request.item);
  // Filled in before the checks, so that a refusal also carries the state of the auction.
  if (auction != m_auctions.end()) {
    result.auction = auction->second;
    result.minimum = MinimumBid(auction->second);
  }
  if (!formMatches || auction == m_auctions.end()) {
    result.outcome = BidOutcome::FormMismatch;
    return result;
  }
  result.maxBid = *amount;
  if (request.user != user->second) {
    result.outcome = BidOutcome::UserMismatch;
    return result;
  }
  if (now >= auction->second.end) {
    result.outcome = BidOutcome::Ended;
    return result;
  }
  // The price may have risen since the form was opened, so the minimum is tested again. The high
  // bidder is let through because PlaceBid can only raise their maximum, never lower it.
  if (*amount < MinimumBid(auction->second) && auction->second.highBidder != user->second) {
    result.outcome = BidOutcome::BelowMinimum;
    return result;
  }
  result.outcome = PlaceBid(auction->second, user->second, *amount);
  // Copied again because PlaceBid has changed the auction since the first copy.
  result.auction = auction->second;
  result.minimum = MinimumBid(auction->second);
  return result;
}

ProxyBidResult AuctionHouse::PlaceProxyBid(const std::string& user, const std::string& item,
                                           Cents maxBid, const DateTime& now) {
  std::lock_guard lock(m_mutex);
  ProxyBidResult result;
  const auto auction = m_auctions.find(Resolve(item));
  if (auction == m_auctions.end()) return result;  // UnknownItem
  result.auction = auction->second;
  result.minimum = MinimumBid(auction->second);
  const auto& options = auction->second.buyingOptions;
  if (std::find(options.begin(), options.end(), "AUCTION") == options.end()) {
    result.outcome = BidOutcome::NotAuction;
    return result;
  }
  if (now >= auction->second.end) {
    result.outcome = BidOutcome::Ended;
    return result;
  }
  if (maxBid < MinimumBid(auction->second) && auction->second.highBidder != user) {
    result.outcome = BidOutcome::BelowMinimum;
    return result;
  }
  result.outcome = PlaceBid(auction->second, user, maxBid);
  result.auction = auction->second;
  result.minimum = MinimumBid(auction->second);
  // Keyed by the auction's own item number, so both numbers lead to one entry. An outbid buyer
  // gets an entry too; a later, lower bid keeps the old maximum but replaces the id.
  ProxyBid& bid = m_proxyBids[{auction->second.item, user}];
  bid.maxAmount = std::max(bid.maxAmount, maxBid);
  bid.id = m_tokens();
  result.proxyBidId = bid.id;
  return result;
}

std::optional<BuyerBidding> AuctionHouse::Bidding(const std::string& user,
                                                  const std::string& item) const {
  std::lock_guard lock(m_mutex);
  const auto auction = m_auctions.find(Resolve(item));
  if (auction == m_auctions.end()) return std::nullopt;
  const auto bid = m_proxyBids.find({auction->second.item, user});
  if (bid == m_proxyBids.end()) return std::nullopt;
  // Whether the user leads is worked out from the auction as it stands now, so a rival's later bid
  // turns it false without touching the stored entry.
  return BuyerBidding{auction->second, auction->second.highBidder == user, bid->second.maxAmount,
                      bid->second.id};
}

// Tests neither the end time nor the minimum; callers check what applies to them first. Example
// with increment 50 and high maximum 2000: a rival's 2500 wins at 2050, 2020 wins at 2020, 1500
// loses and lifts the price to 1550, and a tie at 2000 loses and lifts it to 2000.
BidOutcome AuctionHouse::PlaceBid(Auction& auction, const std::string& user, Cents maxBid) {
  if (auction.highBidder.empty()) {
    auction.highBidder = user;
    auction.highMax = maxBid;
    ++auction.bids;
    return BidOutcome::HighBidder;
  }
  // A leader raising their own maximum bids against nobody, so neither price nor bid count moves.
  if (auction.highBidder == user) {
    auction.highMax = std::max(auction.highMax, maxBid);
    return BidOutcome::HighBidder;
  }
  ++auction.bids;
  if (maxBid > auction.highMax) {
    auction.price = std::min(maxBid, auction.highMax + auction.increment);
    auction.highBidder = user;
    auction.highMax = maxBid;
    return BidOutcome::HighBidder;
  }
  // The outer max keeps the price from falling when a losing bid lies well below it: at price
  // 1550, a bid of 1200 would otherwise give 1250.
  auction.price = std::max(auction.price, std::min(auction.highMax, maxBid + auction.increment));
  return BidOutcome::Outbid;
}

}  // namespace kestrim::sandbox
