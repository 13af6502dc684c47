// The REST mode's readers of outside input on any bytes: eBay's answer bodies (rest/rest_reply),
// the address the user pastes back from the browser (rest/oauth_client), and the practice
// site's masking of REST secrets (sandbox/query_string).
// Properties: an answer reads as JSON only when it is a JSON object, and its error ids are
// exactly the integer errorIds of its "errors" list; a pasted address gives a code only when
// it is an http(s) address whose state is the expected one, and then a non-empty code; masking
// twice changes nothing more, and no masked field keeps its value.

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "rest/oauth_client.h"
#include "rest/rest_reply.h"
#include "sandbox/query_string.h"

namespace {

bool IsSecretName(const std::string& name) {
  return name == "pass" || name == "password" || name == "code" || name == "refresh_token" ||
         name == "access_token" || name == "client_secret";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(kestrim::fuzz::AsText(data, size));

  const kestrim::rest::RestReply reply = kestrim::rest::ReadReply({409, text, ""});
  const nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
  KESTRIM_FUZZ_CHECK(reply.json == (!body.is_discarded() && body.is_object()));
  KESTRIM_FUZZ_CHECK(reply.status == 409 && reply.body == text);
  if (!reply.json) KESTRIM_FUZZ_CHECK(reply.errorIds.empty() && reply.oauthError.empty());
  for (const int id : reply.errorIds) KESTRIM_FUZZ_CHECK(reply.HasError(id));

  const auto pasted = kestrim::rest::ReadPastedAddress(text, "S1");
  if (pasted.failure == kestrim::rest::ConnectFailure::None) {
    KESTRIM_FUZZ_CHECK(!pasted.code.empty());
    KESTRIM_FUZZ_CHECK(text.find("http") != std::string::npos);
    KESTRIM_FUZZ_CHECK(text.find("state=S1") != std::string::npos);
  } else {
    KESTRIM_FUZZ_CHECK(pasted.code.empty());
    KESTRIM_FUZZ_CHECK(!kestrim::rest::ConnectFailureText(pasted.failure).empty());
  }

  const std::string masked = kestrim::sandbox::MaskRestSecrets(text);
  KESTRIM_FUZZ_CHECK(kestrim::sandbox::MaskRestSecrets(masked) == masked);
  const kestrim::sandbox::Query fields(masked);
  for (const auto& field : fields.Fields()) {
    // A field sent without "=" has no value to hide.
    if (IsSecretName(field.name)) KESTRIM_FUZZ_CHECK(field.value == "***" || field.value.empty());
  }
  return 0;
}
