#include "site/classic/place_bid_copy_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/data_file_open.h"

namespace kestrim {
namespace {

bool NamesAFileHere(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

PageCopyFile::PageCopyFile(const DataFolder& folder, const std::string& itemNumber, char letter) {
  const std::string name = itemNumber + letter;
  if (!NamesAFileHere(name)) return;
  // Owner-only: the sign-in answers are pages of the user's account.
  m_fd = OpenDataFile(folder.File(name), O_WRONLY | O_CREAT | O_TRUNC, 0600).fd.Release();
}

PageCopyFile::~PageCopyFile() {
  if (m_fd >= 0) ::close(m_fd);
}

void PageCopyFile::Append(std::string_view piece) {
  // A full disk or the cap costs the copy, never the bid.
  if (m_fd >= 0) m_cap.Append(m_fd, piece);
}

}  // namespace kestrim
