#pragma once
// Opening connections ahead of a request, over libcurl (WebClient::WarmUpConnections).
//
// What libcurl 7.88 reuses, found by trying it: a connection opened with CONNECT_ONLY is never
// handed to a later transfer, so each address gets a real request instead, a HEAD, the
// smallest one whose connection goes back to the process's shared connection cache when its
// answer is in. The HEAD requests share that cache (and the TLS session and DNS caches) but do
// not switch the cookie engine on: with the share they would otherwise send the process's
// cookies and store those of the answers, which the placement would then send.

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "curl_web_client.h"

namespace kestrim {
class ExtraCaCertificates;
}

namespace kestrim::curl {

// Keeping connections warm (WebClient::KeepConnectionsWarm): after the first HEAD of each
// address, another one whenever kKeepAliveGap has passed since that connection's last answer,
// short of the idle limit after which many servers close a connection (5 s is common), and a
// last one kLastKeepAliveBefore the deadline, so that the connection's last answer is as late
// as it can be while nothing is sent in the last second before the request it is kept for.
// A keep-alive that finds its connection closed opens it again (off the caller's path) and
// halves the gap for that address, down to kShortestKeepAliveGap: the server's idle limit is
// measured on the connection rather than guessed.
inline constexpr std::chrono::milliseconds kKeepAliveGap{4000};
inline constexpr std::chrono::milliseconds kShortestKeepAliveGap{250};
inline constexpr std::chrono::milliseconds kLastKeepAliveBefore{500};

// Runs on the calling thread until every request has ended (with `keepWarm`: until
// `deadline`), `deadline` has come or `stop` is asked (a stop wakes the wait at once).
// `extraCertificates` may be null. Each answer's Date header goes to the options'
// dateObserver. Never throws.
void WarmUpConnections(const std::vector<std::string>& urls, const WebClientOptions& options,
                       const ExtraCaCertificates* extraCertificates,
                       std::chrono::steady_clock::time_point deadline, const std::stop_token& stop,
                       bool keepWarm = false);

}  // namespace kestrim::curl
