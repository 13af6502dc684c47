#pragma once
// The marker texts by which the bid placement judges the site's answers, and the verdict of
// one answer piece. Markers are exact, case-sensitive substrings of one piece; a marker that a
// piece boundary cuts in two is not found.

#include <string_view>

namespace kestrim {

// Sign-in page: reading stops at the piece that holds the sign-in form's key.
inline constexpr std::string_view kSignInPageEndMarker = "key=";

enum class SignInVerdict { None, SignedIn, Refused };

// Sign-in answer: "Welcome to eBay" (signed in) is tested before "not valid" (refused), so a
// piece with both counts as signed in.
SignInVerdict JudgeSignInPiece(std::string_view piece);

// Bid form piece: kBidPlacedAtForm for "Bid Confirmation" whatever else the piece holds;
// otherwise the code of the error markers found, tested in the order
//   "MakeBidErrorMinBid" 1, "MakeBidErrorPassword" 3, "Your password is not valid" 3,
//   "MakeBidErrorUserID" 4, "PageParseError" 5, "Authentication Error" 6, "Auction ended" 7,
// the last one found winning; 0 when the piece holds none.
// `formOffered`: an earlier piece of the page offered a field of the form that the bid is
// confirmed with. The page is then the form still to be confirmed, and a "Bid Confirmation"
// after it is text the page shows (an item title is the seller's to choose), no sign that the
// bid was placed: it is not a marker there, and the error markers are tested as on any piece.
int JudgeBidFormPiece(std::string_view piece, bool formOffered = false);

// Confirmation piece: kBidHighBidder for "AcceptBid_HighBidder" whatever else the piece holds;
// otherwise, the last found in the order
//   "document.OutbidForm.maxbid" 9, "MakeBidErrorPassword" 3, "Your password is not valid" 3,
//   "MakeBidErrorUserID" 4, "PageParseError" 5, "Authentication Error" 6, "Auction ended" 7;
// 0 when the piece holds none.
int JudgeConfirmationPiece(std::string_view piece);

}  // namespace kestrim
