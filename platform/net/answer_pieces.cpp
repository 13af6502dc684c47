/*
 * Arriving bytes are added to the end of one string and pieces leave from its front by moving an
 * offset, so taking a piece does not shift the rest each time.
 */
#include "answer_pieces.h"

#include <algorithm>

#include "web_client.h"

namespace kestrim {

void AnswerPieces::Append(std::string_view bytes) {
  // Drop what has been taken before growing, so the buffer holds only the unread rest.
  if (m_start > 0 && m_start >= m_buffer.size() / 2) {
    // With 40 of 100 characters taken nothing moves; at 50 the unread half moves to the front.
    m_buffer.erase(0, m_start);
    m_start = 0;
  }
  for (const char c : bytes) {
    if (c != '\r') m_buffer.push_back(c);
  }
}

bool AnswerPieces::HasWholePiece() const {
  const std::size_t available = m_buffer.size() - m_start;
  if (available >= kMaxPieceLength) return true;
  return std::string_view(m_buffer).substr(m_start).find('\n') != std::string_view::npos;
}

bool AnswerPieces::Take(std::string& piece, bool bodyEnded) {
  const std::size_t available = m_buffer.size() - m_start;
  const std::size_t window = std::min(available, kMaxPieceLength);
  // A line feed just past the window is not seen: the piece is cut at kMaxPieceLength and that
  // line feed becomes the next piece.
  const std::size_t lineFeed = std::string_view(m_buffer).substr(m_start, window).find('\n');
  std::size_t length = 0;
  if (lineFeed != std::string_view::npos) {
    length = lineFeed + 1;
  } else if (window == kMaxPieceLength || (bodyEnded && window > 0)) {
    length = window;
  } else {
    return false;
  }
  piece.assign(m_buffer, m_start, length);
  m_start += length;
  if (m_start == m_buffer.size()) {
    m_buffer.clear();
    m_start = 0;
  }
  return true;
}

}  // namespace kestrim
