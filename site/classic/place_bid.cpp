#include "site/classic/place_bid.h"

#include <functional>
#include <memory>
#include <string_view>

#include "platform/net/web_deadline.h"
#include "site/classic/place_bid_copy_file.h"
#include "site/classic/place_bid_form_values.h"
#include "site/classic/place_bid_markers.h"
#include "site/classic/place_bid_requests.h"

namespace kestrim {
namespace {

// The placement's budget ran out: it ends with kBidNoVerdict.
struct OutOfBudget {};

// Looks at one piece; returns false to stop reading the answer.
using PieceExaminer = std::function<bool(std::string_view piece)>;

// Sends one request and reads its answer piece by piece, each piece going to the copy before
// it is examined, until `examine` stops or the answer ends. A network failure goes to the
// program-wide retry: after its wait the same request is sent again and read from its
// beginning into the same copy, with whatever the examiner found so far kept unless
// `onRepeat` clears it; the retry ends the program instead when it was used before.
void ReadAnswer(PlaceBidContext& context, char step, const std::string& url, PageCopyFile& copy,
                const PieceExaminer& examine, const std::function<void()>& onRepeat = {}) {
  bool repeat = false;
  const auto outOfBudget = [&context] {
    return context.clock != nullptr && context.clock->BootNow() >= context.budgetEnd;
  };
  WithNetworkRetry(context.retry, [&] {
    if (outOfBudget()) throw OutOfBudget{};
    if (repeat && onRepeat) onRepeat();
    repeat = true;
    try {
      if (context.recorder != nullptr) context.recorder->RequestSent(step);
      const std::unique_ptr<WebAnswer> answer = context.web.OpenUrlBefore(
          url, context.clock == nullptr ? std::chrono::steady_clock::time_point::max()
                                        : SteadyDeadline(*context.clock, context.budgetEnd));
      if (context.recorder != nullptr) context.recorder->AnswerArrived(step, answer->DateHeader());
      std::string piece;
      while (answer->ReadPiece(piece)) {
        copy.Append(piece);
        if (!examine(piece)) return;
      }
    } catch (const InternetError&) {
      // A request cut off by the budget is no network failure: the retry stays unused.
      if (outOfBudget()) throw OutOfBudget{};
      throw;
    }
  });
}

// Step 1: the sign-in page, read up to the piece with the form's key. It decides nothing, but
// a browser fetches it before signing in and the site may set cookies with it.
void FetchSignInPage(PlaceBidContext& context, const std::string& itemNumber) {
  PageCopyFile copy(context.folder, itemNumber, 'A');
  ReadAnswer(context, 'A', SignInPageUrl(context.settings), copy, [](std::string_view piece) {
    return piece.find(kSignInPageEndMarker) == std::string_view::npos;
  });
}

// Step 2: the sign-in over HTTPS. False when the site refused the user ID and password; an
// answer with neither marker counts as signed in.
bool SignIn(PlaceBidContext& context, const std::string& userId, const std::string& password,
            const std::string& itemNumber) {
  PageCopyFile copy(context.folder, itemNumber, 'B');
  bool refused = false;
  ReadAnswer(context, 'B', SignInUrl(context.settings, userId, password), copy,
             [&refused](std::string_view piece) {
               switch (JudgeSignInPiece(piece)) {
                 case SignInVerdict::SignedIn:
                   return false;
                 case SignInVerdict::Refused:
                   refused = true;
                   return false;
                 case SignInVerdict::None:
                   break;
               }
               return true;
             });
  return !refused;
}

// Step 3: the bid form. Returns its verdict (0 when it has none) and gathers the values that
// the confirmation sends back.
int FetchBidForm(PlaceBidContext& context, const std::string& itemNumber, const std::string& maxBid,
                 BidFormValues& form) {
  PageCopyFile copy(context.folder, itemNumber, 'C');
  int result = kBidNoVerdict;
  ReadAnswer(
      context, 'C', BidFormUrl(context.settings, itemNumber, maxBid), copy,
      [&result, &form](std::string_view piece) {
        result = JudgeBidFormPiece(piece, form.Offered());
        if (result != kBidNoVerdict) return false;  // nothing is taken from that piece
        form.TakeFrom(piece);
        return true;
      },
      // A repeated request brings a new form with values of its own: mixing a token of
      // the broken form with a key of the new one would only have the bid refused.
      [&form] { form = BidFormValues{}; });
  return result;
}

// Step 4: the confirmation. Returns its verdict, 0 when the page holds no marker.
int Confirm(PlaceBidContext& context, const std::string& userId, const std::string& itemNumber,
            const std::string& maxBid, const BidFormValues& form) {
  PageCopyFile copy(context.folder, itemNumber, 'D');
  int result = kBidNoVerdict;
  ReadAnswer(context, 'D', ConfirmationUrl(context.settings, userId, itemNumber, maxBid, form),
             copy, [&result](std::string_view piece) {
               result = JudgeConfirmationPiece(piece);
               return result == kBidNoVerdict;
             });
  return result;
}

int PlaceBidWithinBudget(PlaceBidContext& context, const std::string& userId,
                         const std::string& password, const std::string& itemNumber,
                         const std::string& maxBid) {
  FetchSignInPage(context, itemNumber);
  if (!SignIn(context, userId, password, itemNumber)) return kBidSignInRefused;

  BidFormValues form;
  const int formResult = FetchBidForm(context, itemNumber, maxBid, form);
  if (formResult != kBidNoVerdict) return formResult;
  // A form field that could not be read whole is a page we cannot answer: sending a cut or
  // guessed value would only have the site refuse the bid, or accept a wrong one, unseen.
  if (!form.Readable()) return kBidParseError;

  return Confirm(context, userId, itemNumber, maxBid, form);
}

}  // namespace

int PlaceBid(PlaceBidContext& context, const std::string& userId, const std::string& password,
             const std::string& itemNumber, const std::string& maxBid) {
  try {
    return PlaceBidWithinBudget(context, userId, password, itemNumber, maxBid);
  } catch (const OutOfBudget&) {
    return kBidNoVerdict;
  }
}

}  // namespace kestrim
