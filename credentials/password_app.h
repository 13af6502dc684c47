#pragma once
// CPasswordApp: the credentials program's application object. Its start-up sets the grey
// dialog colours, makes the data folder's site (site/folder_site.h) and runs the credentials
// window modally on it; the program ends when it closes.

#include "password_dlg.h"

namespace kestrim::credentials {

class CPasswordApp : public ui::CWinApp {
 public:
  explicit CPasswordApp(const PasswordProgramContext& context)
      : CWinApp(context.services.windows), m_context(context) {}

  bool InitInstance() override;

 private:
  const PasswordProgramContext& m_context;
};

}  // namespace kestrim::credentials
