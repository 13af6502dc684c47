#pragma once
// The pages of the practice site. The suite reads them piece by piece (at most 1023
// characters, ending after a line feed) and looks for fixed markers, so every marker and every
// value the suite cuts out stands on a short line of its own, and no page carries a marker it
// does not mean. The lines the suite reads:
//
//   item page        <html><head><title>eBay: Brass ship clock (Item 1000000001 end time Dec-24-26
//   18:30:00 PST)</title> invalid item     <html><head><title>Invalid Item</title></head> sign-in
//   page     <a href="http://SIGNIN/ws2/eBayISAPI.dll?RegisterEnterInfo&amp;key=register"> signed
//   in        <p>Welcome to eBay, demo. You are signed in.</p> refused          <p>The user ID or
//   password you entered is not valid.</p> bid form         <input type="hidden" name="uiid"
//   value="TOKEN">
//                    <input type="hidden" name="key" value="KEY">
//                    <input type="hidden" name="pass" value="PASS">
//   below minimum    <p class="MakeBidErrorMinBid">...
//   high bidder      <div id="AcceptBid_HighBidder">...
//   outbid           <script>document.OutbidForm.maxbid.focus();</script>
//   ended            <p class="error">Auction ended: ...
//   no session       <title>eBay: Authentication Error</title>
//   form mismatch    <p class="PageParseError">...
//   other user       <p class="MakeBidErrorUserID">...
//   ended item page  <p class="ended">Bidding has ended on this item.</p>
//                    <p class="endedEarly">The seller ended this listing early.</p>  (if so)
//                    <tr><td>Winning bid:</td><td>US $12.50</td></tr>      (when it sold)
//                    <tr><td>Winning bidder:</td><td>demo</td></tr>        (when it sold)
//
// The item-form token is the text between the double quotes after the first "=" that follows
// "uiid"; the key starts 14 characters after the "=" of name="key", the pass value 15
// characters after the "=" of name="pass". The title runs from "><title>eBay: " to the first
// "("; the date starts 10 characters after " end time". Titles are written as the scenario
// gives them.

#include <string>

#include "auction_house.h"
#include "platform/date_time.h"
#include "site_hosts.h"

namespace kestrim::sandbox {

std::string HomePage(const SiteHosts& hosts);
std::string ItemPage(const Auction& auction, const SiteHosts& hosts, const DateTime& now);
std::string InvalidItemPage(const std::string& item);
std::string SignInPage(const SiteHosts& hosts);
std::string SignedInPage(const std::string& user);
std::string SignInRefusedPage();
std::string BidFormPage(const Auction& auction, Cents maxBid, const BidForm& form);
std::string BelowMinimumPage(const Auction& auction, Cents maxBid, Cents minimum);
std::string HighBidderPage(const Auction& auction, Cents maxBid);
std::string OutbidPage(const Auction& auction, Cents maxBid, Cents minimum);
std::string AuctionEndedPage(const Auction& auction);
std::string AuthenticationErrorPage();
std::string PageParseErrorPage();
std::string UserIdErrorPage();
std::string NotFoundPage(const std::string& path);
std::string ServerErrorPage();
std::string MethodNotAllowedPage();

// The page with `length` blanks put before each of its lines.
std::string WithLongLines(const std::string& page, std::size_t length);

// "2 days 3 hours", "4 mins 5 secs", "Ended".
std::string TimeLeftText(DateTimeSpan left);

// "<" ">" "&" and the double quote as entities.
std::string EscapeHtml(const std::string& text);

}  // namespace kestrim::sandbox
