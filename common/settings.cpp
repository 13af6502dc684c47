/*
 * Builds the suite's settings by starting from the compiled-in defaults and letting each variable
 * that the lookup finds replace one field. A replaced field is checked right away by a helper for
 * its shape (host, address, key, number, command or redirect list), and the first malformed value
 * ends the load with a SettingsError, so a caller never receives a partly checked result. The
 * helpers keep no state. They run only on overrides, so the defaults have to satisfy the same
 * rules by themselves.
 */
#include "settings.h"

namespace kestrim {
namespace {

// Real-world defaults. The time server is the public NTP pool; the auction hosts are those
// of the auction site itself.
constexpr const char* kDefaultItemHost = "cgi.ebay.com";
constexpr const char* kDefaultSignInHost = "signin.ebay.com";
constexpr const char* kDefaultBidHost = "offer.ebay.com";
constexpr const char* kDefaultHomeAddress = "http://www.ebay.com";
constexpr const char* kDefaultTimeServer = "pool.ntp.org";
// Shared by the credentials program and the bidder; a file written under one key reads back
// only under the same key.
constexpr const char* kDefaultCredentialKey = "Kq7#vR2m!Lx9@Tz4$Wn8^Bp3&Hs6";
constexpr const char* kDefaultVersionFileUrl = "http://kestrim.example.com/version.txt";
constexpr const char* kDefaultUpdateWebAddress = "https://kestrim.example.com/";

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be negative and
// count as a control character. As written, bytes from 0x80 up pass, while space, tab, line ends
// and DEL do not.
bool HasBlankOrControl(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// host or host:port; no scheme, path, query or blanks.
void CheckHost(const char* variable, const std::string& value) {
  const bool bad = value.empty() || HasBlankOrControl(value) ||
                   value.find_first_of("/?#@\\") != std::string::npos;
  if (bad) {
    throw SettingsError(std::string(variable) + " must be a host name, optionally with :port, " +
                        "without scheme, path or blanks (got \"" + value + "\")");
  }
  const auto colon = value.rfind(':');
  if (colon != std::string::npos) {
    const std::string port = value.substr(colon + 1);
    // Five digits at most keeps the number within 99999, so std::stoi cannot overflow, and the
    // digit test runs first so that it never sees other text. "host:70000" passes the digit test
    // and fails the range; "host:" fails because the port is empty.
    const bool digits = !port.empty() && port.size() <= 5 &&
                        port.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoi(port) == 0 || std::stoi(port) > 65535) {
      throw SettingsError(std::string(variable) + " has an invalid port in \"" + value + "\"");
    }
  }
}

// The host part goes through CheckHost, so a bad port in an address is reported under the
// address's own variable. The scheme is compared in lower case only.
void CheckAddress(const char* variable, const std::string& value, bool allowPath) {
  const bool schemeOk = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
  if (!schemeOk || HasBlankOrControl(value)) {
    throw SettingsError(std::string(variable) +
                        " must be an http:// or https:// address without blanks (got \"" + value +
                        "\")");
  }
  const std::string rest = value.substr(value.find("://") + 3);
  const std::string host = rest.substr(0, rest.find('/'));
  CheckHost(variable, host);
  if (!allowPath && rest.find('/') != std::string::npos) {
    throw SettingsError(std::string(variable) + " must be scheme://host without a path (got \"" +
                        value + "\")");
  }
}

// Spaces are allowed, bytes outside ASCII are not. Unlike the other messages this one leaves out
// the value, because the text ends up in a message box and on standard error.
void CheckKey(const std::string& value) {
  bool printable = value.size() == 28;
  for (const char c : value) printable = printable && c >= 0x20 && c <= 0x7E;
  if (!printable) {
    throw SettingsError("KESTRIM_CREDENTIAL_KEY must be exactly 28 printable ASCII characters");
  }
}

// A whole number of milliseconds from 1 to 600000 (ten minutes).
std::chrono::milliseconds ParseMilliseconds(const char* variable, const std::string& value) {
  // Six digits are enough for 600000 and keep std::stol from overflowing. Signs, blanks and units
  // fail the digit test and become 0, which the range check below refuses.
  const bool digits = !value.empty() && value.size() <= 6 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  const long number = digits ? std::stol(value) : 0;
  if (number < 1 || number > 600000) {
    throw SettingsError(std::string(variable) +
                        " must be a whole number of milliseconds from 1 to 600000 (got \"" + value +
                        "\")");
  }
  return std::chrono::milliseconds{number};
}

// 0, or a whole number of seconds from 60 to 86400 (a day).
std::chrono::seconds ParseCheckLead(const char* variable, const std::string& value) {
  const bool digits = !value.empty() && value.size() <= 5 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  // Malformed text becomes -1 rather than 0, since 0 is a valid value here that turns the check
  // off. "5m" thus gives -1 and throws, as does 59, while "0" passes.
  const long number = digits ? std::stol(value) : -1;
  if (number != 0 && (number < 60 || number > 86400)) {
    throw SettingsError(std::string(variable) +
                        " must be 0 (no check) or a whole number of seconds from 60 to 86400 "
                        "(got \"" +
                        value + "\")");
  }
  return std::chrono::seconds{number};
}

// A program named by its absolute path, or empty for none. The value is the program itself,
// never split into words: arguments would need a shell's quoting rules.
void CheckCommand(const std::string& value) {
  // Only the form is checked, not whether the program exists. Spaces and UTF-8 bytes are accepted,
  // as they can be part of a path.
  if (value.empty()) return;
  bool control = false;
  for (const char c : value) control = control || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  if (value.front() != '/' || control) {
    throw SettingsError(
        "KESTRIM_OUTCOME_COMMAND must be the absolute path of a program, without arguments "
        "(got \"" +
        value + "\")");
  }
}

std::vector<std::string> SplitConnectTo(const std::string& value) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  // With "<=", a trailing comma still yields one last, empty entry, which has no colons and is
  // refused. "a:80:b:8080," therefore throws instead of being read as a single entry.
  while (start <= value.size()) {
    const std::size_t comma = value.find(',', start);
    const std::string entry =
        value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int colons = 0;
    for (const char c : entry) colons += c == ':' ? 1 : 0;
    // Exactly three colons separate the four parts; the parts themselves, including the port
    // numbers, are not checked here.
    if (colons != 3 || HasBlankOrControl(entry)) {
      throw SettingsError("KESTRIM_CONNECT_TO entries must read HOST:PORT:TO-HOST:TO-PORT (got \"" +
                          entry + "\")");
    }
    entries.push_back(entry);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return entries;
}

}  // namespace

Settings Settings::FromEnvironment(const std::function<const char*(const char*)>& lookup) {
  // The values are positional and must follow the field order in settings.h. The two empty braces
  // are caFile and connectTo; the fields after them keep the initializers given in the struct.
  Settings s{kDefaultItemHost,
             kDefaultSignInHost,
             kDefaultBidHost,
             kDefaultHomeAddress,
             kDefaultTimeServer,
             kDefaultCredentialKey,
             kDefaultVersionFileUrl,
             kDefaultUpdateWebAddress,
             {},
             {}};
  // Returns whether the variable is set, even to an empty string, so the check after it runs on
  // empty values too. The field is overwritten before it is checked, which does no harm because a
  // throw discards s.
  auto take = [&](const char* variable, std::string& field) {
    const char* value = lookup(variable);
    if (value != nullptr) field = value;
    return value != nullptr;
  };
  if (take("KESTRIM_EBAY_ITEM_HOST", s.ebayItemHost))
    CheckHost("KESTRIM_EBAY_ITEM_HOST", s.ebayItemHost);
  if (take("KESTRIM_EBAY_SIGN_IN_HOST", s.ebaySignInHost)) {
    CheckHost("KESTRIM_EBAY_SIGN_IN_HOST", s.ebaySignInHost);
  }
  if (take("KESTRIM_EBAY_BID_HOST", s.ebayBidHost))
    CheckHost("KESTRIM_EBAY_BID_HOST", s.ebayBidHost);
  if (take("KESTRIM_EBAY_HOME_ADDRESS", s.ebayHomeAddress)) {
    CheckAddress("KESTRIM_EBAY_HOME_ADDRESS", s.ebayHomeAddress, false);
  }
  if (take("KESTRIM_TIME_SERVER_HOST", s.timeServerHost)) {
    CheckHost("KESTRIM_TIME_SERVER_HOST", s.timeServerHost);
  }
  if (take("KESTRIM_CREDENTIAL_KEY", s.credentialKey)) CheckKey(s.credentialKey);
  if (take("KESTRIM_VERSION_FILE_URL", s.versionFileUrl)) {
    CheckAddress("KESTRIM_VERSION_FILE_URL", s.versionFileUrl, true);
  }
  if (take("KESTRIM_UPDATE_WEB_ADDRESS", s.updateWebAddress)) {
    CheckAddress("KESTRIM_UPDATE_WEB_ADDRESS", s.updateWebAddress, true);
  }
  take("KESTRIM_CA_FILE", s.caFile);
  std::string connectTo;
  // An empty value means no redirects; SplitConnectTo would refuse it as an empty entry.
  if (take("KESTRIM_CONNECT_TO", connectTo) && !connectTo.empty()) {
    s.connectTo = SplitConnectTo(connectTo);
  }
  // An empty override fails CheckHost, so an empty field can only mean that the variable was not
  // set.
  if (take("KESTRIM_EBAY_API_HOST", s.ebayApiHost))
    CheckHost("KESTRIM_EBAY_API_HOST", s.ebayApiHost);
  if (take("KESTRIM_EBAY_AUTH_HOST", s.ebayAuthHost)) {
    CheckHost("KESTRIM_EBAY_AUTH_HOST", s.ebayAuthHost);
  }
  if (take("KESTRIM_BID_CURRENCY", s.bidCurrency)) {
    const bool capitals =
        s.bidCurrency.size() == 3 &&
        s.bidCurrency.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
    if (!capitals) {
      throw SettingsError("KESTRIM_BID_CURRENCY must be three capital letters such as USD (got \"" +
                          s.bidCurrency + "\")");
    }
  }
  if (take("KESTRIM_MARKETPLACE_ID", s.marketplaceId)) {
    const bool shaped =
        !s.marketplaceId.empty() && s.marketplaceId.size() <= 20 &&
        s.marketplaceId.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") == std::string::npos;
    if (!shaped) {
      throw SettingsError(
          "KESTRIM_MARKETPLACE_ID must be capital letters and \"_\" such as EBAY_US (got \"" +
          s.marketplaceId + "\")");
    }
  }
  // The number is taken into a string first because the field is a duration; when the variable is
  // not set, the default duration stays.
  std::string deadline;
  if (take("KESTRIM_REQUEST_DEADLINE_MS", deadline)) {
    s.requestDeadline = ParseMilliseconds("KESTRIM_REQUEST_DEADLINE_MS", deadline);
  }
  std::string checkLead;
  if (take("KESTRIM_PRE_BID_CHECK_SECONDS", checkLead)) {
    s.preBidCheckLead = ParseCheckLead("KESTRIM_PRE_BID_CHECK_SECONDS", checkLead);
  }
  if (take("KESTRIM_OUTCOME_COMMAND", s.outcomeCommand)) CheckCommand(s.outcomeCommand);
  return s;
}

}  // namespace kestrim
