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

// Runs on the calling thread until every request has ended, `deadline` has come or `stop` is
// asked (a stop wakes the wait at once). `extraCertificates` may be null. Never throws.
void WarmUpConnections(const std::vector<std::string>& urls, const WebClientOptions& options,
                       const ExtraCaCertificates* extraCertificates,
                       std::chrono::steady_clock::time_point deadline, const std::stop_token& stop);

}  // namespace kestrim::curl
