/*
 * Keeps the page copy open from construction, which empties the file, to destruction; if it cannot
 * be opened, appends do nothing and the lookup goes on.
 */
#include "verify_copy_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "item_lookup.h"

namespace kestrim {

VerifyCopyFile::VerifyCopyFile(const DataFolder& folder)
    : m_fd(::open(folder.File(kVerifyFileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  0666)) {}

VerifyCopyFile::~VerifyCopyFile() {
  if (m_fd >= 0) ::close(m_fd);
}

void VerifyCopyFile::Append(std::string_view piece) {
  if (m_fd >= 0) m_cap.Append(m_fd, piece);
}

}  // namespace kestrim
