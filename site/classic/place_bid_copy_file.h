#pragma once
// The copy of one answer of a bid placement, for the user to look at afterwards: a file in the
// data folder named after the item number and the request's letter ("123456789A" for
// the sign-in page, B the sign-in, C the bid form, D the confirmation). It is created (or
// emptied) when the request is first sent, every piece is appended as soon as it is read, and
// it is closed when the object goes. Only answer bodies go into it, never a request address
// (which may hold the password) or a cookie.
//
// Nothing reads the copy, so a copy that cannot be created or written is skipped silently and
// the placement goes on; so are the pieces past the copy's cap (common/copy_file_cap.h).
// An item number that would name a file outside the data folder gets no copy.

#include <string>
#include <string_view>

#include "common/copy_file_cap.h"
#include "common/data_folder.h"

namespace kestrim {

class PageCopyFile {
 public:
  PageCopyFile(const DataFolder& folder, const std::string& itemNumber, char letter);
  ~PageCopyFile();
  PageCopyFile(const PageCopyFile&) = delete;
  PageCopyFile& operator=(const PageCopyFile&) = delete;

  void Append(std::string_view piece);
  bool IsOpen() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
  CopyFileCap m_cap;
};

}  // namespace kestrim
