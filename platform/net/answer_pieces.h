#pragma once
// Cuts an answer body into pieces as the web page reader hands them out: at most
// kMaxPieceLength characters, ending after a line feed (which stays) or at the cut;
// carriage returns are dropped and do not count. Bytes go in as they arrive from the
// network, so a piece may wait for more bytes; memory holds only what is not yet taken.
//
//   body "ab\r\ncd"  ->  pieces "ab\n", "cd"

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrim {

class AnswerPieces {
 public:
  void Append(std::string_view bytes);
  // Takes the next whole piece into `piece`. A piece is whole once it ends in a line feed
  // or holds kMaxPieceLength characters, or, when `bodyEnded`, whatever is left. False when
  // no whole piece is there yet (or, at the body's end, nothing is left).
  bool Take(std::string& piece, bool bodyEnded);
  // True when Take would give a piece without more bytes.
  bool HasWholePiece() const;

 private:
  // Received bytes, carriage returns already dropped; m_start is where the next piece begins.
  std::string m_buffer;
  std::size_t m_start = 0;
};

}  // namespace kestrim
