#pragma once
// The web page reader: plain GET requests whose answers are read in pieces. A piece is at most
// 1023 characters of the body and ends after a line feed (which stays in it) or at the 1023rd
// character; carriage returns are dropped. Callers search each piece on its own, so a marker
// cut in two by a piece boundary is not found. Status codes are never examined.
//
// Every failure (name lookup, connection, TLS, time-out, broken transfer) is thrown as
// InternetError. One cookie store serves every request of the process.

#include <chrono>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/pc_clock.h"

namespace kestrim {

class InternetError : public std::runtime_error {
 public:
  InternetError(int code, const std::string& text) : std::runtime_error(text), m_code(code) {}
  int Code() const { return m_code; }
  // The client's error text; may be empty.
  std::string Text() const { return what(); }

 private:
  int m_code;
};

inline constexpr std::size_t kMaxPieceLength = 1023;

class WebAnswer {
 public:
  virtual ~WebAnswer() = default;
  // Reads the next piece into `piece`; false ("no more") at the end of the body.
  // Throws InternetError. Destroying the answer early ends the transfer.
  virtual bool ReadPiece(std::string& piece) = 0;
  // The final answer's Date header as sent ("Mon, 15 Jun 2026 18:00:03 GMT"), "" when it
  // has none or the client does not keep it. Outside input: never trust its form.
  virtual std::string DateHeader() const { return {}; }
};

// One request of a REST API: any status is an answer, the body is read whole (JSON). No
// redirect is followed and no cookie is sent or stored. Secrets (a bearer token in `headers`,
// the Basic password) live only in memory: the clients never write them anywhere.
struct WebRequest {
  std::string method = "GET";        // "GET" or "POST"
  std::string url;                   // complete "https://" address, query percent-encoded
  std::vector<std::string> headers;  // "Name: value", e.g. "Content-Type: application/json"
  std::string body;                  // sent as it is with a POST
  std::string basicUser;             // HTTP Basic authentication when not empty
  std::string basicPassword;
};

// Told the Date header of each answer a client receives (the site's own clock), with the
// instants, on the observer's own clock (Now), at which the request was started and its headers
// came in: the server wrote the header between the two. Called on whichever thread runs the
// request (the warm-up's among them), so an observer must be thread-safe.
class AnswerDateObserver {
 public:
  virtual ~AnswerDateObserver() = default;
  virtual BootInstant Now() = 0;
  virtual void AnswerDate(const std::string& dateHeader, BootInstant sent, BootInstant arrived) = 0;
};

struct WebReply {
  int status = 0;          // of the answer, e.g. 200 or 409
  std::string body;        // carriage returns dropped, as by the page reader
  std::string dateHeader;  // the answer's Date header, "" when none
};

class WebClient {
 public:
  virtual ~WebClient() = default;
  // Tells `observer` (null: no one) the Date header of every answer from now on. Set before any
  // request runs and while none runs; the observer must outlive its use. A client that keeps no
  // Date headers tells nothing.
  virtual void SetAnswerDateObserver(AnswerDateObserver* observer) { static_cast<void>(observer); }
  // Opens a complete "http://" or "https://" address as a GET, following redirects.
  // Returns once the answer's headers have arrived. Throws InternetError.
  virtual std::unique_ptr<WebAnswer> OpenUrl(const std::string& url) = 0;

  // Opens a connection to each address's host ahead of later requests, so that those find it
  // open (and its TLS session known). Each address gets a HEAD request that carries no cookie,
  // stores none and follows no redirect; a connection whose answer came in stays open for
  // reuse. Returns when every request has ended, at `deadline` or as soon as `stop` is asked,
  // whichever comes first, closing the connections still busy. Never throws: a failure only
  // leaves a connection unopened. Runs on the calling thread, which may be another than that
  // of OpenUrl, but never at the same time as an OpenUrl answer is read: the connection cache
  // is shared and libcurl does not support its use by concurrent threads. The default opens
  // nothing.
  virtual void WarmUpConnections(const std::vector<std::string>& /*urls*/,
                                 std::chrono::steady_clock::time_point /*deadline*/,
                                 const std::stop_token& /*stop*/) {}
  // WarmUpConnections, then keeps those connections from going idle until `deadline` (so that a
  // server that drops idle connections has not dropped them when the request they are kept for
  // goes out): another HEAD on each before the server's idle limit, measured on the connection
  // (a connection found closed is opened again at once), and a last one shortly before
  // `deadline`, nothing after it. Returns at `deadline` or as soon as `stop` is asked. The
  // default only warms up.
  virtual void KeepConnectionsWarm(const std::vector<std::string>& urls,
                                   std::chrono::steady_clock::time_point deadline,
                                   const std::stop_token& stop) {
    WarmUpConnections(urls, deadline, stop);
  }
  // The same, the whole request (opening and reading) ending by `end` on the steady clock at
  // the latest, sooner when the client's own deadline falls due first; past `end` it fails like
  // a timed-out request. A client without deadlines of its own ignores `end`.
  virtual std::unique_ptr<WebAnswer> OpenUrlBefore(const std::string& url,
                                                   std::chrono::steady_clock::time_point end) {
    static_cast<void>(end);
    return OpenUrl(url);
  }
  // Sends one REST request and reads its whole answer by `end` on the steady clock (and within
  // the client's own deadlines). Throws InternetError for a failure of the network, never for a
  // status. A client that cannot send such requests throws std::logic_error.
  virtual WebReply Send(
      const WebRequest& request,
      std::chrono::steady_clock::time_point end = std::chrono::steady_clock::time_point::max());
};

// Percent-encodes a query value: everything but unreserved characters (A-Z a-z 0-9 - . _ ~).
std::string EncodeQueryValue(const std::string& value);

}  // namespace kestrim
