#pragma once
// Whole-file replacement for the data files: the new contents go to a temporary file in the
// same folder, are flushed to disk and then renamed over the old name. A reader therefore sees
// the old file or the new one, never half of one, and a write that fails (full disk, crash)
// leaves the old file as it was.

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace kestrim {

// Owns one POSIX file descriptor; closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  ~UniqueFd() { Close(); }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Close();
      m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return m_fd; }
  // Hands the descriptor to the caller, who closes it.
  int Release() { return std::exchange(m_fd, -1); }
  explicit operator bool() const { return m_fd >= 0; }
  // 0, or -1 with errno set when the close reported an error (for example a delayed write).
  int Close() {
    if (m_fd < 0) return 0;
    const int result = ::close(m_fd);
    m_fd = -1;
    return result;
  }

 private:
  int m_fd = -1;
};

// Replaces `file` with `contents`; the new file gets the permission bits `mode`. The temporary
// file lies beside it, named after it, as in "bid.txt.Xa81Qz", and is removed again when any
// step fails. Returns the error of the step that failed, or an empty error code.
std::error_code ReplaceFileAtomically(const std::filesystem::path& file, std::string_view contents,
                                      mode_t mode);

// Whether `name` has the form of one of ReplaceFileAtomically's temporary files for
// `fileName`: the name, a dot and six letters or digits ("bid.txt.Xa81Qz").
bool IsTemporaryNameOf(const std::string& fileName, const std::string& name);

// Removes the temporary files of `file` that a killed writer left beside it: regular files
// named as IsTemporaryNameOf says and last changed at least `minAge` ago. A caller that holds the
// file's write lock, so that no other writer can be at work, passes 0; otherwise the age keeps a
// temporary file that a concurrent writer is still filling. Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::filesystem::path& file, std::chrono::seconds minAge);

}  // namespace kestrim
