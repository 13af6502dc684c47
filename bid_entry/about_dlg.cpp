/*
 * Gives the About box its template; the base class does the rest.
 */
#include "about_dlg.h"

#include "bid_entry_templates.h"

namespace kestrim {

CAboutDlg::CAboutDlg() : CDialog(bid_entry::AboutTemplate()) {}

}  // namespace kestrim
