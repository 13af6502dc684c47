#pragma once
// The size cap of the scratch copies that the programs keep of the pages they read ("ver.data",
// "verify.data", "pwB" and the bidder's "<item>A" to "<item>D"). Pieces go into a copy whole
// or not at all: the first piece that would take the copy past the cap is left out, and so is
// every piece after it, so that a capped copy still ends where a piece ended. With the web
// client's own 4 MiB answer cap, one copy then holds at most one whole answer, however often
// the request is repeated.
//
// Runs on the thread of the caller; writes at once (unbuffered), so the copy is complete even
// when the program ends right after.

#include <cstddef>
#include <string_view>

namespace kestrim {

inline constexpr std::size_t kCopyFileCap = std::size_t{4} << 20;

enum class CopyAppend {
  kWritten,  // the bytes are in the file
  kFull,     // left out: they would take the file past the cap
  kFailed,   // the write failed; errno tells why (a full disk: ENOSPC)
};

// The bytes written so far into one copy, held against the cap.
class CopyFileCap {
 public:
  explicit CopyFileCap(std::size_t cap = kCopyFileCap) : m_cap(cap) {}

  // Appends `bytes` to the open file `fd` unless they would take it past the cap, or the cap
  // was met before.
  CopyAppend Append(int fd, std::string_view bytes);
  std::size_t Size() const { return m_size; }

 private:
  std::size_t m_cap;
  std::size_t m_size = 0;
  bool m_full = false;
};

}  // namespace kestrim
