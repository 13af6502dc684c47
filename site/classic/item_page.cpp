#include "site/classic/item_page.h"

#include <array>
#include <utility>

#include "platform/date_time.h"
#include "platform/net/web_client.h"

namespace kestrim {

std::string ItemViewUrl(const Settings& settings, const std::string& itemNumber) {
  return "http://" + settings.ebayItemHost +
         "/ws/eBayISAPI.dll?ViewItem&item=" + EncodeQueryValue(itemNumber);
}

}  // namespace kestrim

namespace kestrim::item_page {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A two-character number, "07" or " 7".
std::optional<int> TwoCharNumber(std::string_view text, std::size_t start) {
  if (start + 2 > text.size()) return std::nullopt;
  const char high = text[start];
  const char low = text[start + 1];
  if (!IsDigit(low) || !(IsDigit(high) || high == ' ')) return std::nullopt;
  return (high == ' ' ? 0 : (high - '0') * 10) + (low - '0');
}

// The text after `marker` up to the next "<", or nothing when the piece holds no "<" after it.
std::optional<std::string_view> TextAfter(std::string_view piece, std::string_view marker) {
  const auto at = piece.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = piece.substr(at + marker.size());
  const auto close = rest.find('<');
  if (close == std::string_view::npos) return std::nullopt;
  return rest.substr(0, close);
}

// "1,212.50": digits (commas between them), a point, two digits.
bool IsPrice(std::string_view text) {
  if (text.size() < 4 || text.size() > 16) return false;
  const std::size_t point = text.size() - 3;
  if (text[point] != '.' || !IsDigit(text[point + 1]) || !IsDigit(text[point + 2])) return false;
  if (!IsDigit(text.front()) || !IsDigit(text[point - 1])) return false;
  for (std::size_t i = 0; i < point; ++i) {
    if (!IsDigit(text[i]) && !(text[i] == ',' && IsDigit(text[i + 1]))) return false;
  }
  return true;
}

// The four entities a page writes a user ID with; any other "&" stays as it is.
std::string ReadEntities(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities = {
      {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}}};
  std::string plain;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      if (text.substr(i, entity.size()) == entity) {
        plain.push_back(c);
        i += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) plain.push_back(text[i++]);
  }
  return plain;
}

bool IsUserId(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace

void ReadFinalState(std::string_view piece, FinalState& state) {
  if (piece.find(kEndedMarker) != std::string_view::npos) state.ended = true;
  if (piece.find(kEndedEarlyMarker) != std::string_view::npos) state.endedEarly = true;
  if (const auto price = TextAfter(piece, kWinningBidMarker); price && IsPrice(*price)) {
    state.price = std::string(*price);
  }
  if (const auto winner = TextAfter(piece, kWinnerMarker)) {
    const std::string plain = ReadEntities(*winner);
    if (IsUserId(plain)) state.winner = plain;
  }
}

bool IsInvalidItemPage(std::string_view piece) {
  return piece.find(kInvalidItemMarker) != std::string_view::npos;
}

std::optional<std::string> ReadTitle(std::string_view piece, std::optional<Charset> declared) {
  const auto marker = piece.find(kTitleMarker);
  if (marker == std::string_view::npos) return std::nullopt;
  std::string_view title = piece.substr(marker + kTitleMarker.size());
  if (const auto open = title.find('('); open != std::string_view::npos) {
    title = title.substr(0, open);
  } else if (const auto lineEnd = title.find_first_of("\r\n"); lineEnd != std::string_view::npos) {
    title = title.substr(0, lineEnd);
  }
  return FitToBytes(ToUtf8(title, declared), kDescriptionLength);
}

int MonthNumber(std::string_view monthText) {
  static constexpr std::array<std::string_view, 11> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov"};
  const std::string_view abbreviation = monthText.substr(0, 3);
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (abbreviation == kMonths[i]) return static_cast<int>(i) + 1;
  }
  return 12;
}

std::optional<EndTime> ReadEndTime(std::string_view piece) {
  const auto marker = piece.find(kEndTimeMarker);
  if (marker == std::string_view::npos) return std::nullopt;
  const std::size_t start = marker + kEndTimeOffset;
  if (start > piece.size()) return std::nullopt;
  const std::string_view text = piece.substr(start);

  // Jul-24-05 18:30:00 PDT
  // ^  ^  ^     ^  ^  ^
  // |  |  |     |  |  secondEnd (space)
  // |  |  |     |  colon2
  // |  |  dash2 colon1
  // |  dash1
  const auto dash1 = text.find('-');
  if (dash1 == std::string_view::npos) return std::nullopt;
  const auto dash2 = text.find('-', dash1 + 1);
  if (dash2 == std::string_view::npos || dash2 != dash1 + 3) return std::nullopt;
  const auto colon1 = text.find(':', dash2 + 1);
  // The year's two characters and at least one separator lie between dash2 and the hour.
  if (colon1 == std::string_view::npos || colon1 < dash2 + 5) return std::nullopt;
  const auto colon2 = text.find(':', colon1 + 1);
  if (colon2 == std::string_view::npos || colon2 != colon1 + 3) return std::nullopt;
  const auto secondEnd = text.find(' ', colon2 + 1);
  if (secondEnd == std::string_view::npos || secondEnd != colon2 + 3) return std::nullopt;

  const auto day = TwoCharNumber(text, dash1 + 1);
  const auto year = TwoCharNumber(text, dash2 + 1);
  const auto hour = TwoCharNumber(text, colon1 - 2);
  const auto minute = TwoCharNumber(text, colon1 + 1);
  const auto second = TwoCharNumber(text, colon2 + 1);
  if (!day || !year || !hour || !minute || !second) return std::nullopt;

  const EndTime time{.year = 2000 + *year,
                     .month = MonthNumber(text.substr(0, dash1)),
                     .day = *day,
                     .hour = *hour,
                     .minute = *minute,
                     .second = *second};
  if (!DateTime(time.year, time.month, time.day, time.hour, time.minute, time.second).IsValid()) {
    return std::nullopt;
  }
  return time;
}

}  // namespace kestrim::item_page
