#pragma once
// Faults on demand: each rule picks requests (by kind, item and scheme) and spoils their
// answers, so that the suite's retry and failure paths can be tried against the site.
//
//   delay           wait `duration` before answering (stands for a distant site)
//   connect_delay   wait `duration` after accepting each new connection, before its TLS
//                   handshake or first request is read (the host is not known yet, so only
//                   `scheme` filters it)
//   reset           send the first `length` bytes of the page (half of it when 0), then reset
//                   the connection; the request has taken effect
//   no_answer       read the request and answer nothing; after `duration` (or when the site
//                   stops, for 0) the connection is closed; the request takes no effect (it is
//                   logged when it arrives)
//   http_500        a status 500 page without any marker; the request takes no effect
//   long_lines      the page with `length` filler characters put before each of its lines
//   page            `text` sent as the whole page (status 200) in place of the real one, for
//                   markers the auctions cannot produce ("MakeBidErrorPassword",
//                   "Bid Confirmation"); the request takes no effect
//   trickle         the page sent `length` bytes at a time (1 when 0) with a wait of `duration`
//                   before each piece, as a site that keeps a connection busy for long; the
//                   request has taken effect
//   set_cookie      the page as usual, with `text` as one more Set-Cookie header
//                   ("stray=1; Domain=sandbox.test; Path=/"), for a site whose every page
//                   hands out cookies
//   refuse_sign_in  a sign-in (request sign_in or credentials_check) answered as for a wrong
//                   password; with `skip` the sign-ins before it pass, so a check ahead of a
//                   bid can succeed and the bid's own sign-in fail; the request takes no effect
//   expired_token   REST only: the answer to a request whose token has expired or was revoked
//                   (401 with error 1001; invalid_grant at the token endpoint); the request
//                   takes no effect
//   too_many_requests  REST only: 429 with error 2001, the call limit reached; no effect
//   endless         an answer without end in place of the page: lines of `length` filler
//                   characters (80 when 0) and no marker, as fast as the client takes them,
//                   until it goes away; the request takes no effect
//
// A rule lets its first `skip` matching requests through and then spoils the next `count`
// (every one when count is unset). Delays of all rules that hit a request add up; of the
// other kinds the first rule that hits wins. The time server takes only delay and no_answer.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "request_kind.h"

namespace kestrim::sandbox {

enum class FaultKind {
  Delay,
  ConnectDelay,
  Reset,
  NoAnswer,
  Http500,
  LongLines,
  Page,
  Trickle,
  SetCookie,
  Endless,
  RefuseSignIn,
  ExpiredToken,
  TooManyRequests,
};

std::string_view FaultKindName(FaultKind kind);
std::optional<FaultKind> FaultKindFromName(std::string_view name);

struct FaultRule {
  FaultKind kind = FaultKind::Delay;
  std::optional<RequestKind> request;  // unset: every kind of request
  std::string item;                    // "": any item (or none)
  std::string scheme;                  // "": any; "http", "https" or "sntp"
  std::chrono::milliseconds duration{0};
  std::size_t length = 0;
  std::string text;
  int skip = 0;
  std::optional<int> count;
};

// What the rules do to one request.
struct FaultPlan {
  std::chrono::milliseconds delay{0};
  std::optional<FaultRule> answer;  // the rule that replaces or spoils the answer
};

// Thread-safe: server threads ask it for every request and connection while a test may add
// rules.
class FaultBook {
 public:
  void Add(FaultRule rule);
  FaultPlan ForRequest(RequestKind kind, std::string_view item, std::string_view scheme);
  std::chrono::milliseconds ForConnection(std::string_view scheme);

 private:
  struct Entry {
    FaultRule rule;
    int seen = 0;
  };
  bool Hits(Entry& entry);

  std::mutex m_mutex;
  std::vector<Entry> m_entries;
};

}  // namespace kestrim::sandbox
