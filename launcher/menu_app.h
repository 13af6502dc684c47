#pragma once
// CMenuApp: the launcher's application object. Its start-up sets the grey dialog colours, makes
// the data folder's site (which tests the sign-in details behind the buttons) and runs the
// launcher window modally on it; the program ends when it closes.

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
