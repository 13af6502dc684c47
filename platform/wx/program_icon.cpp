#include "program_icon.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/icon.h>

namespace kestrim::ui {

namespace {
wxIcon DrawIcon(int size) {
  wxBitmap bitmap(size, size, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(128, 0, 0)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(255, 215, 0), size >= 32 ? 2 : 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, size, size);
    dc.SetFont(wxFontInfo(wxSize(0, size * 3 / 4)).Bold().Family(wxFONTFAMILY_SWISS));
    dc.SetTextForeground(*wxWHITE);
    const wxSize extent = dc.GetTextExtent("K");
    dc.DrawText("K", (size - extent.x) / 2, (size - extent.y) / 2);
  }
  wxIcon icon;
  icon.CopyFromBitmap(bitmap);
  return icon;
}
}  // namespace

wxIconBundle ProgramIcons() {
  wxIconBundle icons;
  for (int size : {16, 32, 48}) icons.AddIcon(DrawIcon(size));
  return icons;
}

}  // namespace kestrim::ui
