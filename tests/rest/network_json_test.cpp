// JSON from the network: the nesting depth is told before parsing, by brackets outside strings
// only, and a text nested past the limit is never built.

#include "rest/network_json.h"

#include <gtest/gtest.h>

#include <string>

#include "common/json_nesting.h"
#include "rest/rest_reply.h"

namespace kestrim::rest {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace network_json_test {

// Nested(3) is "[[[]]]": valid JSON whose length is twice its depth, which the dump size check
// further down counts on.
std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonNesting, counts_only_brackets_outside_strings) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    bool deeper;
  };
  // A text as deep as its limit passes and one level more does not: Nested(3) against Nested(4) at
  // limit 3. In the escaped backslash row the string ends at its second quote, so the brackets
  // after it count and reach depth 3 against 2. Closing brackets that come first must not carry
  // the count below zero, where it could wrap to a huge depth.
  const Case cases[] = {
      {"flat object", R"({"proxyBidId":"P"})", 1, false},
      {"at the limit", Nested(3), 3, false},
      {"one past the limit", Nested(4), 3, true},
      {"objects and arrays mixed", R"({"a":[{"b":[1]}]})", 3, true},
      {"siblings do not add up", "[[],[],[],[]]", 2, false},
      {"brackets inside a string", R"({"t":"[[[[{{{{"})", 1, false},
      {"escaped quote keeps the string open", R"({"t":"\"[[[["})", 1, false},
      {"escaped backslash ends before the quote", R"(["\\",[[]]])", 2, true},
      {"closing brackets first", "]]]][[", 2, false},
      {"unclosed", std::string(100'000, '['), kMaxJsonNesting, true},
      {"empty", "", 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonNestsDeeperThan(c.text, c.limit), c.deeper) << c.name;
  }
}

TEST(NetworkJson, nesting_past_the_limit_is_discarded_and_what_is_within_is_parsed) {
  // This text is well-formed, so only the depth limit can discard it; "<html>" below is shallow
  // and fails in the parse instead. Callers see both as a discarded value.
  EXPECT_TRUE(ParseNetworkJson(Nested(kMaxJsonNesting + 1)).is_discarded());
  EXPECT_TRUE(ParseNetworkJson(std::string(100'000, '{')).is_discarded());
  EXPECT_TRUE(ParseNetworkJson("<html>").is_discarded());
  const nlohmann::json within = ParseNetworkJson(Nested(kMaxJsonNesting));
  ASSERT_TRUE(within.is_array());
  // dump() without an indent writes no spaces, so two characters a level show that no level was
  // lost.
  EXPECT_EQ(within.dump().size(), 2 * kMaxJsonNesting);
  EXPECT_EQ(ParseNetworkJson(R"({"proxyBidId":"P"})")["proxyBidId"], "P");
}

TEST(NetworkJson, a_reply_nested_deep_has_no_json_body) {
  // Too deep a body leaves a reply without JSON and without error ids, even with status 200;
  // nothing is thrown.
  const RestReply deep = ReadReply(WebReply{.status = 200, .body = Nested(100'000)});
  EXPECT_FALSE(deep.json);
  EXPECT_TRUE(deep.errorIds.empty());
  const RestReply errors =
      ReadReply(WebReply{.status = 409, .body = R"({"errors":[{"errorId":1}]})"});
  EXPECT_TRUE(errors.json);
  EXPECT_EQ(errors.errorIds, std::vector<int>{1});
}

}  // namespace network_json_test
}  // namespace kestrim::rest
