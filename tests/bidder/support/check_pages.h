#pragma once
// Item pages for the bidder's checks, as the classic site writes them (site/classic/item_page.h),
// and a harness with the real reports (history file, recorded notifications) wired in.

#include <cstdio>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "bidder/desktop_reports.h"
#include "bidder_harness.h"
#include "recording_notifier.h"

namespace kestrim::testing {

// "Jun-15-26 12:02:00", the item page's end time.
inline std::string ItemPageEndText(const DateTime& end) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[32];
  std::snprintf(text, sizeof text, "%s-%02d-%02d %02d:%02d:%02d", kMonths[end.Month() - 1],
                end.Day(), end.Year() % 100, end.Hour(), end.Minute(), end.Second());
  return text;
}

inline std::string LiveItemPage(const std::string& item, const DateTime& end) {
  return "<html><head><title>eBay: Test lot (Item " + item + " end time " + ItemPageEndText(end) +
         " PDT)</title></head>\n<p>Place a bid</p>\n";
}

// `winner` "": nobody won.
inline std::string EndedItemPage(const std::string& item, const DateTime& end,
                                 const std::string& winner, const std::string& price,
                                 bool early = false) {
  std::string page = "<html><head><title>eBay: Test lot (Item " + item + " end time " +
                     ItemPageEndText(end) + " PDT)</title></head>\n" +
                     "<p class=\"ended\">Bidding has ended on this item.</p>\n";
  if (early) page += "<p class=\"endedEarly\">The seller ended this listing early.</p>\n";
  if (!winner.empty()) {
    page += "<tr><td>Winning bid:</td><td>US $" + price + "</td></tr>\n";
    page += "<tr><td>Winning bidder:</td><td>" + winner + "</td></tr>\n";
  }
  return page;
}

inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A bidder with the real reports, a site whose placements all succeed, and stored credentials
// of the user "buyer".
struct CheckingHarness {
  CheckingHarness() : reports(h.pc, notifier, h.scratch.Folder()) {
    h.context.attempts = &reports;
    h.fakeWeb.ServeBy([this](const std::string& url) -> std::optional<std::string> {
      if (url.find("?uiid=") != std::string::npos) {
        confirmedAt.push_back(h.siteClock.SiteNow());
        return std::string("<html>AcceptBid_HighBidder</html>\n");
      }
      return std::string("<html>Welcome to eBay key=1</html>\n");
    });
    CredentialFile::Write(h.scratch.Folder(), "buyer", "secret", h.settings.credentialKey);
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& shown : notifier.shown) texts.push_back(shown.text);
    return texts;
  }

  BidderHarness h;
  RecordingNotifier notifier;
  bidder::DesktopReports reports;
  std::vector<DateTime> confirmedAt;  // site time of each confirmation
};

}  // namespace kestrim::testing
