#pragma once
// Site time: the auction site's own time (US Pacific by the fixed rule in site_zone_rule.h),
// from the PC clock corrected by an SNTP time server. Now() is also the suite's test for a
// working connection: it first opens the root of the site the data folder bids on (the item
// host, or a REST folder's API host: rest/connection_probe.h), and a failure there is
// "no connection" (no value).

#include <chrono>
#include <optional>
#include <stop_token>

#include "platform/date_time.h"
#include "platform/pc_clock.h"

namespace kestrim {

// One reading of the site clock, tied to the PC's boot clock so that site instants can be
// mapped to local instants to the millisecond, whatever the PC's wall clock or zone does:
// at boot-clock reading `boot` the site's clock showed `civil` + `fraction`.
//
//   civil = 2026-06-15 12:00:07, fraction = 0.4 s, boot = 3600.000 s after boot
//   -> the site second 12:00:08 begins at boot-clock 3600.600 s.
struct SiteTime {
  DateTime civil;                       // site civil time, whole seconds (fraction dropped)
  std::chrono::nanoseconds fraction{};  // 0 <= fraction < 1 s
  BootInstant boot;
  // Where the reading came from, for the history and for choosing among readings: the time
  // server's offset to the PC clock (positive: the PC is behind) and the round-trip delay of
  // the exchange that gave it (of an anchor agreed from several readings, the width of the
  // bound they share: the round trip of one exchange as good). No delay: the time server gave
  // no answer, the PC clock stood.
  std::chrono::nanoseconds offset{};
  std::optional<std::chrono::nanoseconds> roundTripDelay;

  // Whether this reading is to be trusted before `other`: an answer of the time server before
  // none, and of two answers the one with the lesser round-trip delay, which carries the less
  // of the path's asymmetry into the offset (half the difference of the two directions'
  // delays can never exceed half their sum). An answer claiming a negative round trip is
  // never trusted before another reading.
  bool BetterThan(const SiteTime& other) const;

  // The site civil time at boot-clock reading `at`, whole seconds.
  DateTime CivilAt(BootInstant at) const;
  // The boot-clock reading at which the site second `second` begins.
  BootInstant BootAt(const DateTime& second) const;
};

// The seam through which programs ask for site time; SiteClock is the real one.
class SiteTimeSource {
 public:
  virtual ~SiteTimeSource() = default;
  // The current site time; no value: no connection.
  virtual std::optional<SiteTime> Now() = 0;
  // One more exchange with the time server, without the connection probe, waiting at most
  // `timeout` for the answer, or until `stop` is requested: the reading it gives, or no value
  // when no usable answer came. May run on a thread of its own beside the other calls.
  virtual std::optional<SiteTime> Exchange(std::chrono::milliseconds timeout,
                                           std::stop_token stop) = 0;
};

}  // namespace kestrim

#include "common/settings.h"
#include "platform/net/ntp_time.h"
#include "platform/net/web_client.h"

namespace kestrim {

// The real site clock: probe the site (ClassicProbeUrl, or the address given), ask the time server
// once over SNTP (5000 ms reply time-out, port 123 unless the setting names one), correct the PC
// clock by the offset, keeping its fraction, and convert UTC to site time with SiteZoneRule.
// When the time server gives no usable answer, the uncorrected PC clock is used (offset 0).
// Exchange asks the time server alone; it touches neither the web client nor any state of the
// clock, so it may run on another thread while Now runs (PcClock must allow that, as the
// system's does).
// The root of the item host over HTTP, "http://cgi.ebay.com/": the probe of a classic folder.
std::string ClassicProbeUrl(const Settings& settings);

class SiteClock final : public SiteTimeSource {
 public:
  // Probes ClassicProbeUrl(settings).
  SiteClock(WebClient& web, PcClock& pc, const Settings& settings);
  // Probes `probeUrl`, a complete address.
  SiteClock(WebClient& web, PcClock& pc, const Settings& settings, std::string probeUrl);
  std::optional<SiteTime> Now() override;
  std::optional<SiteTime> Exchange(std::chrono::milliseconds timeout,
                                   std::stop_token stop) override;

 private:
  // The PC clock now, corrected by `offset`, as a reading.
  SiteTime ReadingNow(NtpDuration offset, std::optional<NtpDuration> roundTripDelay);
  // The connection probe: one GET of the probe address. Any answer counts, whatever its
  // status, and is dropped unread; false when none came.
  bool ProbeConnection();

  WebClient& m_web;
  PcClock& m_pc;
  const Settings& m_settings;
  std::string m_probeUrl;
};

}  // namespace kestrim
