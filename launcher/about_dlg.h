#pragma once
// CAboutDlg: the launcher's About box, opened from the system menu; OK closes it.

#include "platform/dialog/cdialog.h"

namespace kestrim::launcher {

class CAboutDlg : public ui::CDialog {
 public:
  CAboutDlg();
};

}  // namespace kestrim::launcher
