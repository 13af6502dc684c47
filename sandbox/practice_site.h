#pragma once
// The practice auction site in one object, for the kestrim-sandbox program and for tests that
// run the suite against it in-process:
//
//   kestrim::ManualPcClock clock(start);
//   kestrim::sandbox::PracticeSite site(kestrim::sandbox::Scenario::Demo(), clock);
//   site.Start();                                   // ports chosen by the system
//   const auto env = site.Environment();            // the KESTRIM_* variables
//   const auto settings = kestrim::Settings::FromEnvironment(EnvironmentLookup(env));
//   ... run the suite's code with `settings` and the same `clock` ...
//   site.AddFault({.kind = FaultKind::Http500, .request = RequestKind::BidForm, .count = 1});
//   for (const auto& entry : site.RequestLog()) ...
//   site.Stop();                                    // also done by the destructor
//
// What it serves, all on 127.0.0.1:
//   - HTTP and HTTPS listeners that play every host of the scenario (site_hosts.h), told apart
//     by Host header, path and query (request_kind.h), with the pages of pages.h. Reach them
//     with the host names unchanged through KESTRIM_CONNECT_TO.
//   - A time server (SNTP, UDP) answering with the PC clock plus the scenario's offset; with
//     "sntp_delay_max_ms" each request and answer is held back by a random delay of its own
//     (path_delay.h), drawn from the scenario's seed, or from a fresh one that Start puts into
//     GetScenario().sntpDelaySeed.
//   - eBay's REST APIs on the api and auth hosts (rest_api.h): OAuth consent and tokens,
//     Browse item data, Offer bids, over the same auctions as the pages.
//   - The session: a successful HTTPS sign-in sets the cookie "sandbox_session" for the
//     scenario's cookie domain; the bid pages answer "Authentication Error" without it.
// Site time is the PC clock plus the scenario's offset, in US Pacific time (site_zone.h); a
// relative end time ("+300") counts from the site time at Start.
//
// Files, in the work folder (the current directory unless the options name one):
//   sandbox-ca.pem          the TLS certificate to trust (KESTRIM_CA_FILE)
//   sandbox-requests.log    one JSON line per request (request_log.h), appended
//
// Start sets SIGPIPE to be ignored for the whole process, so that a client hanging up while a
// page is written cannot end it.
//
// Threads: Start and Stop from one thread; every other member may be called from any thread
// while the site runs. A stopped site cannot be started again.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "auction_house.h"
#include "fault.h"
#include "platform/date_time.h"
#include "platform/pc_clock.h"
#include "request_log.h"
#include "scenario.h"

namespace kestrim::sandbox {

class PracticeSiteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::chrono::seconds kDefaultIdleLimit{5};
inline constexpr std::chrono::seconds kLongestIdleLimit{3600};

struct PracticeSiteOptions {
  int httpPort = 0;  // 0: any free port
  int httpsPort = 0;
  int sntpPort = 0;
  std::filesystem::path workFolder;  // for the certificate and the log; must be given
  bool writeLogFile = true;
  // How long a connection may stand idle between two requests before the site closes it, as
  // real servers and load balancers do (5 s: cpp-httplib's own default).
  std::chrono::seconds idleLimit{kDefaultIdleLimit};
};

inline constexpr const char* kSessionCookie = "sandbox_session";
inline constexpr const char* kCertificateFileName = "sandbox-ca.pem";
inline constexpr const char* kLogFileName = "sandbox-requests.log";

class PracticeSite {
 public:
  PracticeSite(Scenario scenario, PcClock& clock, PracticeSiteOptions options = {});
  ~PracticeSite();
  PracticeSite(const PracticeSite&) = delete;
  PracticeSite& operator=(const PracticeSite&) = delete;

  // Makes the certificate, binds the three ports and starts answering. Throws
  // PracticeSiteError (a port in use, a work folder that cannot be written).
  void Start();
  void Stop();

  int HttpPort() const;
  int HttpsPort() const;
  int SntpPort() const;
  std::filesystem::path CertificateFile() const;

  // The variables that point the suite at this site, after Start:
  //   KESTRIM_EBAY_ITEM_HOST=cgi.sandbox.test        KESTRIM_EBAY_SIGN_IN_HOST=signin.sandbox.test
  //   KESTRIM_EBAY_BID_HOST=offer.sandbox.test KESTRIM_EBAY_HOME_ADDRESS=http://www.sandbox.test
  //   KESTRIM_TIME_SERVER_HOST=127.0.0.1:PORT
  //   KESTRIM_VERSION_FILE_URL=http://www.sandbox.test/version.txt
  //   KESTRIM_UPDATE_WEB_ADDRESS=http://www.sandbox.test/
  //   KESTRIM_CA_FILE=/abs/work/sandbox-ca.pem
  //   KESTRIM_CONNECT_TO=cgi.sandbox.test:80:127.0.0.1:HTTP,cgi.sandbox.test:443:127.0.0.1:HTTPS,...
  //   KESTRIM_EBAY_API_HOST=api.sandbox.test KESTRIM_EBAY_AUTH_HOST=auth.sandbox.test
  std::map<std::string, std::string> Environment() const;

  std::vector<RequestLogEntry> RequestLog() const;
  void AddFault(FaultRule rule);
  // Every OAuth token handed out so far stops working (rest_api.h), as when the user withdraws
  // the consent.
  void RevokeTokens();

  // The site's clock: PC clock plus offset, in site time.
  DateTime SiteNow() const;
  // The auction as it stands (price, high bidder, resolved end time), after Start.
  std::optional<Auction> FindAuction(const std::string& item) const;
  const Scenario& GetScenario() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// A lookup over a variable map, in the shape kestrim::Settings::FromEnvironment takes. The map
// must outlive the lookup.
std::function<const char*(const char*)> EnvironmentLookup(
    const std::map<std::string, std::string>& variables);

}  // namespace kestrim::sandbox
