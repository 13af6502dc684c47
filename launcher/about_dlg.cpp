/*
 * Builds the About box from its template; CDialog supplies the behaviour.
 */
#include "about_dlg.h"

#include "menu_templates.h"

namespace kestrim::launcher {

CAboutDlg::CAboutDlg() : CDialog(MenuAboutTemplate()) {}

}  // namespace kestrim::launcher
