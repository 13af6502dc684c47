#pragma once
// The About box, template 100: no data or handlers of its own; OK closes it.

#include "platform/dialog/cdialog.h"

namespace kestrim {

class CAboutDlg : public ui::CDialog {
 public:
  CAboutDlg();
};

}  // namespace kestrim
