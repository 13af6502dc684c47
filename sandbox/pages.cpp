/*
 * Builds the site's HTML answers as strings from the values handed in, and keeps no state between
 * calls. The caller decides how a sign-in or bid turned out and picks the page for it; only the
 * item page works out a state of its own, from the auction and the time it is given. Small helpers
 * supply the shared head, foot, amounts and item line. WithLongLines stands apart: it takes a
 * finished page and pads it.
 */
#include "pages.h"

#include "site_zone.h"

namespace kestrim::sandbox {
namespace {

std::string Dollars(Cents amount) { return "US $" + FormatAmount(amount); }

// Bidder names are shown as eBay does: "d***o".
std::string MaskedBidder(const std::string& user) {
  // An empty name means that nobody has bid. One or two characters are hidden whole, since first
  // and last letter would give away all of "ab"; "bob" becomes "b***b".
  if (user.empty()) return "none";
  if (user.size() < 3) return "***";
  return user.substr(0, 1) + "***" + user.substr(user.size() - 1);
}

// The title goes in as it stands; the callers here pass fixed text.
std::string Head(const std::string& title) {
  return "<!DOCTYPE html>\n<html><head><title>" + title +
         "</title>\n<meta charset=\"utf-8\"></head>\n<body>\n";
}

const char* const kFoot = "</body></html>\n";

std::string ItemLine(const Auction& auction) {
  // Escaped, so that a title cannot hold a double quote and with it a second name="key".
  return "<p>Item " + auction.item + ": " + EscapeHtml(auction.title) + "</p>\n";
}

}  // namespace

// Makes one pass over the input, so the ampersands it writes are not escaped again: a<b & "c"
// becomes a&lt;b &amp; &quot;c&quot;. Call it once per text, as a second call would turn &lt; into
// &amp;lt;. Single quotes pass unchanged, so the result fits element text and double-quoted
// attributes, not single-quoted ones.
std::string EscapeHtml(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped.push_back(c);
    }
  }
  return escaped;
}

// Shows the largest unit that is not zero with the next one below it and drops the rest, so 1 day,
// 3 hours and 20 minutes reads "1 day 3 hours". Minutes are the largest unit of the last case even
// at zero: 45 seconds reads "0 mins 45 secs". Zero or negative spans read "Ended".
std::string TimeLeftText(DateTimeSpan left) {
  if (left.TotalSeconds() <= 0) return "Ended";
  // Everything but 1 takes the plural, zero included.
  auto part = [](std::int64_t count, const char* unit) {
    return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
  };
  if (left.Days() > 0) return part(left.Days(), "day") + " " + part(left.Hours(), "hour");
  if (left.Hours() > 0) return part(left.Hours(), "hour") + " " + part(left.Minutes(), "min");
  return part(left.Minutes(), "min") + " " + part(left.Seconds(), "sec");
}

std::string HomePage(const SiteHosts& hosts) {
  return Head("eBay practice site") + "<h1>Practice auctions</h1>\n" +
         "<p>This is a practice auction site on this computer. Item pages live on " + hosts.item +
         ", sign-in on " + hosts.signIn + " and bids on " + hosts.bid + ".</p>\n" + kFoot;
}

// Shows one of three states: running, sold, or ended without a sale. All of them are judged
// against the single `now` passed in, so the rows, the notice and the bid link of one page agree
// with each other.
std::string ItemPage(const Auction& auction, const SiteHosts& hosts, const DateTime& now) {
  // Made once, so that the title and the "Ends:" row carry the same text.
  const std::string endText = EndTimeText(auction.end);
  std::string page = "<!DOCTYPE html>\n<html><head><title>eBay: " + auction.title + " (Item " +
                     auction.item + " end time " + endText + ")</title>\n" +
                     "<meta charset=\"utf-8\"></head>\n<body>\n";
  page += "<h1>" + EscapeHtml(auction.title) + "</h1>\n";
  // The end instant itself counts as ended, which agrees with TimeLeftText, where a span of zero
  // reads "Ended".
  const bool ended = now >= auction.end;
  // A listing the seller ended early is not sold even if it has a high bidder, so it gets no
  // winner rows and the "did not sell" line instead.
  const bool sold = ended && !auction.endedEarly && !auction.highBidder.empty();
  if (ended) {
    page += "<p class=\"ended\">Bidding has ended on this item.</p>\n";
    if (auction.endedEarly) {
      page += "<p class=\"endedEarly\">The seller ended this listing early.</p>\n";
    }
  }
  page += "<table class=\"item\">\n";
  page += "<tr><td>Item number:</td><td>" + auction.item + "</td></tr>\n";
  if (sold) {
    // The winner is named in full once the auction is over.
    page += "<tr><td>Winning bid:</td><td>" + Dollars(auction.price) + "</td></tr>\n";
    page += "<tr><td>Winning bidder:</td><td>" + EscapeHtml(auction.highBidder) + "</td></tr>\n";
  } else if (!ended) {
    // While bidding runs the bidder is masked. An auction that ended unsold gets neither this pair
    // of rows nor the winner's.
    page += "<tr><td>Current bid:</td><td>" + Dollars(auction.price) + "</td></tr>\n";
    page += "<tr><td>High bidder:</td><td>" + MaskedBidder(auction.highBidder) + "</td></tr>\n";
  }
  page += "<tr><td>Bids:</td><td>" + std::to_string(auction.bids) + "</td></tr>\n";
  page += "<tr><td>Time left:</td><td>" + TimeLeftText(auction.end - now) + "</td></tr>\n";
  page += "<tr><td>Ends:</td><td>" + endText + "</td></tr>\n";
  page += "</table>\n";
  if (!ended) {
    // The & between the query's parameters is written &amp; because it stands inside an attribute;
    // a browser turns it back before it follows the link.
    page += "<p><a href=\"http://" + hosts.bid +
            "/ws/eBayISAPI.dll?MfcISAPICommand=MakeBid&amp;item=" + auction.item +
            "\">Place a bid</a> (minimum " + Dollars(MinimumBid(auction)) + ")</p>\n";
  } else if (!sold) {
    page += "<p>This item did not sell.</p>\n";
  }
  return page + kFoot;
}

// Takes the number as text, not an Auction, so it can answer for an item that has none; the text
// is escaped because it may then hold anything.
std::string InvalidItemPage(const std::string& item) {
  return "<!DOCTYPE html>\n<html><head><title>Invalid Item</title></head>\n<body>\n"
         "<p>The item you requested (" +
         EscapeHtml(item) + ") is invalid, has been removed, or is no longer available.</p>\n" +
         kFoot;
}

// The command is a hidden field because a form sent by GET replaces the query of its action
// address with its own fields. The host names and the home address go into the attributes
// unescaped, so they must not hold a double quote.
std::string SignInPage(const SiteHosts& hosts) {
  return Head("eBay: Sign In") + "<h1>Sign in</h1>\n" +
         "<form name=\"SignInForm\" method=\"get\" action=\"https://" + hosts.signIn +
         "/ws/eBayISAPI.dll\">\n" +
         "<input type=\"hidden\" name=\"MfcISAPICommand\" value=\"SignInWelcome\">\n" +
         "<input type=\"hidden\" name=\"ru\" value=\"" + hosts.homeAddress + "\">\n" +
         "<p>User ID <input type=\"text\" name=\"userid\" size=\"25\"></p>\n" +
         "<p>Password <input type=\"password\" name=\"pass\" size=\"25\"></p>\n" +
         "<p><input type=\"submit\" value=\"Sign in\"></p>\n</form>\n" +
         "<p>New here? <a href=\"http://" + hosts.signIn +
         "/ws2/eBayISAPI.dll?RegisterEnterInfo&amp;key=register\">Register</a></p>\n" + kFoot;
}

std::string SignedInPage(const std::string& user) {
  return Head("eBay: Signed in") + "<p>Welcome to eBay, " + EscapeHtml(user) +
         ". You are signed in.</p>\n" + kFoot;
}

// Has the same title as SignInPage, so a client can tell the two apart only by the body: this one
// has no form.
std::string SignInRefusedPage() {
  return Head("eBay: Sign In") +
         "<p>The user ID or password you entered is not valid.</p>\n"
         "<p>Please check them and try again.</p>\n" +
         kFoot;
}

// The action has no host, so the confirmation goes back to the host that served the page. The
// three form values are written unescaped and must not hold a double quote. The maximum bid
// appears twice, as a bare amount in the hidden field and with the currency in the visible text.
std::string BidFormPage(const Auction& auction, Cents maxBid, const BidForm& form) {
  // The three values come first, before any text of the scenario, so that a title cannot
  // hold an earlier "uiid" than the form's own.
  return Head("eBay: Review and confirm your bid") + "<h1>Review and confirm your bid</h1>\n" +
         "<form name=\"ConfirmForm\" method=\"get\" action=\"/ws/eBayISAPI.dll\">\n" +
         "<input type=\"hidden\" name=\"uiid\" value=\"" + form.uiid + "\">\n" +
         "<input type=\"hidden\" name=\"key\" value=\"" + form.key + "\">\n" +
         "<input type=\"hidden\" name=\"pass\" value=\"" + form.pass + "\">\n" +
         "<input type=\"hidden\" name=\"MfcISAPICommand\" value=\"MakeBid\">\n" +
         "<input type=\"hidden\" name=\"item\" value=\"" + auction.item + "\">\n" +
         "<input type=\"hidden\" name=\"maxbid\" value=\"" + FormatAmount(maxBid) + "\">\n" +
         "<input type=\"hidden\" name=\"mode\" value=\"1\">\n" + ItemLine(auction) +
         "<p>Current bid: " + Dollars(auction.price) + "</p>\n" +
         "<p>Your maximum bid: " + Dollars(maxBid) + "</p>\n" +
         "<p><input type=\"submit\" value=\"Confirm bid\"></p>\n</form>\n" + kFoot;
}

// The minimum comes from the caller, so the page can name the very amount the bid was checked
// against.
std::string BelowMinimumPage(const Auction& auction, Cents maxBid, Cents minimum) {
  return Head("eBay: Bid too low") + "<p class=\"MakeBidErrorMinBid\">Your maximum bid of " +
         Dollars(maxBid) + " is below the minimum bid of " + Dollars(minimum) + ".</p>\n" +
         ItemLine(auction) + kFoot;
}

// Shows the price the auction holds when it is passed in; to show the price after the bid, apply
// the bid first.
std::string HighBidderPage(const Auction& auction, Cents maxBid) {
  return Head("eBay: Bid accepted") +
         "<div id=\"AcceptBid_HighBidder\">You are the current high bidder.</div>\n" +
         ItemLine(auction) + "<p>Current bid: " + Dollars(auction.price) + "</p>\n" +
         "<p>Your maximum bid: " + Dollars(maxBid) + "</p>\n" + kFoot;
}

// The script finds the input through the names OutbidForm and maxbid, so renaming either one in
// the form means changing the script too.
std::string OutbidPage(const Auction& auction, Cents maxBid, Cents minimum) {
  return Head("eBay: Outbid") + "<p>You have been outbid by another bidder's maximum bid.</p>\n" +
         ItemLine(auction) + "<p>Your maximum bid: " + Dollars(maxBid) + "</p>\n" +
         "<p>Current bid: " + Dollars(auction.price) + "</p>\n" +
         "<form name=\"OutbidForm\" method=\"get\" action=\"/ws/eBayISAPI.dll\">\n" +
         "<p>Bid again, " + Dollars(minimum) +
         " or more: " + "<input type=\"text\" name=\"maxbid\" size=\"10\"></p>\n</form>\n" +
         "<script>document.OutbidForm.maxbid.focus();</script>\n" + kFoot;
}

std::string AuctionEndedPage(const Auction& auction) {
  return Head("eBay: Bidding closed") + "<p class=\"error\">Auction ended: bidding on item " +
         auction.item + " has closed.</p>\n" + kFoot;
}

std::string AuthenticationErrorPage() {
  return Head("eBay: Authentication Error") +
         "<p>Please sign in before you bid. Your session is missing or has expired.</p>\n" + kFoot;
}

std::string PageParseErrorPage() {
  return Head("eBay: Bid not accepted") +
         "<p class=\"PageParseError\">The bid could not be read: it does not match the bid form "
         "it came from. Please start your bid again.</p>\n" +
         kFoot;
}

std::string UserIdErrorPage() {
  return Head("eBay: Bid not accepted") +
         "<p class=\"MakeBidErrorUserID\">The user ID of this bid is not the signed-in "
         "user.</p>\n" +
         kFoot;
}

// The path is text from outside this code, so it is escaped before it is echoed.
std::string NotFoundPage(const std::string& path) {
  return "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n<body>\n"
         "<h1>Not Found</h1>\n<p>The requested URL " +
         EscapeHtml(path) + " was not found on this server.</p>\n" + kFoot;
}

std::string ServerErrorPage() {
  // The literal and kFoot are both plain character pointers here, which + cannot join; making one
  // a std::string lets it compile.
  return "<!DOCTYPE html>\n<html><head><title>Internal Server Error</title></head>\n<body>\n"
         "<h1>Internal Server Error</h1>\n<p>The server could not complete the request.</p>\n" +
         std::string(kFoot);
}

std::string MethodNotAllowedPage() {
  return "<!DOCTYPE html>\n<html><head><title>Method Not Allowed</title></head>\n<body>\n"
         "<p>Only GET requests are served here.</p>\n" +
         std::string(kFoot);
}

// Puts `length` spaces before each line and leaves the line itself untouched, so text within a
// line stays in one piece. With length 2, "a\nb" becomes "  a\n  b". A newline at the end starts
// no further line, and an empty page stays empty.
std::string WithLongLines(const std::string& page, std::size_t length) {
  const std::string filler(length, ' ');
  std::string result;
  std::size_t start = 0;
  while (start < page.size()) {
    const std::size_t end = page.find('\n', start);
    // The newline belongs to the line it ends. A last line without one runs to the end of the
    // page, which also ends the loop.
    const std::size_t stop = end == std::string::npos ? page.size() : end + 1;
    result += filler;
    result.append(page, start, stop - start);
    start = stop;
  }
  return result;
}

}  // namespace kestrim::sandbox
