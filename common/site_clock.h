#pragma once
// Site time: the auction site's own time (US Pacific by the fixed rule in site_zone_rule.h),
// from the PC clock corrected by an SNTP time server. Now() is also the suite's test for a
// working connection: it first opens the root of the site the data folder bids on (the item
// host, or a REST folder's API host: rest/connection_probe.h), and a failure there is
// "no connection" (no value).

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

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
  // What the clock has to tell the user and has not handed out yet, once (the time server not
  // believed, kTimeServerDisagreesNotice); "" for nothing.
  virtual std::string TakeNotice() { return {}; }
};

// A time server's answer, or the PC clock standing in for one, that disagrees with the site's
// own clock (the Date headers of its answers, SiteDateClock) by more than this is not believed:
// the site's clock is used instead. Date headers tell whole seconds; the limit is measured from
// the middle of the bound the answers give (SiteDateBound), and grows by half of what that bound
// is wider than one second and by half the exchange's round trip.
inline constexpr std::chrono::seconds kSiteClockDisagreementLimit{2};
// When the site's clock stands in, it is worth up to three more probes, each timed for the
// second's edge the site's clock is believed to reach, so that its answer halves the bound of
// a whole second that one Date leaves (at most about three seconds' wait, only then).
inline constexpr int kSharpeningProbes = 3;
inline constexpr std::chrono::milliseconds kSharpEnough{150};
inline constexpr std::chrono::milliseconds kLeastWaitForEdge{20};
// The notices, told once each; "n" stands for the whole seconds apart.
//   "THE TIME SERVER DISAGREES WITH EBAY'S CLOCK BY 946684800 S - USING EBAY'S CLOCK"
std::string TimeServerDisagreesNotice(std::int64_t seconds);
std::string PcClockDisagreesNotice(std::int64_t seconds);

}  // namespace kestrim

#include "common/settings.h"
#include "common/site_date_clock.h"
#include "platform/net/ntp_time.h"
#include "platform/net/web_client.h"

namespace kestrim {

// The real site clock: probe the site (ClassicProbeUrl, or the address given), ask the time server
// once over SNTP (5000 ms reply time-out, port 123 unless the setting names one), correct the PC
// clock by the offset, keeping its fraction, and convert UTC to site time with SiteZoneRule.
// When the time server gives no usable answer, the uncorrected PC clock is used (offset 0).
// Either is checked against the site's own clock, learnt from the Date headers of every answer
// of `web` (the probe's, the item lookups', the warm-up's...): more than
// kSiteClockDisagreementLimit apart, the site's clock is used instead, the reading's delay the
// width of its bound, and the user is told once (TakeNotice); a few more probes then sharpen that
// bound (SharpenSiteDates).
// Exchange asks the time server alone; it touches neither the web client nor any state of the
// clock but the site's learnt one, so it may run on another thread while Now runs (PcClock must
// allow that, as the system's does). An answer it does not believe gives the site's clock.
// The clock tells `web` to report its answers' dates to it, for as long as the clock lives.
// The root of the item host over HTTP, "http://cgi.ebay.com/": the probe of a classic folder.
std::string ClassicProbeUrl(const Settings& settings);

class SiteClock final : public SiteTimeSource {
 public:
  // Probes ClassicProbeUrl(settings).
  SiteClock(WebClient& web, PcClock& pc, const Settings& settings);
  // Probes `probeUrl`, a complete address.
  SiteClock(WebClient& web, PcClock& pc, const Settings& settings, std::string probeUrl);
  ~SiteClock() override;
  SiteClock(const SiteClock&) = delete;
  SiteClock& operator=(const SiteClock&) = delete;
  std::optional<SiteTime> Now() override;
  std::optional<SiteTime> Exchange(std::chrono::milliseconds timeout,
                                   std::stop_token stop) override;
  std::string TakeNotice() override;
  // What the site's answers have told of its clock so far.
  const SiteDateClock& Dates() const { return m_dates; }

 private:
  struct Checked {
    SiteTime reading;
    bool bySiteDates = false;  // the site's clock stood in for the time server or the PC
  };
  // The PC clock now, corrected by the time server's `offset` (no delay: no answer, the PC
  // clock stands), checked against the site's clock.
  Checked ReadingNow(NtpDuration offset, std::optional<NtpDuration> roundTripDelay);
  // The connection probe: one GET of the probe address. Any answer counts, whatever its
  // status, and is dropped unread but for its Date; false when none came.
  bool ProbeConnection();
  // Probes again at the second's edge that the site's clock is believed to reach, up to
  // kSharpeningProbes times while its bound is wider than kSharpEnough; whether it probed.
  bool SharpenSiteDates();
  void Tell(std::string notice, bool& told);

  WebClient& m_web;
  PcClock& m_pc;
  const Settings& m_settings;
  std::string m_probeUrl;
  SiteDateClock m_dates{m_pc};
  std::mutex m_noticeMutex;  // Exchange may tell from its own thread
  std::string m_notice;
  bool m_toldTimeServer = false;
  bool m_toldPcClock = false;
};

}  // namespace kestrim
