/*
 * Feeds JSON text and files to the scenario reader and checks both sides of its contract. Refused
 * input must raise ScenarioError with a one-line message that leads to the offending value, and
 * accepted input must arrive converted: amounts in cents, ends as seconds or as a date, faults in
 * one flat list. Most refusals sit in a single table whose rows are independent of each other. The
 * remaining tests cover defaults, the built-in demo, the example file and errors that come from
 * files.
 */
#include "scenario.h"

#include <gtest/gtest.h>

#include <string>

#include "scratch_dir.h"

namespace kestrim::sandbox {
namespace {

using namespace std::chrono;

// A valid scenario with `extra` spliced into its auction.
std::string WithAuction(const std::string& auction) {
  // The text goes between the list brackets unchecked, so a caller can pass one auction, several
  // separated by commas, or one with bad values. The account around it is valid, which leaves the
  // auction as the part to be refused.
  return R"({"accounts": [{"user": "demo", "password": "demo-pass"}], "auctions": [)" + auction +
         "]}";
}

// Passes every check on its own. Listed twice in the table below, it can therefore be refused only
// for its repeated number.
const std::string kGoodAuction =
    R"({"item": "1000000001", "title": "Clock", "end": "+300", "price": "12.50", "increment": "0.50"})";

TEST(SandboxScenario, bad_scenarios_are_refused_with_a_message_naming_the_place) {
  struct Case {
    // A std::string because many rows are put together by WithAuction, whose result would not
    // outlive the initializer behind a plain pointer.
    std::string json;
    // A part of the message, not all of it. It usually holds the path of the value and the rule,
    // and leaves out endings that may change, such as the list of known faults.
    const char* expected;
  };
  // Paths count from zero, and a duplicate is reported at the later entry: two equal auctions give
  // auctions[1].item. Several rows sit just outside a limit, such as 2001 and -1 for the range 0
  // to 2000, or 9.99 against a price of 10.00. 1e400 exceeds a double and is refused by the JSON
  // parser before any field is read. The "titel" row also lacks its end and price, yet the unknown
  // key is what gets named, so a typing mistake is not reported as a missing field.
  const Case cases[] = {
      {.json = "{\"accounts\": [", .expected = "not valid JSON: parse error at line 1"},
      {.json = "[]", .expected = "scenario: must be an object"},
      {.json = R"({"clock_offset_ms": 1e400})",
       .expected = "not valid JSON: number overflow parsing '1e400'"},
      {.json = R"({"clock_offset_ms": -1e400})",
       .expected = "not valid JSON: number overflow parsing '-1e400'"},
      {.json = R"({"auctions": []})", .expected = "accounts: must be a list of at least one"},
      {.json = R"({"accounts": [{"user": "demo"}], "auctions": []})",
       .expected = "accounts[0].password: is missing"},
      {.json = R"({"accounts": [{"user": "a b", "password": "x"}], "auctions": []})",
       .expected = "accounts[0].user: must be 1 to 64 printable ASCII characters without blanks"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}, {"user": "d", "password": "y"}],
                   "auctions": []})",
       .expected = "accounts[1].user: \"d\" is listed twice"},
      {.json = WithAuction(R"({"item": "123456789", "title": "C", "end": "+1", "price": "1",
                               "increment": "1"})"),
       .expected = "auctions[0].item: must be exactly 10 digits (got \"123456789\")"},
      {.json = WithAuction(kGoodAuction + "," + kGoodAuction),
       .expected = "auctions[1].item: \"1000000001\" is listed twice"},
      {.json = WithAuction(R"({"item": "1000000001", "long_item": "12345678901", "title": "C",
                               "end": "+1", "price": "1", "increment": "1"})"),
       .expected = "auctions[0].long_item: must be exactly 12 digits (got \"12345678901\")"},
      {.json = WithAuction(R"({"item": "1000000001", "long_item": "110000000001", "title": "C",
                               "end": "+1", "price": "1", "increment": "1"},
                              {"item": "1000000002", "long_item": "110000000001", "title": "D",
                               "end": "+1", "price": "1", "increment": "1"})"),
       .expected = "auctions[1].long_item: \"110000000001\" is listed twice"},
      {.json = WithAuction(R"({"item": "1000000001", "title": "C", "end": "+1", "price": "1",
                               "increment": "1", "buying_options": ["LOTTERY"]})"),
       .expected = "auctions[0].buying_options: must hold AUCTION, FIXED_PRICE"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "keysets": [{"client_id": "a", "client_secret": "top secret", "ru_name": "r"}]})",
       .expected = "keysets[0].client_secret: must be 1 to 128 printable ASCII characters"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "keysets": [{"client_id": "a", "client_secret": "s", "ru_name": "r",
                                "accept_url": "ftp://x"}]})",
       .expected = "keysets[0].accept_url: must be an http:// or https:// address"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "keysets": [{"client_id": "a", "client_secret": "s", "ru_name": "r",
                                "access_token_s": 0}]})",
       .expected = "keysets[0].access_token_s: must lie between 1 and"},
      {.json = WithAuction(R"({"item": "1000000001", "title": "C", "end": "tomorrow", "price": "1",
                               "increment": "1"})"),
       .expected = "auctions[0].end: must be \"+SECONDS\" or a site time"},
      {.json = WithAuction(R"({"item": "1000000001", "title": "C", "end": "2026-02-30 10:00:00",
                               "price": "1", "increment": "1"})"),
       .expected = "auctions[0].end: must be"},
      {.json = WithAuction(R"({"item": "1000000001", "title": "C", "end": "+1", "price": "12.345",
                               "increment": "1"})"),
       .expected = "auctions[0].price: must be an amount"},
      {.json = WithAuction(R"({"item": "1000000001", "title": "C", "end": "+1", "price": 1.005,
                               "increment": "1"})"),
       .expected = "auctions[0].price: must be an amount with at most two decimals"},
      {.json = WithAuction(R"({"item": "1000000001", "title": "C", "end": "+1", "price": "1",
                               "increment": "0"})"),
       .expected = "auctions[0].increment: must be above 0.00"},
      {.json = WithAuction(R"({"item": "1000000001", "title": "C", "end": "+1", "price": "10",
                               "increment": "1", "competitor_max": "9.99"})"),
       .expected = "auctions[0].competitor_max: must not be below the price 10.00"},
      {.json = WithAuction(R"({"item": "1000000001", "titel": "C"})"),
       .expected = "auctions[0]: unknown key \"titel\""},
      {.json = WithAuction(R"({"item": "1000000001", "title": "C", "end": "+1", "price": "1",
                               "increment": "1", "faults": [{"fault": "explode"}]})"),
       .expected = "auctions[0].faults[0].fault: must be one of"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "faults": [{"fault": "reset", "request": "sntp"}]})",
       .expected = "faults[0]: the time server takes only the faults delay and no_answer"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "faults": [{"fault": "connect_delay", "ms": 5, "request": "bid_form"}]})",
       .expected = "faults[0]: connect_delay takes only \"scheme\""},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "faults": [{"fault": "delay"}]})",
       .expected = "faults[0].ms: must be given and above 0 for delay"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "hosts": {"bid": "offer.elsewhere.test"}})",
       .expected = "hosts.bid: \"offer.elsewhere.test\" must lie under cookie_domain"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "faults": [{"fault": "http_500", "count": 0}]})",
       .expected = "faults[0].count: must lie between 1 and 1000000 (got 0)"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "clock_offset_ms": 1.5})",
       .expected = "clock_offset_ms: must be a whole number"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "sntp_delay_max_ms": 2001})",
       .expected = "sntp_delay_max_ms: must lie between 0 and 2000 (got 2001)"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "sntp_delay_max_ms": -1})",
       .expected = "sntp_delay_max_ms: must lie between 0 and 2000 (got -1)"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "sntp_delay_seed": 18446744073709551615})",
       .expected = "sntp_delay_seed: must lie between 0 and 9223372036854775807"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "sntp_delay_seed": "12"})",
       .expected = "sntp_delay_seed: must be a whole number"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "faults": [{"fault": "trickle", "request": "other"}]})",
       .expected = "faults[0].ms: must be given and above 0 for trickle"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "faults": [{"fault": "set_cookie", "text": "a=1\r\nX-Injected: 1"}]})",
       .expected = "faults[0].text: must hold one Set-Cookie value for the fault set_cookie"},
      {.json = R"({"accounts": [{"user": "d", "password": "x"}], "auctions": [],
                   "faults": [{"fault": "refuse_sign_in", "request": "bid_form"}]})",
       .expected = "faults[0].request: must be sign_in or credentials_check for refuse_sign_in"},
      {.json = WithAuction(R"({"item": "1000000001", "title": "C", "end": "+9", "price": "10",
                               "increment": "1", "late_bid": {"max": "9.00"}})"),
       .expected = "auctions[0].late_bid.max: must be an amount not below the price 10.00"},
      {.json = WithAuction(R"({"item": "1000000001", "title": "C", "end": "+9", "price": "10",
                               "increment": "1", "late_bid": {"max": "11", "seconds_before_end": 0}})"),
       .expected = "auctions[0].late_bid.seconds_before_end: must lie between 1 and 3600"},
      {.json = WithAuction(R"({"item": "1000000001", "title": "C", "end": "+9", "price": "10",
                               "increment": "1", "ends_early": "soon"})"),
       .expected = "auctions[0].ends_early: must be"},
  };
  // Only ScenarioError is caught. Any other exception type leaves the loop and fails the test, so
  // the reader must not let errors of the JSON library through.
  for (const Case& c : cases) {
    try {
      Scenario::FromJson(c.json);
      // Reached only if the bad text was accepted. It records the failure without stopping, so the
      // remaining rows still run, and prints the text because the rows have no names.
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const ScenarioError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
      // Messages must stay on one line even when the input has line breaks, as several of the raw
      // strings above do.
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

// Other refusals quote the value they got, as in (got "123456789"). A password must be left out,
// since the message may be shown or logged.
TEST(SandboxScenario, a_refused_password_is_not_repeated_in_the_message) {
  try {
    Scenario::FromJson(
        R"({"accounts": [{"user": "d", "password": "secret\u0001"}], "auctions": []})");
    ADD_FAILURE() << "accepted a password with a control character";
  } catch (const ScenarioError& error) {
    EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
  }
}

TEST(SandboxScenario, full_scenario_is_read_with_its_defaults) {
  // Mixes the accepted spellings on purpose: amounts as strings and as numbers, one end relative
  // and one absolute, one fault inside an auction and one at the top level. The seed is the
  // largest one allowed, 2^63 - 1.
  const Scenario scenario = Scenario::FromJson(R"({
    "clock_offset_ms": -2500,
    "sntp_delay_max_ms": 50,
    "sntp_delay_seed": 9223372036854775807,
    "version_file": null,
    "accounts": [{"user": "demo", "password": "demo-pass"}],
    "auctions": [
      {"item": "1000000001", "title": "Clock", "end": "+300", "price": 12.5, "increment": "0.50",
       "faults": [{"fault": "http_500", "request": "bid_form", "count": 1}]},
      {"item": "1000000002", "title": "Pen", "end": "2026-12-24 18:30:00", "price": "20",
       "increment": 1, "competitor_max": "45.00"}
    ],
    "faults": [{"fault": "delay", "ms": 250, "scheme": "https"}]
  })");
  // The text names no hosts, so this value is a default.
  EXPECT_EQ(scenario.hosts.item, "cgi.sandbox.test");
  EXPECT_EQ(scenario.clockOffset, milliseconds{-2500});
  EXPECT_EQ(scenario.sntpDelayMax, milliseconds{50});
  // Compared as an unsigned 64-bit number. A detour through double would round 9223372036854775807
  // up to 9223372036854775808 and fail here.
  EXPECT_EQ(scenario.sntpDelaySeed, std::optional<std::uint64_t>{9223372036854775807U});
  EXPECT_EQ(Scenario::Demo().sntpDelayMax, milliseconds{0});
  // A null in the file means the same as no version file, not a wrong type.
  EXPECT_FALSE(scenario.versionFile);
  ASSERT_EQ(scenario.auctions.size(), 2u);
  // The end is a variant. std::get throws if the reader chose the other alternative, so this also
  // checks that "+300" was taken as a time span and not as a date.
  EXPECT_EQ(std::get<seconds>(scenario.auctions[0].end), seconds{300});
  // Prices are whole cents. The JSON number 12.5 becomes 1250, just as the string "12.50" would,
  // and the increment 1 below becomes 100.
  EXPECT_EQ(scenario.auctions[0].price, 1250);
  EXPECT_EQ(std::get<DateTime>(scenario.auctions[1].end), DateTime(2026, 12, 24, 18, 30, 0));
  EXPECT_EQ(scenario.auctions[1].increment, 100);
  EXPECT_EQ(scenario.auctions[1].competitorMax, Cents{4500});
  // Faults written inside an auction are moved into the common list, after the top-level ones. The
  // auction's number is filled in as their item, which is how they stay tied to it.
  ASSERT_EQ(scenario.faults.size(), 2u);
  EXPECT_EQ(scenario.faults[0].kind, FaultKind::Delay);
  EXPECT_EQ(scenario.faults[0].scheme, "https");
  EXPECT_EQ(scenario.faults[1].kind, FaultKind::Http500);
  EXPECT_EQ(scenario.faults[1].item, "1000000001");
  EXPECT_EQ(scenario.faults[1].count, 1);
}

TEST(SandboxScenario, example_scenario_file_is_read) {
  // The path is a macro supplied by the build. The counts below must be changed together with the
  // example file.
  const Scenario example = Scenario::FromFile(KESTRIM_SANDBOX_EXAMPLE_SCENARIO);
  EXPECT_EQ(example.accounts.size(), 2u);
  EXPECT_EQ(example.keysets.size(), 1u);
  EXPECT_EQ(example.auctions.size(), 5u);
  // Counts the faults inside auctions as well, since the reader gathers them in the same list.
  EXPECT_EQ(example.faults.size(), 7u);
  EXPECT_EQ(example.sntpDelayMax, 50ms);
  EXPECT_EQ(example.sntpDelaySeed, std::optional<std::uint64_t>{20261217});
}

TEST(SandboxScenario, demo_has_three_auctions_one_of_them_held_by_a_stronger_rival) {
  const Scenario demo = Scenario::Demo();
  EXPECT_EQ(demo.accounts.size(), 1u);
  EXPECT_EQ(demo.auctions.size(), 3u);
  ASSERT_EQ(demo.keysets.size(), 1u);
  EXPECT_EQ(demo.keysets[0].clientId, "demo-client");
  EXPECT_EQ(demo.keysets[0].clientSecret, "demo-secret");
  EXPECT_EQ(demo.keysets[0].ruName, "demo-runame");
  // A rival counts as strong when his maximum is at least five times the price: for a price of
  // 10.00 that means 50.00 or more. Exactly one auction may be like that, so the demo shows a lost
  // bid as well as bids that can win.
  int heldByStrongRival = 0;
  for (const AuctionSpec& auction : demo.auctions) {
    // Throws for an absolute end. The demo has to use relative ones, or its auctions would be over
    // once that date had passed.
    const auto after = std::get<seconds>(auction.end);
    EXPECT_GE(after, minutes{2});
    EXPECT_LE(after, minutes{10});
    // The presence test must come first, because an auction without a rival has no maximum to
    // compare.
    if (auction.competitorMax && *auction.competitorMax >= 5 * auction.price) ++heldByStrongRival;
    EXPECT_EQ(auction.longItem.size(), 12u);
  }
  EXPECT_EQ(heldByStrongRival, 1);
}

TEST(SandboxScenario, file_errors_name_the_file) {
  testing::ScratchDir scratch;
  // 3 is valid JSON but not a list, so the error comes from checking the content and not from the
  // parser. The message then has to carry both the file and the path inside it.
  const auto path = scratch.Path() / "broken.json";
  testing::ScratchDir::WriteFile(path, "{\"accounts\": 3}");
  try {
    Scenario::FromFile(path);
    ADD_FAILURE() << "accepted a broken file";
  } catch (const ScenarioError& error) {
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the file's path followed by the place in the scenario.
    EXPECT_EQ(std::string(error.what()).rfind(path.string() + ": accounts:", 0), 0u)
        << error.what();
  }
  // A file that cannot be opened raises the same type as a bad one, so callers need a single catch
  // for both.
  EXPECT_THROW(Scenario::FromFile(scratch.Path() / "missing.json"), ScenarioError);
}

}  // namespace
}  // namespace kestrim::sandbox
