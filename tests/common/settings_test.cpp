/*
 * Checks how Settings::FromEnvironment turns KESTRIM_ variables into typed fields, and which
 * values it refuses. Each test hands FromMap a small map that answers the lookups in place of the
 * process environment, so a test states just the variables it cares about. An empty map gives the
 * defaults, the baseline for the overrides. A refusal is a SettingsError thrown out of FromMap, so
 * a good value wrongly refused fails its test by exception.
 */
#include "common/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kestrim {
namespace {

using Environment = std::map<std::string, std::string>;

// The map must outlive the call, because the lookup returns pointers into its strings. A temporary
// such as the one in FromMap({}) is enough: it lives until the end of the full expression, after
// FromEnvironment has returned.
Settings FromMap(const Environment& variables) {
  return Settings::FromEnvironment([&variables](const char* name) -> const char* {
    const auto found = variables.find(name);
    // A null pointer means the variable is not set, which selects the default. An entry holding an
    // empty string counts as set and goes through the checks; for the item host, for example, it
    // is refused.
    return found == variables.end() ? nullptr : found->second.c_str();
  });
}

TEST(Settings, defaults_are_present_and_pass_their_own_checks) {
  const Settings defaults = FromMap({});
  EXPECT_FALSE(defaults.ebayItemHost.empty());
  EXPECT_FALSE(defaults.ebaySignInHost.empty());
  EXPECT_FALSE(defaults.ebayBidHost.empty());
  EXPECT_FALSE(defaults.ebayHomeAddress.empty());
  EXPECT_FALSE(defaults.timeServerHost.empty());
  EXPECT_FALSE(defaults.versionFileUrl.empty());
  EXPECT_FALSE(defaults.updateWebAddress.empty());
  // The key length is exact: the malformed cases below refuse 27 and 29 characters.
  EXPECT_EQ(defaults.credentialKey.size(), 28u);
  EXPECT_TRUE(defaults.caFile.empty());
  EXPECT_TRUE(defaults.connectTo.empty());

  // Given back as overrides, the defaults are accepted unchanged.
  const Settings again = FromMap({
      {"KESTRIM_EBAY_ITEM_HOST", defaults.ebayItemHost},
      {"KESTRIM_EBAY_SIGN_IN_HOST", defaults.ebaySignInHost},
      {"KESTRIM_EBAY_BID_HOST", defaults.ebayBidHost},
      {"KESTRIM_EBAY_HOME_ADDRESS", defaults.ebayHomeAddress},
      {"KESTRIM_TIME_SERVER_HOST", defaults.timeServerHost},
      {"KESTRIM_CREDENTIAL_KEY", defaults.credentialKey},
      {"KESTRIM_VERSION_FILE_URL", defaults.versionFileUrl},
      {"KESTRIM_UPDATE_WEB_ADDRESS", defaults.updateWebAddress},
  });
  // Four of the eight overrides are compared. The other four are checked for acceptance alone,
  // since a refusal would throw before this point.
  EXPECT_EQ(again.ebayItemHost, defaults.ebayItemHost);
  EXPECT_EQ(again.ebayHomeAddress, defaults.ebayHomeAddress);
  EXPECT_EQ(again.credentialKey, defaults.credentialKey);
  EXPECT_EQ(again.updateWebAddress, defaults.updateWebAddress);
}

TEST(Settings, each_override_is_applied) {
  struct Case {
    const char* variable;
    const char* value;
    // A pointer to member lets one loop check a different string field for each row.
    std::string Settings::*field;
  };
  // Hosts appear with and without a port. The key is 10 digits, a space, 16 letters and a tilde,
  // 28 in all; space and tilde are the two ends of printable ASCII, so a check that left out
  // either end would fail here.
  const Case cases[] = {
      {.variable = "KESTRIM_EBAY_ITEM_HOST",
       .value = "cgi.practice.test:8080",
       .field = &Settings::ebayItemHost},
      {.variable = "KESTRIM_EBAY_SIGN_IN_HOST",
       .value = "signin.practice.test",
       .field = &Settings::ebaySignInHost},
      {.variable = "KESTRIM_EBAY_BID_HOST",
       .value = "127.0.0.1:9090",
       .field = &Settings::ebayBidHost},
      {.variable = "KESTRIM_EBAY_HOME_ADDRESS",
       .value = "https://home.practice.test:8443",
       .field = &Settings::ebayHomeAddress},
      {.variable = "KESTRIM_TIME_SERVER_HOST",
       .value = "127.0.0.1:12323",
       .field = &Settings::timeServerHost},
      {.variable = "KESTRIM_CREDENTIAL_KEY",
       .value = "0123456789 abcdefghijklmnop~",
       .field = &Settings::credentialKey},
      {.variable = "KESTRIM_VERSION_FILE_URL",
       .value = "http://127.0.0.1:8000/v/version.txt",
       .field = &Settings::versionFileUrl},
      {.variable = "KESTRIM_UPDATE_WEB_ADDRESS",
       .value = "https://maker.practice.test/update",
       .field = &Settings::updateWebAddress},
      {.variable = "KESTRIM_CA_FILE", .value = "/tmp/practice-ca.pem", .field = &Settings::caFile},
      {.variable = "KESTRIM_OUTCOME_COMMAND",
       .value = "/home/ann/bin/tell me",
       .field = &Settings::outcomeCommand},
      {.variable = "KESTRIM_EBAY_API_HOST",
       .value = "api.sandbox.test",
       .field = &Settings::ebayApiHost},
      {.variable = "KESTRIM_EBAY_AUTH_HOST",
       .value = "auth.sandbox.test:8443",
       .field = &Settings::ebayAuthHost},
      {.variable = "KESTRIM_BID_CURRENCY", .value = "EUR", .field = &Settings::bidCurrency},
      {.variable = "KESTRIM_MARKETPLACE_ID", .value = "EBAY_DE", .field = &Settings::marketplaceId},
  };
  const Settings defaults = FromMap({});
  for (const Case& c : cases) {
    const Settings settings = FromMap({{c.variable, c.value}});
    EXPECT_EQ(settings.*c.field, c.value) << c.variable;
    // Without this, a row whose value happened to equal the default would pass even if the
    // variable were ignored.
    EXPECT_NE(defaults.*c.field, c.value) << c.variable;
  }
}

TEST(Settings, connect_to_is_split_into_its_entries) {
  // The two literals join into one string, and the comma at the end of the first is the separator.
  // Colons belong to the entries themselves: host, port, address, port.
  const Settings settings = FromMap({{"KESTRIM_CONNECT_TO",
                                      "signin.practice.test:80:127.0.0.1:8080,"
                                      "signin.practice.test:443:127.0.0.1:8443"}});
  EXPECT_EQ(settings.connectTo,
            (std::vector<std::string>{"signin.practice.test:80:127.0.0.1:8080",
                                      "signin.practice.test:443:127.0.0.1:8443"}));
}

TEST(Settings, request_deadline_is_thirty_seconds_unless_overridden) {
  EXPECT_EQ(FromMap({}).requestDeadline, std::chrono::milliseconds(30000));
  EXPECT_EQ(FromMap({{"KESTRIM_REQUEST_DEADLINE_MS", "1"}}).requestDeadline,
            std::chrono::milliseconds(1));
  // 1 and 600000 are the ends of the accepted range; 0 and 600001 are refused in the malformed
  // cases. The upper end is ten minutes.
  EXPECT_EQ(FromMap({{"KESTRIM_REQUEST_DEADLINE_MS", "600000"}}).requestDeadline,
            std::chrono::milliseconds(600000));
}

TEST(Settings, pre_bid_check_is_five_minutes_ahead_unless_overridden_or_off) {
  EXPECT_EQ(FromMap({}).preBidCheckLead, std::chrono::seconds(300));
  // Zero switches the check off and is accepted although it lies below the smallest lead of 60
  // seconds. The malformed cases refuse 59, and 86401, one second more than a day.
  EXPECT_EQ(FromMap({{"KESTRIM_PRE_BID_CHECK_SECONDS", "0"}}).preBidCheckLead,
            std::chrono::seconds(0));
  EXPECT_EQ(FromMap({{"KESTRIM_PRE_BID_CHECK_SECONDS", "60"}}).preBidCheckLead,
            std::chrono::seconds(60));
  EXPECT_EQ(FromMap({{"KESTRIM_PRE_BID_CHECK_SECONDS", "86400"}}).preBidCheckLead,
            std::chrono::seconds(86400));
}

TEST(Settings, malformed_override_is_refused_naming_its_variable) {
  struct Case {
    const char* variable;
    std::string value;
  };
  // Many rows sit just past a limit. 27 letters and a tab make 28 characters, the right length
  // with a wrong character. Port 70000 exceeds 65535, the trailing comma in a connect list leaves
  // an empty last entry, and the long row of nines overflows a signed 64-bit integer, which must
  // end in a refusal and not in a wrapped number.
  const Case cases[] = {
      {.variable = "KESTRIM_CREDENTIAL_KEY", .value = "too short"},
      {.variable = "KESTRIM_CREDENTIAL_KEY", .value = std::string(27, 'k')},
      {.variable = "KESTRIM_CREDENTIAL_KEY", .value = std::string(29, 'k')},
      {.variable = "KESTRIM_CREDENTIAL_KEY", .value = std::string(27, 'k') + "\t"},
      {.variable = "KESTRIM_CREDENTIAL_KEY", .value = std::string(27, 'k') + "\xe9"},
      {.variable = "KESTRIM_EBAY_ITEM_HOST", .value = "cgi.practice.test/ws"},
      {.variable = "KESTRIM_EBAY_ITEM_HOST", .value = ""},
      {.variable = "KESTRIM_EBAY_SIGN_IN_HOST", .value = "sign in.test"},
      {.variable = "KESTRIM_EBAY_BID_HOST", .value = "http://offer.practice.test"},
      {.variable = "KESTRIM_EBAY_BID_HOST", .value = "offer.practice.test:http"},
      {.variable = "KESTRIM_TIME_SERVER_HOST", .value = " "},
      {.variable = "KESTRIM_TIME_SERVER_HOST", .value = "127.0.0.1:70000"},
      {.variable = "KESTRIM_EBAY_HOME_ADDRESS", .value = "www.practice.test"},
      {.variable = "KESTRIM_EBAY_HOME_ADDRESS", .value = "http://www.practice.test/path"},
      {.variable = "KESTRIM_VERSION_FILE_URL", .value = "ftp://maker.test/version.txt"},
      {.variable = "KESTRIM_UPDATE_WEB_ADDRESS", .value = "https://maker test/"},
      {.variable = "KESTRIM_CONNECT_TO", .value = "signin.practice.test:80:127.0.0.1"},
      {.variable = "KESTRIM_CONNECT_TO", .value = "a:80:127.0.0.1:8080,"},
      {.variable = "KESTRIM_CONNECT_TO", .value = "a:80:127.0.0.1:8080,b 443:127.0.0.1:8443:"},
      {.variable = "KESTRIM_REQUEST_DEADLINE_MS", .value = ""},
      {.variable = "KESTRIM_REQUEST_DEADLINE_MS", .value = "0"},
      {.variable = "KESTRIM_REQUEST_DEADLINE_MS", .value = "600001"},
      {.variable = "KESTRIM_REQUEST_DEADLINE_MS", .value = "-5"},
      {.variable = "KESTRIM_REQUEST_DEADLINE_MS", .value = "1.5"},
      {.variable = "KESTRIM_REQUEST_DEADLINE_MS", .value = "99999999999999999999"},
      {.variable = "KESTRIM_PRE_BID_CHECK_SECONDS", .value = "59"},
      {.variable = "KESTRIM_PRE_BID_CHECK_SECONDS", .value = "86401"},
      {.variable = "KESTRIM_PRE_BID_CHECK_SECONDS", .value = ""},
      {.variable = "KESTRIM_PRE_BID_CHECK_SECONDS", .value = "5m"},
      {.variable = "KESTRIM_OUTCOME_COMMAND", .value = "notify-send"},
      {.variable = "KESTRIM_OUTCOME_COMMAND", .value = "sh -c 'echo hi'"},
      {.variable = "KESTRIM_OUTCOME_COMMAND", .value = "/usr/bin/tell\nme"},
      {.variable = "KESTRIM_EBAY_API_HOST", .value = "https://api.ebay.com"},
      {.variable = "KESTRIM_EBAY_AUTH_HOST", .value = ""},
      {.variable = "KESTRIM_BID_CURRENCY", .value = "usd"},
      {.variable = "KESTRIM_BID_CURRENCY", .value = "USDX"},
      {.variable = "KESTRIM_MARKETPLACE_ID", .value = "EBAY US"},
      {.variable = "KESTRIM_MARKETPLACE_ID", .value = ""},
  };
  for (const Case& c : cases) {
    try {
      FromMap({{c.variable, c.value}});
      ADD_FAILURE() << c.variable << "=\"" << c.value << "\" was accepted";
    } catch (const SettingsError& error) {
      // The message must contain the variable's name, so that whoever set it can tell which one to
      // correct. An exception of another type is not caught here and fails the test.
      EXPECT_NE(std::string(error.what()).find(c.variable), std::string::npos)
          << c.variable << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace kestrim
