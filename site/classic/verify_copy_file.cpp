#include "verify_copy_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/data_file_open.h"
#include "item_lookup.h"

namespace kestrim {

VerifyCopyFile::VerifyCopyFile(const DataFolder& folder)
    : m_fd(OpenDataFile(folder.File(kVerifyFileName), O_WRONLY | O_CREAT | O_TRUNC, 0666)
               .fd.Release()) {}

VerifyCopyFile::~VerifyCopyFile() {
  if (m_fd >= 0) ::close(m_fd);
}

void VerifyCopyFile::Append(std::string_view piece) {
  if (m_fd >= 0) m_cap.Append(m_fd, piece);
}

}  // namespace kestrim
