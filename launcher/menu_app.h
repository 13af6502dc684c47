#pragma once
// CMenuApp: the launcher's application object. Its start-up sets the grey dialog colours, takes
// the data folder's protocol (which files the buttons test) and runs the launcher window
// modally; the program ends when it closes.

#include "menu_dlg.h"

namespace kestrim::launcher {

class CMenuApp : public ui::CWinApp {
 public:
  explicit CMenuApp(const MenuProgramContext& context)
      : CWinApp(context.services.windows), m_context(context) {}

  bool InitInstance() override;

 private:
  const MenuProgramContext& m_context;
};

}  // namespace kestrim::launcher
