/*
 * Plans one site check for each newly listed bid, runs the checks one at a time ahead of their
 * bids, and words what they found for the user. Plan fills m_planned; Pass moves the earliest due
 * check into m_running and starts it on m_thread, and a later Pass takes its findings and passes
 * them to TroubleTexts. The checking thread works on captured copies and hands back a
 * CheckFindings, so the lists stay with the calling thread. NextPassAt tells the caller when
 * another Pass has work.
 */
#include "bidder/pre_bid_check.h"

#include <algorithm>
#include <cstdio>

namespace kestrim::bidder {

using namespace std::chrono;

namespace {

std::string SiteEndText(const DateTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.Year(), time.Month(),
                time.Day(), time.Hour(), time.Minute(), time.Second());
  return text;
}

}  // namespace

std::string SiteSecondText(const SiteTime& anchor, BootInstant instant) {
  // Half a second is added before the fraction is dropped: 12:09:42.999 becomes 12:09:43.499 and
  // is told as 12:09:43.
  const DateTime second = anchor.CivilAt(instant + milliseconds{500});
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d SITE TIME", second.Hour(), second.Minute(),
                second.Second());
  return text;
}

std::vector<std::string> TroubleTexts(const std::string& item, const DateTime& rowEnd,
                                      const std::string& byWhen, const CheckFindings& found) {
  std::vector<std::string> trouble;
  // This comes first because the other findings may be incomplete: when the sign-in request throws
  // after the auction was read, only the connection is reported.
  if (!found.reached) {
    trouble.push_back("COULD NOT REACH EBAY TO CHECK ITEM " + item +
                      " - CHECK THE INTERNET CONNECTION BEFORE " + byWhen);
    return trouble;
  }
  if (found.auction) {
    const AuctionState& auction = *found.auction;
    switch (auction.phase) {
      case AuctionState::Phase::NotListed:
        trouble.push_back("ITEM " + item +
                          " IS NOT LISTED ON EBAY - CHECK THE ITEM NUMBER BEFORE " + byWhen);
        break;
      case AuctionState::Phase::Ended:
        trouble.push_back("ITEM " + item + " HAS ENDED EARLY ON EBAY - ITS BID AT " + byWhen +
                          " WILL FAIL");
        break;
      case AuctionState::Phase::Unknown:
        trouble.push_back("COULD NOT READ ITEM " + item +
                          " ON EBAY - CHECK IT IN BID ENTRY BEFORE " + byWhen);
        break;
      case AuctionState::Phase::Live:
        if (auction.end && *auction.end != rowEnd) {
          trouble.push_back("ITEM " + item + " NOW ENDS AT " + SiteEndText(*auction.end) +
                            " SITE TIME - ENTER IT AGAIN IN BID ENTRY BEFORE " + byWhen);
        }
        break;
    }
  }
  // An empty signIn never equals Refused, so a sign-in that was not asked falls through to
  // noneStored. This line comes in addition to one about the auction.
  if (found.signIn == SignInAnswer::Refused && found.connectedAccount) {
    trouble.push_back(
        "EBAY REFUSED THE CONNECTED ACCOUNT - CONNECT IT AGAIN IN KESTRIM CONNECT "
        "BEFORE " +
        byWhen);
  } else if (found.signIn == SignInAnswer::Refused) {
    trouble.push_back(
        "EBAY REFUSED THE STORED USER ID OR PASSWORD - CORRECT THEM IN KESTRIM PW "
        "BEFORE " +
        byWhen);
  } else if (found.noneStored) {
    trouble.push_back(kNoPasswordStoredTrouble + byWhen);
  }
  return trouble;
}

void PreBidChecks::Plan(const std::vector<PlannedBid>& bids, BootInstant now) {
  if (m_lead.count() == 0) return;
  // Bids are matched by item and end, not by fireAt. A row whose end was changed therefore loses
  // its old check and counts as a new bid below.
  std::erase_if(m_planned, [&bids](const Check& check) {
    return std::none_of(bids.begin(), bids.end(), [&check](const PlannedBid& bid) {
      return bid.item == check.bid.item && bid.end == check.bid.end;
    });
  });
  for (const PlannedBid& bid : bids) {
    // The bid is remembered before the test of its distance, so one skipped as too close stays
    // skipped at later loads, and one that leaves the list and returns is not checked twice.
    if (!m_seen.insert({bid.item, bid.end}).second) continue;
    // Too close to check, and to act on what a check would find.
    if (bid.fireAt - now < kNoCheckWithin) continue;
    m_planned.push_back(Check{bid});
  }
}

std::vector<std::string> PreBidChecks::Pass(
    BootInstant now, std::optional<BootInstant> nextFire, const CheckAccount& credentials,
    const std::function<std::string(BootInstant)>& clockText) {
  std::vector<std::string> trouble;
  // Returning before Take leaves a finished answer with the thread until a pass has room again or
  // Abandon drops it.
  if (nextFire && *nextFire - now < kCheckRoom) return trouble;

  if (m_running) {
    std::optional<CheckFindings> found = m_thread.Take();
    if (!found) return trouble;
    trouble = TroubleTexts(m_running->bid.item, m_running->bid.end,
                           clockText(m_running->bid.fireAt), *found);
    m_running.reset();
  }
  // A check whose bid is too close now is too late to be of use.
  std::erase_if(m_planned, [&](const Check& check) { return check.bid.fireAt - now < kCheckRoom; });
  const auto due = std::min_element(
      m_planned.begin(), m_planned.end(),
      [this](const Check& a, const Check& b) { return a.Due(m_lead) < b.Due(m_lead); });
  if (due == m_planned.end() || due->Due(m_lead) > now) return trouble;

  BootInstant deadline = now + kCheckTimeLimit;
  // The next fire instant may belong to another bid than the one checked, so it limits the
  // requests too.
  if (nextFire) deadline = std::min(deadline, *nextFire - kCheckMargin);
  // Copied before the erase, which invalidates `due`; the thread's item is then read from
  // m_running.
  m_running = *due;
  m_planned.erase(due);
  m_thread.Start([factory = m_factory, item = m_running->bid.item, credentials,
                  deadline](const std::stop_token& stop) {
    CheckFindings found;
    found.connectedAccount = credentials.connectedAccount;
    found.noneStored = credentials.noneStored;
    // A failure in making the client or in either request ends here as "not reached", so it
    // becomes a line for the user.
    try {
      const std::unique_ptr<SiteChecks> checks = factory(credentials);
      found.auction = checks->ReadAuction(item, deadline, stop);
      if (credentials.usable && !stop.stop_requested()) {
        found.signIn = checks->CheckSignIn(deadline, stop);
      }
    } catch (const std::exception&) {
      found.reached = false;
    }
    return found;
  });
  return trouble;
}

std::optional<BootInstant> PreBidChecks::NextPassAt(BootInstant now,
                                                    std::optional<BootInstant> nextFire) const {
  std::optional<BootInstant> next;
  if (m_running) {
    next = now + kCheckPoll;
  } else {
    for (const Check& check : m_planned) {
      // A check too close to its own bid is dropped by the next pass.
      const BootInstant due = std::max(check.Due(m_lead), now);
      if (!next || due < *next) next = due;
    }
  }
  return WithRoom(next, now, nextFire);
}

void PreBidChecks::Abandon() {
  // The dropped check has already left m_planned and its bid stays in m_seen, so it is not made
  // again.
  m_thread.Abandon();
  m_running.reset();
}

}  // namespace kestrim::bidder
