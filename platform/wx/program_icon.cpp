#include "program_icon.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include <filesystem>
#include <string>

#include "platform/program_files.h"

namespace kestrim::ui {

namespace {

namespace fs = std::filesystem;

constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// The PNG sizes from the first folder that has any; an empty bundle when none has.
wxIconBundle LoadThemeIcons() {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  // The installed theme first: the icon the desktop's menus show for the suite; the build
  // tree's or an unpacked package's copy only where none is installed.
  for (const fs::path& folder : IconThemeFolders(OwnProgramFolder())) {
    wxIconBundle icons;
    for (const int size : kIconSizes) {
      const std::string name = std::to_string(size) + "x" + std::to_string(size);
      const fs::path file = folder / name / "apps" / "com.example.kestrim.png";
      std::error_code error;
      if (!fs::is_regular_file(file, error)) continue;
      wxImage image;
      if (!image.LoadFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG) ||
          image.GetWidth() != size || image.GetHeight() != size) {
        continue;
      }
      wxIcon icon;
      icon.CopyFromBitmap(wxBitmap(image));
      icons.AddIcon(icon);
    }
    if (!icons.IsEmpty()) return icons;
  }
  return {};
}

wxIcon DrawIcon(int size) {
  wxBitmap bitmap(size, size, 24);
  {
    // The inner block ends the device context, which releases the bitmap before it is copied into
    // the icon.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(128, 0, 0)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(255, 215, 0), size >= 32 ? 2 : 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, size, size);
    // Three quarters of the icon's height, so 36 pixels at size 48; width 0 lets the font choose
    // its own.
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
  wxIconBundle icons = LoadThemeIcons();
  if (!icons.IsEmpty()) return icons;
  for (int size : {16, 32, 48}) icons.AddIcon(DrawIcon(size));
  return icons;
}

}  // namespace kestrim::ui
