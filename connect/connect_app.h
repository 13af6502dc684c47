#pragma once
// CConnectApp: the connect program's application object. Its start-up sets the grey dialog
// colours and runs the connect window modally; the program ends when it closes.

#include "connect_dlg.h"

namespace kestrim::connect {

class CConnectApp : public ui::CWinApp {
 public:
  explicit CConnectApp(const ConnectProgramContext& context)
      : CWinApp(context.services.windows), m_context(context) {}

  bool InitInstance() override;

 private:
  const ConnectProgramContext& m_context;
};

}  // namespace kestrim::connect
