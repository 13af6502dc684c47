#include "sign_in_check.h"

#include "page_copy_file.h"

namespace kestrim::site {

std::string SignInCheckUrl(const std::string& itemHost, const std::string& userId,
                           const std::string& password) {
  return "https://" + itemHost + "/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome" +
         "&userid=" + EncodeQueryValue(userId) + "&pass=" + EncodeQueryValue(password);
}

namespace {

// One attempt: reads until a marker or the end of the answer. Throws InternetError.
PairVerdict ReadAnswer(WebClient& web, const std::string& url, PageCopyFile& copy) {
  const std::unique_ptr<WebAnswer> answer = web.OpenUrl(url);
  std::string piece;
  while (answer->ReadPiece(piece)) {
    copy.Append(piece);
    if (piece.find(kWelcomeMarker) != std::string::npos) return PairVerdict::Accepted;
    if (piece.find(kNotValidMarker) != std::string::npos) return PairVerdict::Rejected;
  }
  return PairVerdict::Accepted;
}

}  // namespace

PairVerdict RunSignInCheck(WebClient& web, NetworkRetry& retry, const DataFolder& folder,
                           const std::string& itemHost, const std::string& userId,
                           const std::string& password) {
  const std::string url = SignInCheckUrl(itemHost, userId, password);
  PageCopyFile copy(folder, kAnswerCopyFileName);
  return WithNetworkRetry(retry, [&] { return ReadAnswer(web, url, copy); });
}

}  // namespace kestrim::site
