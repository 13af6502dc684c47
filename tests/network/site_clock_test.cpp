// SiteClock::Now end to end against loopback servers with the PC clock simulated: the probe
// comes first and, when it fails, nothing else happens; otherwise the PC clock, corrected by
// the time server, comes out as Pacific site time.

#include "common/site_clock.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "common/settings.h"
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

constexpr int kSiteClockOk = 0;
constexpr int kSiteClockNoConnection = 1;

// The six civil values of a reading, left as they were when there is none.
int CallNow(SiteClock& clock, SixValues& values, std::optional<SiteTime>* reading = nullptr) {
  const std::optional<SiteTime> now = clock.Now();
  if (reading != nullptr) *reading = now;
  if (!now) return kSiteClockNoConnection;
  values = {now->civil.Year(), now->civil.Month(),  now->civil.Day(),
            now->civil.Hour(), now->civil.Minute(), now->civil.Second()};
  return kSiteClockOk;
}

Settings SettingsFor(const std::string& itemHost, std::uint16_t timeServerPort) {
  Settings settings;
  settings.ebayItemHost = itemHost;
  settings.timeServerHost = "127.0.0.1:" + std::to_string(timeServerPort);
  return settings;
}

TEST(SiteClock, unreachable_item_host_gives_no_connection_and_no_time_query) {
  const testing::UdpSink timeServer;
  const Settings settings =
      SettingsFor("127.0.0.1:" + std::to_string(testing::UnusedTcpPort()), timeServer.Port());
  CurlWebClient web({.agentName = "KESTRIM TEST"});
  ManualPcClock pc(sys_days{std::chrono::July / 4 / 2024} + 19h);
  SiteClock clock(web, pc, settings);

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

TEST(SiteClock, pc_clock_corrected_by_the_time_server_is_told_in_site_time) {
  struct Case {
    const char* name;
    PcClock::TimePoint pc;
    std::chrono::milliseconds serverAhead;
    SixValues site;
    std::chrono::milliseconds fraction;  // kept, tied to the boot clock
  };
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
    EXPECT_LE(abs(reading->fraction - c.fraction), 1ms) << reading->fraction.count();
    EXPECT_EQ(reading->boot, pc.BootNow());
    EXPECT_EQ(timeServer.Requests(), 1);
    const auto requests = itemHost.Requests();
    ASSERT_EQ(requests.size(), 1u);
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
  ManualPcClock pc(sys_days{std::chrono::July / 4 / 2024} + 19h + 15min + 30s);
  SiteClock clock(web, pc, settings);

  SixValues values{};
  EXPECT_EQ(CallNow(clock, values), kSiteClockOk);
  EXPECT_EQ(values, (SixValues{2024, 7, 4, 12, 15, 30}));
}

}  // namespace
}  // namespace kestrim
