#pragma once
// The auctions of the practice site and the bids on them. Outcomes follow from the bid, the
// high bid so far (a rival's maximum when the scenario gives one) and the site time passed in:
//
//   minimum bid   the price while nobody has bid, else price + increment
//   ended         site time at or after the end time ("Auction ended")
//   a new bid M   no high bidder yet: M becomes the high bid, the price stays
//                 the same bidder again: the maximum is raised, the price stays
//                 M above the high maximum H: M wins, price = min(M, H + increment)
//                 otherwise: outbid, price = min(H, M + increment) (ties go to the earlier bid)
//
//   a late bid    a scenario's rival bids its maximum at a set time before the end, after the
//                 bids of the suite, as a sniper of another user would (same rules as above)
//   ended early   the seller ends the listing at a set time before its end: the end moves
//                 there and nobody wins
// Both take effect when the site's time has reached them: each operation that is given the
// site time (and Advance) first applies every such event whose time has come.
//
// Signing in gives a session; each bid form handed to a session carries three fresh values
// (item-form token, form key, form pass value) that its confirmation must send back
// unchanged, together with the same item and maximum bid. A form may be confirmed again (a
// retried request), which bids again.
//
// Thread-safe: every operation takes one lock.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "amount.h"
#include "platform/date_time.h"
#include "scenario.h"

namespace kestrim::sandbox {

// The name under which the scenario's competing maximum bid is held.
inline constexpr const char* kRivalBidder = "rival_bidder";
// The name of the rival that bids late.
inline constexpr const char* kLateRivalBidder = "late_bidder";

struct Auction {
  std::string item;
  std::string title;
  DateTime end;  // site time
  Cents price = 0;
  Cents increment = 0;
  std::string highBidder;  // "" while nobody has bid
  Cents highMax = 0;
  int bids = 0;
  bool endedEarly = false;  // the seller ended it before its end time: nobody wins
  // Events still to come, in site time.
  std::optional<DateTime> lateBidAt;
  Cents lateBidMax = 0;
  std::optional<DateTime> endsEarlyAt;
  std::string longItem;  // the twelve-digit number of the same auction, or ""
  std::vector<std::string> buyingOptions{"AUCTION"};
};

Cents MinimumBid(const Auction& auction);

enum class BidOutcome {
  FormShown,     // the bid form with its three values
  HighBidder,    // "AcceptBid_HighBidder"
  Outbid,        // "document.OutbidForm.maxbid"
  BelowMinimum,  // "MakeBidErrorMinBid" on the form; the outbid page at confirmation
  Ended,         // "Auction ended"
  NoSession,     // "Authentication Error": no signed-in session cookie
  FormMismatch,  // "PageParseError": token, key, pass value, item or amount not the form's
  UserMismatch,  // "MakeBidErrorUserID": the confirmation names another user than the session
  UnknownItem,   // the invalid-item page
  BadAmount,     // "PageParseError": the maximum bid is no amount
  NotAuction,    // REST only: the item is not sold by auction
};

std::string_view BidOutcomeName(BidOutcome outcome);

struct BidForm {
  std::string uiid;  // item-form token
  std::string key;   // form key
  std::string pass;  // form pass value (a value of the page, not a password)
};

struct BidResult {
  BidOutcome outcome = BidOutcome::NoSession;
  Auction auction;    // the auction after the bid (empty item for UnknownItem)
  Cents maxBid = 0;   // the amount asked for, when it was one
  Cents minimum = 0;  // the minimum bid after the bid
  BidForm form;       // FormShown only
};

// A proxy bid through the REST APIs and what it did.
struct ProxyBidResult {
  BidOutcome outcome = BidOutcome::UnknownItem;  // HighBidder, Outbid, BelowMinimum, Ended,
                                                 // UnknownItem or NotAuction
  Auction auction;
  Cents minimum = 0;
  std::string proxyBidId;  // HighBidder and Outbid only
};

// One buyer's view of an auction they bid on (the Offer API's bidding resource).
struct BuyerBidding {
  Auction auction;
  bool highBidder = false;
  Cents maxAmount = 0;
  std::string proxyBidId;
};

struct Confirmation {
  std::string uiid;
  std::string key;
  std::string pass;
  std::string item;
  std::string maxBid;
  std::string user;
};

class AuctionHouse {
 public:
  // Fresh random text for session ids and form values; tests may hand in their own.
  using TokenSource = std::function<std::string()>;
  static std::string RandomToken();

  AuctionHouse(std::vector<Account> accounts, std::vector<Auction> auctions,
               TokenSource tokens = &RandomToken);

  bool CheckCredentials(const std::string& user, const std::string& password) const;
  // A new session id, or nullopt when the pair is not valid.
  std::optional<std::string> SignIn(const std::string& user, const std::string& password);
  bool HasSession(const std::string& session) const;

  // By the ten-digit item number or the twelve-digit one.
  std::optional<Auction> Find(const std::string& item) const;
  // Applies the late bids and early ends whose time has come by `now`.
  void Advance(const DateTime& now);

  // The REST APIs' bid: the same rules as a confirmed bid form, for a user the OAuth consent
  // named. `item` is either number.
  ProxyBidResult PlaceProxyBid(const std::string& user, const std::string& item, Cents maxBid,
                               const DateTime& now);
  // nullopt when the item is unknown or the user never bid on it.
  std::optional<BuyerBidding> Bidding(const std::string& user, const std::string& item) const;

  // `session` is "" when the request came without a session cookie.
  BidResult OpenBidForm(const std::string& session, const std::string& item,
                        const std::string& maxBid, const DateTime& now);
  BidResult Confirm(const std::string& session, const Confirmation& request, const DateTime& now);

 private:
  struct Form {
    std::string session;
    std::string item;
    Cents maxBid = 0;
    BidForm values;
  };
  BidOutcome PlaceBid(Auction& auction, const std::string& user, Cents maxBid);
  void AdvanceLocked(const DateTime& now);
  // The ten-digit number of `item` (either number), or "" when there is none.
  std::string Resolve(const std::string& item) const;
  template <typename Value>
  void Remember(std::map<std::string, Value>& table, std::deque<std::string>& order,
                const std::string& id, Value value);

  mutable std::mutex m_mutex;
  std::vector<Account> m_accounts;
  std::map<std::string, Auction> m_auctions;
  std::map<std::string, std::string> m_longItems;  // twelve-digit number -> ten-digit one
  struct ProxyBid {
    Cents maxAmount = 0;
    std::string id;
  };
  std::map<std::pair<std::string, std::string>, ProxyBid> m_proxyBids;  // (item, user) -> bid
  TokenSource m_tokens;
  std::map<std::string, std::string> m_sessions;  // session id -> user
  std::deque<std::string> m_sessionOrder;
  std::map<std::string, Form> m_forms;  // item-form token -> form
  std::deque<std::string> m_formOrder;
};

}  // namespace kestrim::sandbox
