// The item page reader (site/classic/item_page) on one answer piece of any bytes. Properties:
// a title is exactly 40 bytes of valid UTF-8 (also when windows-1252 is declared) with no "(" in
// it, and starts with the text after the title marker: the same bytes when that text is valid
// UTF-8, else that text read as windows-1252, byte for byte (ASCII and 0xA0-0xFF as the same code
// point, the five bytes windows-1252 leaves unassigned too, every other byte of 0x80-0x9F as a
// character above U+00FF); an end time is a real calendar date in 2000 to 2099, and written back in
// the page's layout it reads as the same time; the month of any text is 1 to 12; a final price is
// a number with two decimals found in the piece, a winner 1 to 64 characters without blanks.

#include "site/classic/item_page.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz_check.h"
#include "platform/date_time.h"

namespace page = kestrim::item_page;

namespace {

// " end time Jul-24-05 18:30:00 PDT)" for the time.
std::string EndTimeText(const page::EndTime& time) {
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), " end time %s-%02d-%02d %02d:%02d:%02d PDT)",
                kMonths[static_cast<std::size_t>(time.month - 1)], time.day, time.year % 100,
                time.hour, time.minute, time.second);
  return text.data();
}

// The code points of valid UTF-8 text.
std::vector<std::uint32_t> CodePoints(std::string_view utf8) {
  std::vector<std::uint32_t> points;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    points.push_back(point);
    i += length;
  }
  return points;
}

bool IsUnassignedInWindows1252(unsigned char byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// Whether the characters of `title` are the first bytes of `raw`, each read as windows-1252.
bool IsWindows1252Reading(std::string_view raw, std::string_view title) {
  const std::vector<std::uint32_t> points = CodePoints(title);
  if (points.size() > raw.size()) return false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto byte = static_cast<unsigned char>(raw[i]);
    const bool assigned80To9F = byte >= 0x80 && byte <= 0x9F && !IsUnassignedInWindows1252(byte);
    if (assigned80To9F ? points[i] <= 0xFF : points[i] != byte) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view piece = kestrim::fuzz::AsText(data, size);
  page::IsInvalidItemPage(piece);

  const int month = page::MonthNumber(piece);
  KESTRIM_FUZZ_CHECK(month >= 1 && month <= 12);

  if (const auto title = page::ReadTitle(piece)) {
    KESTRIM_FUZZ_CHECK(title->size() == page::kDescriptionLength);
    const std::size_t marker = piece.find(page::kTitleMarker);
    KESTRIM_FUZZ_CHECK(marker != std::string_view::npos);
    const std::string_view after = piece.substr(marker + page::kTitleMarker.size());
    // The page's text for the title: up to the first "(", else to the line's end.
    std::string_view raw = after.substr(0, after.find('('));
    if (raw.size() == after.size()) raw = raw.substr(0, raw.find_first_of("\r\n"));
    const std::string_view kept =
        std::string_view(*title).substr(0, title->find_last_not_of(' ') + 1);
    KESTRIM_FUZZ_CHECK(kestrim::IsValidUtf8(*title));
    if (kestrim::IsValidUtf8(raw)) {
      KESTRIM_FUZZ_CHECK(raw.substr(0, kept.size()) == kept);
    } else {
      KESTRIM_FUZZ_CHECK(IsWindows1252Reading(raw, kept));
    }
    KESTRIM_FUZZ_CHECK(title->find('(') == std::string::npos);
    // A page that declares windows-1252 is read so even where its bytes form valid UTF-8.
    const std::string declared = *page::ReadTitle(piece, kestrim::Charset::kWindows1252);
    KESTRIM_FUZZ_CHECK(declared.size() == page::kDescriptionLength);
    KESTRIM_FUZZ_CHECK(IsWindows1252Reading(
        raw, std::string_view(declared).substr(0, declared.find_last_not_of(' ') + 1)));
  } else {
    KESTRIM_FUZZ_CHECK(piece.find(page::kTitleMarker) == std::string_view::npos);
  }

  if (const auto end = page::ReadEndTime(piece)) {
    KESTRIM_FUZZ_CHECK(end->year >= 2000 && end->year <= 2099);
    KESTRIM_FUZZ_CHECK(
        kestrim::DateTime(end->year, end->month, end->day, end->hour, end->minute, end->second)
            .IsValid());
    const auto reread = page::ReadEndTime("<title>eBay: Item (item 1234567890" + EndTimeText(*end));
    KESTRIM_FUZZ_CHECK(reread.has_value() && *reread == *end);
  }

  // The final state: what it reads comes from the piece, in the shapes it promises.
  page::FinalState state;
  page::ReadFinalState(piece, state);
  KESTRIM_FUZZ_CHECK(state.ended == (piece.find(page::kEndedMarker) != std::string_view::npos));
  if (!state.price.empty()) {
    KESTRIM_FUZZ_CHECK(state.price.size() >= 4 && state.price.size() <= 16);
    KESTRIM_FUZZ_CHECK(state.price.find_first_not_of("0123456789,.") == std::string::npos);
    KESTRIM_FUZZ_CHECK(state.price[state.price.size() - 3] == '.');
    KESTRIM_FUZZ_CHECK(piece.find(state.price) != std::string_view::npos);
  }
  if (!state.winner.empty()) {
    KESTRIM_FUZZ_CHECK(state.winner.size() <= 64);
    for (const char c : state.winner) {
      KESTRIM_FUZZ_CHECK(static_cast<unsigned char>(c) > 0x20 && c != 0x7f);
    }
    KESTRIM_FUZZ_CHECK(piece.find(page::kWinnerMarker) != std::string_view::npos);
  }
  return 0;
}
