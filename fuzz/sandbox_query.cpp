// The practice site's query string (sandbox/query_string) on a raw query of any bytes.
// Properties: decoding never lengthens a text, and decoding a fully percent-encoded text gives
// it back; the fields are the non-empty "&"-separated parts; masking keeps every field but
// shows each password field's value as "***" (or nothing when it had none), and masking to the
// end leaves nothing after the first password value; masking twice changes nothing more.

#include "fuzz_check.h"
#include "sandbox/query_string.h"

using kestrim::sandbox::MaskPasswords;
using kestrim::sandbox::PercentDecode;
using kestrim::sandbox::Query;

namespace {

std::string PercentEncodeAll(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    encoded += '%';
    encoded += kHex[byte >> 4];
    encoded += kHex[byte & 0x0F];
  }
  return encoded;
}

bool IsPasswordName(const std::string& name) { return name == "pass" || name == "password"; }

std::size_t NonEmptyParts(std::string_view raw) {
  std::size_t count = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t amp = raw.find('&', start);
    const std::size_t end = amp == std::string_view::npos ? raw.size() : amp;
    if (end > start) ++count;
    if (amp == std::string_view::npos) return count;
    start = amp + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw = kestrim::fuzz::AsText(data, size);

  KESTRIM_FUZZ_CHECK(PercentDecode(raw).size() <= raw.size());
  KESTRIM_FUZZ_CHECK(PercentDecode(PercentEncodeAll(raw)) == raw);

  const Query query(raw);
  KESTRIM_FUZZ_CHECK(query.Fields().size() == NonEmptyParts(raw));
  for (const auto& field : query.Fields()) {
    KESTRIM_FUZZ_CHECK(query.Has(field.name));
  }

  const std::string masked = MaskPasswords(raw, false);
  KESTRIM_FUZZ_CHECK(MaskPasswords(masked, false) == masked);
  const Query maskedQuery(masked);
  KESTRIM_FUZZ_CHECK(maskedQuery.Fields().size() == query.Fields().size());
  for (std::size_t i = 0; i < query.Fields().size(); ++i) {
    const auto& before = query.Fields()[i];
    const auto& after = maskedQuery.Fields()[i];
    KESTRIM_FUZZ_CHECK(after.name == before.name);
    if (IsPasswordName(before.name)) {
      KESTRIM_FUZZ_CHECK(after.value == "***" || (after.value.empty() && before.value.empty()));
    } else {
      KESTRIM_FUZZ_CHECK(after.value == before.value);
    }
  }

  const std::string maskedToEnd = MaskPasswords(raw, true);
  KESTRIM_FUZZ_CHECK(MaskPasswords(maskedToEnd, true) == maskedToEnd);
  const Query toEndQuery(maskedToEnd);
  for (std::size_t i = 0; i < toEndQuery.Fields().size(); ++i) {
    const auto& field = toEndQuery.Fields()[i];
    if (IsPasswordName(field.name) && field.value == "***") {
      KESTRIM_FUZZ_CHECK(i + 1 == toEndQuery.Fields().size());
      KESTRIM_FUZZ_CHECK(maskedToEnd.ends_with("=***"));
    }
  }
  return 0;
}
