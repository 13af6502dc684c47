#include "site/classic/place_bid_markers.h"

#include <span>

#include "site/classic/place_bid.h"
#include "site/classic/sign_in_markers.h"

namespace kestrim {
namespace {

struct Marker {
  std::string_view text;
  int result;
};

constexpr Marker kBidFormErrors[] = {
    {"MakeBidErrorMinBid", kBidBelowMinimum},
    {"MakeBidErrorPassword", kBidPasswordError},
    {"Your password is not valid", kBidPasswordError},
    {"MakeBidErrorUserID", kBidUserIdError},
    {"PageParseError", kBidParseError},
    {"Authentication Error", kBidAuthenticationError},
    {"Auction ended", kBidAuctionEnded},
};

constexpr Marker kConfirmationVerdicts[] = {
    {"document.OutbidForm.maxbid", kBidOutbid},
    {"MakeBidErrorPassword", kBidPasswordError},
    {"Your password is not valid", kBidPasswordError},
    {"MakeBidErrorUserID", kBidUserIdError},
    {"PageParseError", kBidParseError},
    {"Authentication Error", kBidAuthenticationError},
    {"Auction ended", kBidAuctionEnded},
};

// The result of the last marker of `markers` that the piece holds, or 0.
int LastMarkerFound(std::string_view piece, std::span<const Marker> markers) {
  int result = kBidNoVerdict;
  for (const Marker& marker : markers) {
    if (piece.find(marker.text) != std::string_view::npos) result = marker.result;
  }
  return result;
}

bool Holds(std::string_view piece, std::string_view marker) {
  return piece.find(marker) != std::string_view::npos;
}

}  // namespace

SignInVerdict JudgeSignInPiece(std::string_view piece) {
  if (Holds(piece, kWelcomeMarker)) return SignInVerdict::SignedIn;
  if (Holds(piece, kNotValidMarker)) return SignInVerdict::Refused;
  return SignInVerdict::None;
}

int JudgeBidFormPiece(std::string_view piece, bool formOffered) {
  if (!formOffered && Holds(piece, "Bid Confirmation")) return kBidPlacedAtForm;
  return LastMarkerFound(piece, kBidFormErrors);
}

int JudgeConfirmationPiece(std::string_view piece) {
  if (Holds(piece, "AcceptBid_HighBidder")) return kBidHighBidder;
  return LastMarkerFound(piece, kConfirmationVerdicts);
}

}  // namespace kestrim
