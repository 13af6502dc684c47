/*
 * Keeps the auctions whose result is still owed and reads them from the site, one at a time, until
 * each has a result or its reads are used up. Owe appends an entry; Pass takes the answer of the
 * running read, reports and removes the entry or leaves it for its next time, then starts the
 * earliest due read. m_reading is an index into m_owed, which stays valid because Owe only appends
 * and Pass alone erases.
 */
#include "bidder/result_check.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace kestrim::bidder {

using namespace std::chrono;

std::optional<std::string> ResultText(const std::string& item, const AuctionState& state) {
  if (state.phase != AuctionState::Phase::Ended) return std::nullopt;
  switch (state.sale) {
    case AuctionState::Sale::ToUs:
      return "WON ITEM " + item + " AT $" + state.price;
    case AuctionState::Sale::ToOther:
      return "LOST ITEM " + item + " - SOLD AT $" + state.price;
    case AuctionState::Sale::ToUnknown:
      return "ITEM " + item + " SOLD AT $" + state.price;
    case AuctionState::Sale::None:
      break;
  }
  return state.endedEarly ? "ITEM " + item + " WAS ENDED EARLY BY THE SELLER - NOT SOLD"
                          : "ITEM " + item + " ENDED WITHOUT A SALE";
}

std::string NoResultText(const std::string& item) {
  return "NO RESULT FOR ITEM " + item + " - SEE ITS PAGE ON EBAY";
}

// Recognises the wordings of ResultText and NoResultText by their fixed parts, so a change of
// wording there must be made here too. "ITEM " alone is not enough, as other lines begin with it.
bool IsResultText(const std::string& text) {
  const auto starts = [&text](std::string_view start) { return text.starts_with(start); };
  const auto ends = [&text](std::string_view end) { return text.ends_with(end); };
  if (starts("WON ITEM ") || starts("LOST ITEM ") || starts("NO RESULT FOR ITEM ")) return true;
  return starts("ITEM ") &&
         (text.find(" SOLD AT $") != std::string::npos || ends(" ENDED WITHOUT A SALE") ||
          ends(" WAS ENDED EARLY BY THE SELLER - NOT SOLD"));
}

void ResultChecks::Owe(const OwedResult& auction, BootInstant endAt, BootInstant now) {
  const bool known = std::any_of(m_owed.begin(), m_owed.end(),
                                 [&auction](const Owed& owed) { return owed.auction == auction; });
  // For an auction that ended 31 minutes ago, counting from its end would make all the read times
  // due at once and use them up in quick succession; counting from now spreads them out again.
  if (!known) m_owed.push_back(Owed{auction, std::max(endAt, now)});
}

std::vector<ResultReport> ResultChecks::Pass(BootInstant now, std::optional<BootInstant> nextFire,
                                             const CheckAccount& account) {
  std::vector<ResultReport> reports;
  // Nothing is told, and nothing started, close to a bid: a notification may take a second.
  const bool room = !nextFire || *nextFire - now >= kCheckRoom;
  if (!room) return reports;

  if (m_reading) {
    std::optional<Read> read = m_thread.Take();
    if (!read) return reports;  // still running
    Owed& owed = m_owed[*m_reading];
    // Only a regular read moves on to the next time, so extra hurried reads cannot bring the
    // giving up any closer.
    if (m_readingRegular) ++owed.attempt;
    owed.lastRead = now;
    // After the last time the entry has to go, with or without a result: Regular() would otherwise
    // index past the end of kResultCheckTimes. The report is built first, since the erase ends the
    // life of `owed`.
    if (read->text || owed.attempt == std::size(kResultCheckTimes)) {
      reports.push_back({owed.auction, read->text.value_or(NoResultText(owed.auction.item))});
      m_owed.erase(m_owed.begin() + static_cast<std::ptrdiff_t>(*m_reading));
    }
    m_reading.reset();
  }

  const auto due = std::min_element(m_owed.begin(), m_owed.end(),
                                    [](const Owed& a, const Owed& b) { return a.Due() < b.Due(); });
  if (due == m_owed.end() || due->Due() > now) return reports;
  BootInstant deadline = now + kCheckTimeLimit;
  if (nextFire) deadline = std::min(deadline, *nextFire - kCheckMargin);
  m_reading = static_cast<std::size_t>(due - m_owed.begin());
  // Say a hurried auction's first read was taken 6 seconds after its base: the next is due at 11,
  // before the regular 15, and does not count. If that one is taken at 12, the next is due at 15
  // and counts.
  m_readingRegular = due->Regular() <= now;
  m_thread.Start([factory = m_factory, item = due->auction.item, account,
                  deadline](const std::stop_token& stop) {
    Read read;
    try {
      const std::unique_ptr<SiteChecks> checks = factory(account);
      read.text = ResultText(item, checks->ReadAuction(item, deadline, stop));
    } catch (const std::exception&) {
      // Not reached, or no client: read again at the next time.
    }
    return read;
  });
  return reports;
}

std::optional<BootInstant> ResultChecks::NextPassAt(BootInstant now,
                                                    std::optional<BootInstant> nextFire) const {
  std::optional<BootInstant> next;
  if (m_reading) {
    next = now + kCheckPoll;
  } else {
    for (const Owed& owed : m_owed) {
      if (!next || owed.Due() < *next) next = owed.Due();
    }
  }
  return WithRoom(next, now, nextFire);
}

void ResultChecks::Hurry(const std::string& item) {
  for (Owed& owed : m_owed) {
    if (owed.auction.item == item) owed.hurried = true;
  }
}

bool ResultChecks::Owes(const std::string& item) const {
  return std::any_of(m_owed.begin(), m_owed.end(),
                     [&item](const Owed& owed) { return owed.auction.item == item; });
}

void ResultChecks::Abandon() {
  // The entry stays in m_owed with its attempt and lastRead unchanged, so the same read is still
  // due at the next pass with room.
  m_thread.Abandon();
  m_reading.reset();
}

}  // namespace kestrim::bidder
