// AnswerPieces on an answer body that arrives in chunks of any sizes. The first input byte
// seeds the chunk sizes, the rest is the body. Properties: the pieces joined are the body
// without its carriage returns; a piece holds at most kMaxPieceLength characters and a line
// feed only as its last character; every piece but the last ends in a line feed or is full;
// HasWholePiece says exactly whether Take gives a piece before the body's end.

#include "platform/net/answer_pieces.h"

#include <vector>

#include "fuzz_check.h"
#include "platform/net/web_client.h"

using kestrim::AnswerPieces;
using kestrim::kMaxPieceLength;

namespace {

// Takes every whole piece there is; with `bodyEnded`, also the rest.
void TakeAll(AnswerPieces& pieces, bool bodyEnded, std::vector<std::string>& taken) {
  for (;;) {
    const bool whole = pieces.HasWholePiece();
    std::string piece;
    const bool got = pieces.Take(piece, bodyEnded);
    if (!bodyEnded) KESTRIM_FUZZ_CHECK(got == whole);
    if (!got) return;
    KESTRIM_FUZZ_CHECK(!piece.empty() && piece.size() <= kMaxPieceLength);
    KESTRIM_FUZZ_CHECK(piece.find('\r') == std::string::npos);
    KESTRIM_FUZZ_CHECK(piece.find('\n') == std::string::npos ||
                       piece.find('\n') == piece.size() - 1);
    taken.push_back(std::move(piece));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  unsigned state = data[0];
  const std::string_view body = kestrim::fuzz::AsText(data + 1, size - 1);

  AnswerPieces pieces;
  std::vector<std::string> taken;
  for (std::size_t at = 0; at < body.size();) {
    // Chunk sizes from a small linear congruential sequence: 1 to 2048 bytes, deterministic.
    state = state * 1103515245u + 12345u;
    const std::size_t chunk = 1 + (state >> 8) % 2048;
    pieces.Append(body.substr(at, chunk));
    at += chunk;
    TakeAll(pieces, false, taken);
  }
  TakeAll(pieces, true, taken);
  std::string nothing;
  KESTRIM_FUZZ_CHECK(!pieces.Take(nothing, true));

  std::string joined;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const std::string& piece = taken[i];
    if (i + 1 < taken.size()) {
      KESTRIM_FUZZ_CHECK(piece.back() == '\n' || piece.size() == kMaxPieceLength);
    }
    joined += piece;
  }
  std::string expected;
  for (const char c : body) {
    if (c != '\r') expected.push_back(c);
  }
  KESTRIM_FUZZ_CHECK(joined == expected);
  return 0;
}
