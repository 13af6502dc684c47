// The SNTP client against a scripted peer on 127.0.0.1, with the PC clock simulated: the
// offset and delay it works out, how long it waits, and the replies it must not believe.

#include "platform/net/sntp_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/net/sntp_packet.h"
#include "platform/pc_clock.h"
#include "sntp_replies.h"
#include "udp_responder.h"

namespace kestrim {
namespace {

using namespace std::chrono_literals;
using testing::AnswerFields;
using testing::Datagram;
using testing::EncodeReply;
using testing::ReplyFields;
using testing::ScriptedReply;
using testing::UdpResponder;

// Short, so that each case which must end without an answer costs a fraction of a second.
constexpr std::chrono::milliseconds kTestReplyTimeout{200};

// A whole second, so its NTP fraction is zero. Tests that never advance the clock can work out the
// request's transmit stamp from this value alone.
const PcClock::TimePoint kPcStart = std::chrono::sys_days{std::chrono::June / 1 / 2024} + 12h;

NtpDuration Ntp(std::chrono::milliseconds span) { return testing::NtpSpan(span); }

// With T1 to T4 as sent, received, answered and returned, the offset is ((T2-T1)+(T3-T4))/2 and
// the delay (T4-T1)-(T3-T2). For the hour-ahead case, counted in seconds from the start, T1=0,
// T2=3600.25, T3=3600.5 and T4=0.75. The offset is (3600.25+3599.75)/2=3600 and the delay
// 0.75-0.25=0.5, so the hold drops out of both.
TEST(SntpClient, offset_and_delay_follow_from_the_four_timestamps) {
  struct Case {
    const char* name;
    std::chrono::milliseconds serverAhead;  // the server's clock minus the PC's
    std::chrono::milliseconds delay;        // there and back on the network
    std::chrono::milliseconds hold;         // between the server's receive and transmit
  };
  // The spans, and the halves of the delays, are multiples of 125 ms, which a binary fraction
  // holds exactly. That is what lets the checks below ask for equality instead of a tolerance; a
  // span such as 100 ms would bring in rounding.
  const Case cases[] = {
      {.name = "server ahead", .serverAhead = 2500ms, .delay = 0ms, .hold = 0ms},
      {.name = "PC ahead of the server", .serverAhead = -1750ms, .delay = 0ms, .hold = 0ms},
      {.name = "an hour ahead, with delay", .serverAhead = 1h, .delay = 500ms, .hold = 250ms},
      {.name = "a year behind, with delay",
       .serverAhead = -std::chrono::days(365),
       .delay = 250ms,
       .hold = 375ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualPcClock pc(kPcStart);
    UdpResponder responder([&](const Datagram& request) {
      // T2 halfway there on the server's clock, T3 after holding; the PC clock moves on by
      // the whole trip before the answer arrives (T4).
      ReplyFields fields = AnswerFields(request, Ntp(c.serverAhead + c.delay / 2));
      // Adds the hold in raw NTP units to the 64-bit stamp. The cast to unsigned keeps the value
      // because no case has a negative hold.
      fields.transmit += static_cast<std::uint64_t>(Ntp(c.hold).count());
      pc.Advance(c.delay + c.hold);
      return ScriptedReply{.datagrams = {EncodeReply(fields)}};
    });
    SntpClient client(pc, kTestReplyTimeout);
    SntpAnswer answer;
    ASSERT_TRUE(client.Query("127.0.0.1", responder.Port(), answer));
    EXPECT_EQ(answer.localClockOffset, Ntp(c.serverAhead));
    EXPECT_EQ(answer.roundTripDelay, Ntp(c.delay));
    EXPECT_EQ(answer.stratum, 2);
    EXPECT_EQ(answer.originate, NtpFromSystemTime(kPcStart));
    // T4 has to be read after the reply came in: 0.75 s past the start in the hour-ahead case. A
    // client that reused T1 here would also get the delay wrong.
    EXPECT_EQ(answer.destination, NtpFromSystemTime(kPcStart + c.delay + c.hold));
    EXPECT_EQ(Difference(answer.receive, answer.originate), Ntp(c.serverAhead + c.delay / 2));
  }
}

TEST(SntpClient, request_is_a_version_3_client_request_stamped_with_the_pc_clock) {
  // The half second gives the stamp a non-zero fraction, so a client that sent whole seconds only
  // would fail the last check.
  ManualPcClock pc(kPcStart + 500ms);
  Datagram seen;
  UdpResponder responder([&](const Datagram& request) {
    seen = request;
    return ScriptedReply{.datagrams = {EncodeReply(AnswerFields(request, {}))}};
  });
  SntpClient client(pc, kTestReplyTimeout);
  SntpAnswer answer;
  // This overload takes host and port in one string, so the request also depends on the address
  // being split correctly.
  ASSERT_TRUE(client.Query("127.0.0.1:" + std::to_string(responder.Port()), answer));
  // Must stop the test on failure, since the next check indexes the datagram and an empty one has
  // no first byte.
  ASSERT_EQ(seen.size(), 48u);
  // 0x1B is 00 011 011 in binary: two bits of leap indicator, three of version, three of mode.
  EXPECT_EQ(seen[0], 0x1B) << "leap 0, version 3, mode 3 (client)";
  EXPECT_EQ(testing::RequestTransmit(seen), ToWire(NtpFromSystemTime(kPcStart + 500ms)));
}

// The late reply comes after 600 ms against a time-out of 200 ms, and is otherwise a good answer,
// so lateness alone makes the query fail.
TEST(SntpClient, no_answer_in_time_is_no_answer) {
  struct Case {
    const char* name;
    std::chrono::milliseconds replyAfter;
  };
  for (const Case& c : {Case{.name = "late reply", .replyAfter = 3 * kTestReplyTimeout},
                        Case{.name = "no reply", .replyAfter = -1ms}}) {
    SCOPED_TRACE(c.name);
    ManualPcClock pc(kPcStart);
    UdpResponder responder([&](const Datagram& request) {
      // A negative delay marks the case without a reply; a script result with no datagrams sends
      // nothing back.
      if (c.replyAfter < 0ms) return ScriptedReply{};
      return ScriptedReply{.datagrams = {EncodeReply(AnswerFields(request, Ntp(1s)))},
                           .delay = c.replyAfter};
    });
    SntpClient client(pc, kTestReplyTimeout);
    SntpAnswer answer;
    // A value no reply could supply, so any write to the record by a failed query shows.
    answer.stratum = -1;
    EXPECT_FALSE(client.Query("127.0.0.1", responder.Port(), answer));
    EXPECT_EQ(answer.stratum, -1) << "the answer record is left as it was";
    // One query sends one request: it does not ask again while it waits, so repeating is up to the
    // caller.
    EXPECT_EQ(responder.Requests(), 1);
  }
}

// A refinement given up (a new reading, the program ending) must not wait out the time-out.
// The time-out here is far beyond the test's own limit, so only the stop can end the wait.
TEST(SntpClient, a_stop_request_ends_the_wait_at_once) {
  ManualPcClock pc(kPcStart);
  // Takes requests in without answering them. Its count of waiting datagrams tells the test
  // whether a request has gone out.
  const testing::UdpSink silent;
  SntpClient client(pc, std::chrono::hours{1});
  SntpAnswer answer;
  answer.stratum = -1;

  // First half: the token is already stopped when the query starts, so it has to be looked at
  // before anything is sent.
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_FALSE(client.Query("127.0.0.1", silent.Port(), answer, stopped.get_token()));
  EXPECT_EQ(silent.PendingDatagrams(), 0) << "a request was sent after the stop";

  // Starts as true so that only the query's own result can turn it false.
  std::atomic<bool> answered{true};
  std::jthread waiting([&](const std::stop_token& stop) {
    // The thread's own stop token goes into the query, so request_stop() on the thread reaches the
    // wait inside it.
    answered = client.Query("127.0.0.1", silent.Port(), answer, stop);
  });
  while (silent.PendingDatagrams() == 0) std::this_thread::yield();  // the request is out
  // Stopping only after the request has been seen makes this the case of a stop during the wait,
  // not before the send.
  waiting.request_stop();
  // The join comes before the record is read: the answer is a plain object that the other thread
  // may write until it ends.
  waiting.join();
  EXPECT_FALSE(answered);
  EXPECT_EQ(answer.stratum, -1) << "the answer record is left as it was";
}

// Each spoilt reply is used twice. The client must end without an answer, and the packet check,
// run directly on the same bytes, must name the expected reason; a false from the query alone
// could not tell one cause from another.
TEST(SntpClient, replies_that_do_not_answer_our_request_are_dropped) {
  struct Case {
    const char* name;
    void (*spoil)(ReplyFields&);
    SntpReplyCheck check;  // what the packet check says of the spoilt reply
    // Here the packet itself is good and the check accepts it, so the client has to turn it down
    // by where it came from.
    bool fromAnotherPort = false;
  };
  // Each case changes a single property of a good answer, so no other rule can be what rejects it.
  // The values sit at the limits where there is one: 47 bytes is one short of a full packet,
  // stratum 16 one past the last valid stratum, and the originate stamp is off by its smallest
  // unit.
  const Case cases[] = {
      {.name = "too short",
       .spoil = [](ReplyFields& f) { f.length = 47; },
       .check = SntpReplyCheck::kTooShort},
      {.name = "client mode",
       .spoil = [](ReplyFields& f) { f.mode = 3; },
       .check = SntpReplyCheck::kNotServerMode},
      {.name = "broadcast mode",
       .spoil = [](ReplyFields& f) { f.mode = 5; },
       .check = SntpReplyCheck::kNotServerMode},
      {.name = "version 0",
       .spoil = [](ReplyFields& f) { f.version = 0; },
       .check = SntpReplyCheck::kBadVersion},
      {.name = "server clock not set",
       .spoil = [](ReplyFields& f) { f.leapIndicator = 3; },
       .check = SntpReplyCheck::kUnsynchronised},
      {.name = "kiss of death",
       .spoil = [](ReplyFields& f) { f.stratum = 0; },
       .check = SntpReplyCheck::kKissOfDeath},
      {.name = "stratum 16",
       .spoil = [](ReplyFields& f) { f.stratum = 16; },
       .check = SntpReplyCheck::kBadStratum},
      {.name = "originate timestamp not ours",
       .spoil = [](ReplyFields& f) { f.originate += 1; },
       .check = SntpReplyCheck::kNotOurRequest},
      {.name = "zero transmit time",
       .spoil = [](ReplyFields& f) { f.transmit = 0; },
       .check = SntpReplyCheck::kNoServerTime},
      {.name = "zero receive time",
       .spoil = [](ReplyFields& f) { f.receive = 0; },
       .check = SntpReplyCheck::kNoServerTime},
      {.name = "from another port",
       .spoil = [](ReplyFields&) {},
       .check = SntpReplyCheck::kAnswer,
       .fromAnotherPort = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualPcClock pc(kPcStart);
    Datagram sent;
    UdpResponder responder([&](const Datagram& request) {
      ReplyFields fields = AnswerFields(request, Ntp(1s));
      c.spoil(fields);
      sent = EncodeReply(fields);
      return ScriptedReply{.datagrams = {sent}, .fromAnotherPort = c.fromAnotherPort};
    });
    SntpClient client(pc, kTestReplyTimeout);
    SntpAnswer answer;
    EXPECT_FALSE(client.Query("127.0.0.1", responder.Port(), answer));
    SntpReply reply;
    // The clock never moved, so the request carried the start time as its transmit stamp, and that
    // is what a genuine reply must echo as originate.
    EXPECT_EQ(CheckSntpReply(sent, ToWire(NtpFromSystemTime(kPcStart)), reply), c.check);
  }
}

TEST(SntpClient, stray_reply_is_dropped_and_the_real_answer_still_taken) {
  ManualPcClock pc(kPcStart);
  UdpResponder responder([](const Datagram& request) {
    // The forged reply goes first and claims an hour behind. Had the client taken it, the offset
    // would be -3600 s instead of 3 s; had it given up on it, there would be no answer.
    ReplyFields forged = AnswerFields(request, Ntp(-1h));
    forged.originate ^= 0xFFFF;
    return ScriptedReply{
        .datagrams = {EncodeReply(forged), EncodeReply(AnswerFields(request, Ntp(3s)))}};
  });
  SntpClient client(pc, kTestReplyTimeout);
  SntpAnswer answer;
  ASSERT_TRUE(client.Query("127.0.0.1", responder.Port(), answer));
  EXPECT_EQ(answer.localClockOffset, Ntp(3s));
}

TEST(SntpClient, unreachable_server_is_no_answer) {
  ManualPcClock pc(kPcStart);
  SntpClient client(pc, kTestReplyTimeout);
  SntpAnswer answer;
  EXPECT_FALSE(client.Query("127.0.0.1", testing::UnusedUdpPort(), answer)) << "closed port";
  EXPECT_FALSE(client.Query("127.0.0.1:0", answer)) << "port 0";
  EXPECT_FALSE(client.Query("", answer)) << "no host";
}

// Lengths run from empty to past the 48-byte packet. With every byte 0xFF the first one reads as
// leap 3, version 7, mode 7, which is no server reply, so even the full lengths must be refused.
TEST(SntpClient, packet_check_survives_any_bytes) {
  SntpReply reply;
  for (std::size_t length = 0; length <= 64; ++length) {
    const Datagram bytes(length, 0xFF);
    EXPECT_NE(CheckSntpReply(bytes, 0, reply), SntpReplyCheck::kAnswer) << length;
  }
}

TEST(SntpClient, server_address_splits_into_host_and_port) {
  struct Case {
    const char* address;
    bool ok;
    const char* host = "";
    std::uint16_t port = 0;
  };
  // A missing port means 123. More than one colon without brackets is a bare IPv6 address, so
  // "::1" is all host; brackets are needed to add a port to one. 65536 is the first number that no
  // longer fits 16 bits.
  const Case cases[] = {
      {.address = "pool.ntp.org", .ok = true, .host = "pool.ntp.org", .port = 123},
      {.address = "127.0.0.1:12345", .ok = true, .host = "127.0.0.1", .port = 12345},
      {.address = "[::1]:200", .ok = true, .host = "::1", .port = 200},
      {.address = "[::1]", .ok = true, .host = "::1", .port = 123},
      {.address = "::1", .ok = true, .host = "::1", .port = 123},
      {.address = "", .ok = false},
      {.address = ":123", .ok = false},
      {.address = "time:0", .ok = false},
      {.address = "time:65536", .ok = false},
      {.address = "time:12x", .ok = false},
      {.address = "time:", .ok = false},
      {.address = "[::1", .ok = false},
      {.address = "[::1]x", .ok = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    std::string host;
    std::uint16_t port = 0;
    ASSERT_EQ(SplitServerAddress(c.address, host, port), c.ok);
    // For a refused address only the result counts; callers cannot rely on what host and port hold
    // then.
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    }
  }
}

TEST(NtpTime, timestamps_shift_and_convert_to_the_calendar) {
  using std::chrono::sys_days;
  // 2005-04-03 09:59:59.999 UTC, read from the PC clock.
  const auto pcTime = sys_days{std::chrono::April / 3 / 2005} + 9h + 59min + 59s + 999ms;
  const NtpTimestamp ntp = NtpFromSystemTime(pcTime);
  // 1112522399 Unix seconds plus the 2208988800 between 1900 and 1970.
  EXPECT_EQ(ntp.seconds, 3321511199);
  EXPECT_EQ(ToCalendar(ntp).utc, DateTime(2005, 4, 3, 9, 59, 59));
  // 999 ms is 4290672328.704 units of 1/2^32 s, so it cannot be stored exactly. Rounding down both
  // on the way in and on the way out would give 998.
  EXPECT_EQ(ToCalendar(ntp).millisecond, 999);

  struct Case {
    std::chrono::milliseconds offset;
    DateTime utc;
    int millisecond;
  };
  // The offsets probe the carries: +1 ms must roll over into 10:00:00.000 although neither part is
  // exact in binary, -999 ms stays in the same second, -1000 ms borrows from it, and -94 days
  // crosses New Year, April 3 being day 93 of 2005.
  const Case cases[] = {
      {.offset = 1ms, .utc = DateTime(2005, 4, 3, 10, 0, 0), .millisecond = 0},
      {.offset = 0ms, .utc = DateTime(2005, 4, 3, 9, 59, 59), .millisecond = 999},
      {.offset = -999ms, .utc = DateTime(2005, 4, 3, 9, 59, 59), .millisecond = 0},
      {.offset = -1000ms, .utc = DateTime(2005, 4, 3, 9, 59, 58), .millisecond = 999},
      {.offset = 24h, .utc = DateTime(2005, 4, 4, 9, 59, 59), .millisecond = 999},
      {.offset = -std::chrono::days(94),
       .utc = DateTime(2004, 12, 30, 9, 59, 59),
       .millisecond = 999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset.count());
    const UtcCalendarTime shifted = ToCalendar(AddOffset(ntp, Ntp(c.offset)));
    EXPECT_EQ(shifted.utc, c.utc) << shifted.utc.ToString();
    EXPECT_EQ(shifted.millisecond, c.millisecond);
  }
  // The Unix epoch must map to exactly the distance between the two epochs.
  EXPECT_EQ(NtpFromSystemTime(PcClock::TimePoint{}).seconds, kNtpToUnixSeconds);
}

}  // namespace
}  // namespace kestrim
