/*
 * Checks parts of the practice site in memory, with no process or socket: query strings, password
 * masking, amounts, fault rules and time answers. Three of the tests walk a table and print the
 * failing input, so a new case is one more row. The fault test is different: its rules count the
 * requests they see, so the order of its calls is part of what it checks.
 */
#include <gtest/gtest.h>

#include <string>

#include "amount.h"
#include "fault.h"
#include "query_string.h"
#include "sntp_answer.h"

namespace kestrim::sandbox {
namespace {

using namespace std::chrono;

TEST(SandboxQueryString, values_are_percent_decoded_and_hostile_escapes_kept) {
  // Escapes are decoded after the split, so %26 becomes an & inside the password without ending
  // it, and only once: %25%2B gives %+. Escapes that are malformed or cut short stay as written,
  // and so does a plus sign.
  const Query query("ViewItem&item=1000000001&pass=p%26ss%20w0rd%25%2B&bad=%G1%4&plus=a+b&=x&&");
  EXPECT_TRUE(query.Has("ViewItem"));
  EXPECT_EQ(query.Value("item"), "1000000001");
  EXPECT_EQ(query.Value("pass"), "p&ss w0rd%+");
  EXPECT_EQ(query.Value("bad"), "%G1%4");
  EXPECT_EQ(query.Value("plus"), "a+b");
  EXPECT_EQ(query.Value("missing"), "");
}

TEST(SandboxQueryString, password_values_are_masked) {
  struct Case {
    const char* raw;
    bool toEnd;
    const char* masked;
  };
  // With toEnd the mask covers everything after the password's equals sign, since a raw & may
  // belong to the password, as in se&cret. Without it the mask stops at the next &. Names are
  // compared decoded and whole, so p%61ss is masked and passage is not.
  const Case cases[] = {
      {"userid=demo&pass=secret", true, "userid=demo&pass=***"},
      {"userid=demo&pass=se&cret&x=1", true, "userid=demo&pass=***"},
      {"uiid=T&pass=FORM&user=demo&mode=1", false, "uiid=T&pass=***&user=demo&mode=1"},
      {"p%61ss=secret&password=x", false, "p%61ss=***&password=***"},
      {"passage=1&pass", true, "passage=1&pass"},
      {"", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskPasswords(c.raw, c.toEnd), c.masked) << c.raw;
}

TEST(SandboxAmount, amounts_read_as_dollars_and_cents) {
  struct Case {
    const char* text;
    std::optional<Cents> cents;
  };
  // One decimal means tens of cents, so 12.5 is 1250. The upper limit itself is accepted and one
  // cent more is refused.
  const Case cases[] = {
      {"12.50", 1250},
      {"12.5", 1250},
      {"12", 1200},
      {"0.01", 1},
      {"12.", std::nullopt},
      {".50", std::nullopt},
      {"12.345", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"1e3", std::nullopt},
      {"100000000.00", kMaxAmount},
      {"100000000.01", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseAmount(c.text), c.cents) << c.text;
  EXPECT_EQ(FormatAmount(1205), "12.05");
  EXPECT_EQ(FormatAmount(0), "0.00");
}

TEST(SandboxFaultBook, rules_hit_their_requests_after_skip_for_count) {
  FaultBook book;
  book.Add({.kind = FaultKind::Http500, .request = RequestKind::BidForm, .skip = 1, .count = 2});
  book.Add({.kind = FaultKind::Reset, .request = RequestKind::BidForm});
  book.Add({.kind = FaultKind::Delay, .item = "1000000001", .duration = 20ms});
  book.Add({.kind = FaultKind::Delay, .scheme = "https", .duration = 5ms});
  book.Add({.kind = FaultKind::ConnectDelay, .scheme = "https", .duration = 7ms, .count = 1});

  std::vector<FaultKind> answers;
  answers.reserve(4);
  for (int i = 0; i < 4; ++i) {
    answers.push_back(book.ForRequest(RequestKind::BidForm, "1000000002", "http").answer->kind);
  }
  // The first rule lets request 1 pass, so the Reset rule answers it. It then takes requests 2 and
  // 3 ahead of Reset, which gets request 4 once the count of 2 is used up.
  EXPECT_EQ(answers, (std::vector{FaultKind::Reset, FaultKind::Http500, FaultKind::Http500,
                                  FaultKind::Reset}));
  // Delays add up: 20 ms for the item and 5 ms for https. The connection delay is not included.
  EXPECT_EQ(book.ForRequest(RequestKind::ItemView, "1000000001", "https").delay, 25ms);
  EXPECT_FALSE(book.ForRequest(RequestKind::ItemView, "1000000001", "https").answer);
  // The http connection doesn't match the rule, so it must not use up its count of 1.
  EXPECT_EQ(book.ForConnection("http"), 0ms);
  EXPECT_EQ(book.ForConnection("https"), 7ms);
  EXPECT_EQ(book.ForConnection("https"), 0ms);
}

TEST(SandboxSntpPacket, only_version_3_and_4_client_requests_are_answered) {
  const auto now = sys_days{2026y / July / 1} + 19h + 123456us;
  struct Case {
    std::uint8_t first;
    std::size_t size;
    bool answered;
  };
  // The first byte holds the version in bits 3 to 5 and the mode in the low three, where 3 is a
  // client. A request needs at least 48 bytes; more are allowed.
  const Case cases[] = {
      {(3 << 3) | 3, 48, true},  {(4 << 3) | 3, 48, true},  {(4 << 3) | 3, 68, true},
      {(2 << 3) | 3, 48, false}, {(3 << 3) | 4, 48, false}, {(3 << 3) | 3, 47, false},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, 68> request{};
    request[0] = c.first;
    const auto answer = AnswerSntpRequest(request.data(), c.size, now);
    EXPECT_EQ(answer.has_value(), c.answered) << static_cast<int>(c.first) << " " << c.size;
    if (answer) {
      // The mask keeps the request's version and 4 is the server mode, so 27 is answered with 28.
      EXPECT_EQ((*answer)[0], (c.first & 0x38) | 4);
      const std::uint64_t wire = ReadWireField(*answer, kSntpReceiveAt);
      EXPECT_LE(abs(SystemTimeFromNtp(FromWire(wire, NtpFromSystemTime(now))) - now), 1us);
    }
  }
  EXPECT_FALSE(AnswerSntpRequest(nullptr, 48, now));
}

}  // namespace
}  // namespace kestrim::sandbox
