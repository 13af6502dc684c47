#include "site/classic/place_bid_form_values.h"

#include <optional>

namespace kestrim {
namespace {

// The value that starts at `start` and runs up to the next double quote, or nothing when it
// has no closing quote in the piece or is too long to hold.
std::optional<std::string> QuotedValueAt(std::string_view piece, std::size_t start) {
  if (start > piece.size()) return std::nullopt;
  const std::size_t end = piece.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  if (end - start > kMaxFormValueLength) return std::nullopt;
  return std::string(piece.substr(start, end - start));
}

// Item-form token: from the first "uiid", the next "=", then a double quote; the token runs
// from there to the next double quote.   name="uiid" value="8f3a"  ->  8f3a
std::optional<std::string> ReadToken(std::string_view piece, std::size_t uiid) {
  const std::size_t equals = piece.find('=', uiid);
  if (equals == std::string_view::npos || equals + 1 >= piece.size()) return std::nullopt;
  if (piece[equals + 1] != '"') return std::nullopt;
  return QuotedValueAt(piece, equals + 2);
}

// Form key and pass value: `field` is `name="key"` or `name="pass"`; the value begins after
// the 13 or 14 characters `"key" value="` / `"pass" value="` that follow its "=".
std::optional<std::string> ReadNamedValue(std::string_view piece, std::size_t field,
                                          std::string_view afterEquals) {
  const std::size_t equals = field + std::string_view("name").size();
  if (piece.substr(equals + 1, afterEquals.size()) != afterEquals) return std::nullopt;
  return QuotedValueAt(piece, equals + 1 + afterEquals.size());
}

}  // namespace

void BidFormValues::TakeFrom(std::string_view piece) {
  if (m_token.state == State::Absent) {
    const std::size_t uiid = piece.find("uiid");
    if (uiid != std::string_view::npos) {
      const auto token = ReadToken(piece, uiid);
      m_token = token ? Field{State::Taken, *token} : Field{State::Unreadable, ""};
    }
  }
  const auto takeLast = [piece](Field& field, std::string_view name, std::string_view after) {
    const std::size_t at = piece.find(name);
    if (at == std::string_view::npos) return;
    const auto value = ReadNamedValue(piece, at, after);
    field = value ? Field{State::Taken, *value} : Field{State::Unreadable, ""};
  };
  takeLast(m_key, "name=\"key\"", "\"key\" value=\"");
  takeLast(m_pass, "name=\"pass\"", "\"pass\" value=\"");
}

bool BidFormValues::Readable() const {
  return m_token.state != State::Unreadable && m_key.state != State::Unreadable &&
         m_pass.state != State::Unreadable;
}

bool BidFormValues::Offered() const {
  return m_token.state != State::Absent || m_key.state != State::Absent ||
         m_pass.state != State::Absent;
}

}  // namespace kestrim
