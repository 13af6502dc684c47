// SiteClock::Now end to end against loopback servers with the PC clock simulated: the probe
// comes first and, when it fails, nothing else happens; otherwise the PC clock, corrected by
// the time server, comes out as Pacific site time, unless the site's own clock (the Date of its
// answers) says the time server or the PC clock is more than two seconds off.

#include "common/site_clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "common/settings.h"
#include "common/site_zone_rule.h"
#include "platform/date_time.h"
#include "platform/net/curl_web_client.h"
#include "platform/pc_clock.h"
#include "scripted_http_server.h"
#include "sntp_replies.h"
#include "udp_responder.h"

namespace kestrim {
namespace {

using namespace std::chrono_literals;
using std::chrono::sys_days;
using testing::AnswerFields;
using testing::Datagram;
using testing::EncodeReply;
using testing::HttpAnswer;
using testing::ScriptedHttpServer;
using testing::ScriptedReply;
using testing::UdpResponder;

using SixValues = std::array<int, 6>;

// CallNow folds the optional reading into these two codes, so that a test can check the outcome
// and the values separately.
constexpr int kSiteClockOk = 0;
constexpr int kSiteClockNoConnection = 1;

// The six civil values of a reading, left as they were when there is none.
int CallNow(SiteClock& clock, SixValues& values, std::optional<SiteTime>* reading = nullptr) {
  // The raw reading is handed out before the early return, so a caller that asks for it also
  // learns of an empty one.
  const std::optional<SiteTime> now = clock.Now();
  if (reading != nullptr) *reading = now;
  if (!now) return kSiteClockNoConnection;
  values = {now->civil.Year(), now->civil.Month(),  now->civil.Day(),
            now->civil.Hour(), now->civil.Minute(), now->civil.Second()};
  return kSiteClockOk;
}

// "Mon, 15 Jun 2026 18:00:03 GMT"
std::string HttpDate(PcClock::TimePoint utc) {
  const time_t seconds = std::chrono::system_clock::to_time_t(utc);
  tm parts{};
  gmtime_r(&seconds, &parts);
  char text[40];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

// An answer dated `date` ("" for none).
std::string DatedAnswer(const std::string& date) {
  std::string answer = "HTTP/1.1 200 OK\r\n";
  if (!date.empty()) answer += "Date: " + date + "\r\n";
  return answer + "Content-Length: 3\r\nConnection: close\r\n\r\nok\n";
}

// Both hosts are given with a port, which lets the tests aim the probe and the time query at
// loopback servers on whatever ports were free.
Settings SettingsFor(const std::string& itemHost, std::uint16_t timeServerPort) {
  Settings settings;
  settings.ebayItemHost = itemHost;
  settings.timeServerHost = "127.0.0.1:" + std::to_string(timeServerPort);
  return settings;
}

TEST(SiteClock, unreachable_item_host_gives_no_connection_and_no_time_query) {
  // Takes datagrams without answering, so a query sent by mistake would be seen waiting here.
  const testing::UdpSink timeServer;
  const Settings settings =
      SettingsFor("127.0.0.1:" + std::to_string(testing::UnusedTcpPort()), timeServer.Port());
  CurlWebClient web({.agentName = "KESTRIM TEST"});
  ManualPcClock pc(sys_days{std::chrono::July / 4 / 2024} + 19h);
  SiteClock clock(web, pc, settings);

  // Month 22 and hour 44 cannot come from a real reading, so finding them unchanged proves that
  // nothing was written.
  SixValues values = {1111, 22, 33, 44, 55, 66};
  EXPECT_EQ(CallNow(clock, values), kSiteClockNoConnection);
  EXPECT_EQ(values, (SixValues{1111, 22, 33, 44, 55, 66}));
  EXPECT_EQ(timeServer.PendingDatagrams(), 0) << "an SNTP packet was sent";
}

TEST(SiteClock, the_probe_goes_to_the_address_given_and_not_to_the_item_host) {
  ScriptedHttpServer apiHost(
      [](ScriptedHttpServer::Connection& connection) { connection.Send(HttpAnswer("ok\n")); });
  // The item host cannot be reached: a probe sent there would be "no connection".
  const Settings settings = SettingsFor("127.0.0.1:" + std::to_string(testing::UnusedTcpPort()),
                                        testing::UnusedUdpPort());
  CurlWebClient web({.agentName = "KESTRIM TEST"});
  ManualPcClock pc(sys_days{std::chrono::July / 4 / 2024} + 19h);
  SiteClock clock(web, pc, settings, "http://127.0.0.1:" + std::to_string(apiHost.Port()) + "/");

  SixValues values{};
  EXPECT_EQ(CallNow(clock, values), kSiteClockOk);
  const auto requests = apiHost.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET / HTTP/1.1\r\n", 0), 0u) << requests[0];
}

// The item host answers the probe, the time server reports a set offset, and the simulated PC
// clock makes the result exact.
TEST(SiteClock, pc_clock_corrected_by_the_time_server_is_told_in_site_time) {
  struct Case {
    const char* name;
    PcClock::TimePoint pc;
    std::chrono::milliseconds serverAhead;
    SixValues site;
    std::chrono::milliseconds fraction;  // kept, tied to the boot clock
  };
  // Site time is eight hours behind UTC in winter and seven in summer. In the first case 09:59:58
  // plus 1 s is 09:59:59 UTC, or 01:59:59. Half a second later than that start, the second case
  // reaches 10:00:00 UTC, where daylight time begins and the clock jumps to 03:00:00. In the
  // third, 08:00:30 less 30.5 s is 07:59:59.5 UTC, still 23:59:59 on 31 December. So the offset
  // has to be applied before the conversion, not after it.
  const Case cases[] = {
      {.name = "one second short of daylight time",
       .pc = sys_days{std::chrono::April / 3 / 2005} + 9h + 59min + 58s,
       .serverAhead = 1s,
       .site = {2005, 4, 3, 1, 59, 59},
       .fraction = 0ms},
      {.name = "the offset carries into daylight time",
       .pc = sys_days{std::chrono::April / 3 / 2005} + 9h + 59min + 59s + 500ms,
       .serverAhead = 500ms,
       .site = {2005, 4, 3, 3, 0, 0},
       .fraction = 0ms},
      {.name = "PC ahead of the server, back into the old year",
       .pc = sys_days{std::chrono::January / 1 / 2006} + 8h + 30s,
       .serverAhead = -30500ms,
       .site = {2005, 12, 31, 23, 59, 59},
       .fraction = 500ms},
      {.name = "fraction of the second dropped",
       .pc = sys_days{std::chrono::January / 15 / 2024} + 12h + 999ms,
       .serverAhead = 0ms,
       .site = {2024, 1, 15, 4, 0, 0},
       .fraction = 999ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Any answer counts as a working connection, an error page as well.
    ScriptedHttpServer itemHost([](ScriptedHttpServer::Connection& connection) {
      connection.Send(HttpAnswer("<html>not found</html>\n", "404 Not Found"));
    });
    // The reply is built from the request it answers, shifted by the case's offset, because an
    // SNTP client works out the difference from the times in both packets.
    UdpResponder timeServer([&](const Datagram& request) {
      const NtpDuration ahead = testing::NtpSpan(c.serverAhead);
      return ScriptedReply{.datagrams = {EncodeReply(AnswerFields(request, ahead))}};
    });
    const Settings settings =
        SettingsFor("127.0.0.1:" + std::to_string(itemHost.Port()), timeServer.Port());
    CurlWebClient web({.agentName = "KESTRIM TEST"});
    ManualPcClock pc(c.pc);
    SiteClock clock(web, pc, settings);

    SixValues values{};
    std::optional<SiteTime> reading;
    EXPECT_EQ(CallNow(clock, values, &reading), kSiteClockOk);
    EXPECT_EQ(values, c.site);
    ASSERT_TRUE(reading.has_value());
    // The unqualified abs is found through its argument as std::chrono::abs. The comparison allows
    // 1 ms either way instead of asking for an exact fraction.
    EXPECT_LE(abs(reading->fraction - c.fraction), 1ms) << reading->fraction.count();
    // Nothing moves the manual clock during the test, so the boot time stored with the reading
    // must equal the one read now.
    EXPECT_EQ(reading->boot, pc.BootNow());
    EXPECT_EQ(timeServer.Requests(), 1);
    const auto requests = itemHost.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test:
    // the probe asks for the root page.
    EXPECT_EQ(requests[0].rfind("GET / HTTP/1.1\r\n", 0), 0u) << requests[0];
  }
}

TEST(SiteClock, without_an_answer_from_the_time_server_the_pc_clock_stands) {
  ScriptedHttpServer itemHost(
      [](ScriptedHttpServer::Connection& connection) { connection.Send(HttpAnswer("ok\n")); });
  // Nothing listens on the time server's port: the query fails at once.
  const Settings settings =
      SettingsFor("127.0.0.1:" + std::to_string(itemHost.Port()), testing::UnusedUdpPort());
  CurlWebClient web({.agentName = "KESTRIM TEST"});
  // With no correction to apply, 19:15:30 UTC in July is seven hours ahead of site time, which
  // gives the 12:15:30 expected below. A failed time query does not count as a missing connection.
  ManualPcClock pc(sys_days{std::chrono::July / 4 / 2024} + 19h + 15min + 30s);
  SiteClock clock(web, pc, settings);

  SixValues values{};
  EXPECT_EQ(CallNow(clock, values), kSiteClockOk);
  EXPECT_EQ(values, (SixValues{2024, 7, 4, 12, 15, 30}));
}

// The six values of the site time at UTC instant `utc`.
SixValues SiteValuesAt(PcClock::TimePoint utc) {
  const DateTime site = SiteZoneRule::ToSiteTime(
      DateTime(std::chrono::sys_seconds{std::chrono::floor<std::chrono::seconds>(utc)}));
  return {site.Year(), site.Month(), site.Day(), site.Hour(), site.Minute(), site.Second()};
}

// The site's clock stands with the PC's; the time server is off by `serverAhead`. When the site's
// clock stands in, three more probes at its second's edges (simulated waits) sharpen it.
TEST(SiteClock, a_time_server_far_from_the_sites_own_clock_is_not_believed) {
  struct Case {
    const char* name;
    std::chrono::milliseconds serverAhead;
    const char* notice;  // "" for none: believed
  };
  using std::chrono::days;
  const Case cases[] = {
      {.name = "thirty years ahead",
       .serverAhead = days{30 * 365},
       .notice = "THE TIME SERVER DISAGREES WITH EBAY'S CLOCK BY 946080000 S - USING EBAY'S CLOCK"},
      {.name = "five hours behind",
       .serverAhead = -5h,
       .notice = "THE TIME SERVER DISAGREES WITH EBAY'S CLOCK BY 18000 S - USING EBAY'S CLOCK"},
      {.name = "three seconds ahead",
       .serverAhead = 3s,
       .notice = "THE TIME SERVER DISAGREES WITH EBAY'S CLOCK BY 3 S - USING EBAY'S CLOCK"},
      {.name = "three seconds behind",
       .serverAhead = -3s,
       .notice = "THE TIME SERVER DISAGREES WITH EBAY'S CLOCK BY 3 S - USING EBAY'S CLOCK"},
      {.name = "one second ahead is believed", .serverAhead = 1s, .notice = ""},
      {.name = "one second behind is believed", .serverAhead = -1s, .notice = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool believed = *c.notice == '\0';
    // Half a second into the site's second: the Date's bound is centred on the truth.
    ManualPcClock pc(sys_days{std::chrono::July / 4 / 2024} + 19h + 15min + 30s + 500ms);
    ScriptedHttpServer itemHost([&pc](ScriptedHttpServer::Connection& connection) {
      connection.Send(DatedAnswer(HttpDate(pc.UtcNow())));
    });
    UdpResponder timeServer([&](const Datagram& request) {
      return ScriptedReply{
          .datagrams = {EncodeReply(AnswerFields(request, testing::NtpSpan(c.serverAhead)))}};
    });
    const Settings settings =
        SettingsFor("127.0.0.1:" + std::to_string(itemHost.Port()), timeServer.Port());
    CurlWebClient web({.agentName = "KESTRIM TEST"});
    SiteClock clock(web, pc, settings);
    const std::chrono::milliseconds told = believed ? c.serverAhead : 0ms;

    SixValues values{};
    std::optional<SiteTime> reading;
    ASSERT_EQ(CallNow(clock, values, &reading), kSiteClockOk);
    EXPECT_EQ(values, SiteValuesAt(pc.UtcNow() + told));
    EXPECT_EQ(clock.TakeNotice(), c.notice);
    ASSERT_TRUE(reading.has_value());
    ASSERT_TRUE(reading->roundTripDelay.has_value());
    if (!believed) {
      // The site's clock as a reading: its offset to the PC's, which it stands with, and as its
      // delay the width of its bound, an eighth of a second after three probes.
      EXPECT_LE(abs(reading->offset), 130ms) << reading->offset.count();
      EXPECT_LE(*reading->roundTripDelay, 150ms) << reading->roundTripDelay->count();
    }
    // Told once: the next reading is the same, with nothing more to tell.
    ASSERT_EQ(CallNow(clock, values), kSiteClockOk);
    EXPECT_EQ(values, SiteValuesAt(pc.UtcNow() + told));
    EXPECT_EQ(clock.TakeNotice(), "");
    // A refining exchange does not bring the time server's answer back.
    const std::optional<SiteTime> exchanged = clock.Exchange(std::chrono::seconds{5}, {});
    ASSERT_TRUE(exchanged.has_value());
    const SixValues now = SiteValuesAt(pc.UtcNow() + told);
    EXPECT_EQ(exchanged->civil, DateTime(now[0], now[1], now[2], now[3], now[4], now[5]));
  }
}

// A probe whose answer took three seconds bounds the site's clock only to four: a time server one
// second ahead of the truth is still believed, though the middle of that bound is 2.5 s away.
TEST(SiteClock, a_slow_answer_widens_what_counts_as_disagreeing) {
  ManualPcClock pc(sys_days{std::chrono::July / 4 / 2024} + 19h + 15min + 30s + 500ms);
  ScriptedHttpServer itemHost([&pc](ScriptedHttpServer::Connection& connection) {
    const std::string date = HttpDate(pc.UtcNow());
    pc.Advance(3s);
    connection.Send(DatedAnswer(date));
  });
  UdpResponder timeServer([&](const Datagram& request) {
    return ScriptedReply{.datagrams = {EncodeReply(AnswerFields(request, testing::NtpSpan(1s)))}};
  });
  const Settings settings =
      SettingsFor("127.0.0.1:" + std::to_string(itemHost.Port()), timeServer.Port());
  CurlWebClient web({.agentName = "KESTRIM TEST"});
  SiteClock clock(web, pc, settings);

  SixValues values{};
  ASSERT_EQ(CallNow(clock, values), kSiteClockOk);
  EXPECT_EQ(values, SiteValuesAt(pc.UtcNow() + 1s));
  EXPECT_EQ(clock.TakeNotice(), "");
}

TEST(SiteClock, without_a_time_server_the_pc_clock_stands_unless_the_sites_clock_disagrees) {
  struct Case {
    const char* name;
    bool dated;
    std::chrono::milliseconds siteAhead;  // of the PC clock, by the Date of the probe's answer
    std::chrono::milliseconds told;       // how far ahead of the PC clock the reading is
    const char* notice;
  };
  const Case cases[] = {
      {.name = "no Date", .dated = false, .siteAhead = {}, .told = {}, .notice = ""},
      {.name = "the site one second ahead",
       .dated = true,
       .siteAhead = 1s,
       .told = {},
       .notice = ""},
      {.name = "the site an hour ahead",
       .dated = true,
       .siteAhead = 1h,
       .told = 1h,
       .notice = "THE PC CLOCK DISAGREES WITH EBAY'S CLOCK BY 3600 S - USING EBAY'S CLOCK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualPcClock pc(sys_days{std::chrono::July / 4 / 2024} + 19h + 15min + 30s + 500ms);
    ScriptedHttpServer itemHost([&](ScriptedHttpServer::Connection& connection) {
      connection.Send(DatedAnswer(c.dated ? HttpDate(pc.UtcNow() + c.siteAhead) : ""));
    });
    // Nothing listens on the time server's port: the query fails at once.
    const Settings settings =
        SettingsFor("127.0.0.1:" + std::to_string(itemHost.Port()), testing::UnusedUdpPort());
    CurlWebClient web({.agentName = "KESTRIM TEST"});
    SiteClock clock(web, pc, settings);

    SixValues values{};
    EXPECT_EQ(CallNow(clock, values), kSiteClockOk);
    EXPECT_EQ(values, SiteValuesAt(pc.UtcNow() + c.told));
    EXPECT_EQ(clock.TakeNotice(), c.notice);
  }
}

// The PC clock stood for want of a time server; the site's clock, learnt afterwards from
// another answer (an item lookup, say) through the same web client, corrects it from then on,
// in the readings of the refining exchanges and of Now alike.
TEST(SiteClock, a_site_clock_learnt_later_corrects_the_pc_clock_fallback) {
  ManualPcClock pc(sys_days{std::chrono::July / 4 / 2024} + 19h + 15min + 30s + 500ms);
  std::atomic<int> answers{0};
  // Only the second answer, the lookup's, carries a Date: the site is 40 minutes ahead.
  ScriptedHttpServer itemHost([&](ScriptedHttpServer::Connection& connection) {
    const bool lookup = ++answers == 2;
    connection.Send(DatedAnswer(lookup ? HttpDate(pc.UtcNow() + 40min) : ""));
  });
  const Settings settings =
      SettingsFor("127.0.0.1:" + std::to_string(itemHost.Port()), testing::UnusedUdpPort());
  CurlWebClient web({.agentName = "KESTRIM TEST"});
  SiteClock clock(web, pc, settings);

  SixValues values{};
  ASSERT_EQ(CallNow(clock, values), kSiteClockOk);
  EXPECT_EQ(values, (SixValues{2024, 7, 4, 12, 15, 30}));
  EXPECT_EQ(clock.TakeNotice(), "");
  EXPECT_FALSE(clock.Exchange(std::chrono::seconds{5}, {}).has_value()) << "the PC clock agrees";

  web.OpenUrl(itemHost.Url("/ws/eBayISAPI.dll?ViewItem&item=1000000001"));
  const std::optional<SiteTime> exchanged = clock.Exchange(std::chrono::seconds{5}, {});
  ASSERT_TRUE(exchanged.has_value());
  EXPECT_EQ(exchanged->civil, DateTime(2024, 7, 4, 12, 55, 30));
  ASSERT_EQ(CallNow(clock, values), kSiteClockOk);
  EXPECT_EQ(values, SiteValuesAt(pc.UtcNow() + 40min));
  EXPECT_EQ(clock.TakeNotice(),
            "THE PC CLOCK DISAGREES WITH EBAY'S CLOCK BY 2400 S - USING EBAY'S CLOCK");
}

}  // namespace
}  // namespace kestrim
