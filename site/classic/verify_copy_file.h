#pragma once
// The copy of the item page that each lookup leaves behind ("verify.data"): created or emptied
// when the lookup starts, every piece appended as read, without any text conversion, at once
// (unbuffered). Nothing reads it, so a copy that cannot be created or written is skipped and
// the lookup goes on; so are the pieces past the copy's cap (common/copy_file_cap.h).

#include <string_view>

#include "common/copy_file_cap.h"
#include "common/data_folder.h"

namespace kestrim {

class VerifyCopyFile {
 public:
  // Creates or empties verify.data in the data folder.
  explicit VerifyCopyFile(const DataFolder& folder);
  ~VerifyCopyFile();
  VerifyCopyFile(const VerifyCopyFile&) = delete;
  VerifyCopyFile& operator=(const VerifyCopyFile&) = delete;

  void Append(std::string_view piece);

 private:
  int m_fd = -1;
  CopyFileCap m_cap;
};

}  // namespace kestrim
