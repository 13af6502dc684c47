/*
 * Compares a live window with its dialog template by rectangles and text extents, and judges its
 * look by counting coloured pixels in a screenshot. The look checks use a control's rectangle in
 * its frame directly as image coordinates, so the shot must show the client area at one image
 * pixel per window pixel. They also read texts from the live window, so the window must not change
 * between the shot and the check. FindInk does the pixel search for the banner, the status line
 * and the edits, with a colour test passed in. For the status line the same search runs on a
 * reference drawing, so boldness is measured against the control's own font.
 */
#include "gui_windows_checks.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/wx/dialog_units.h"
#include "x11_tools.h"

namespace kestrim::testing {

namespace {

// Allowed difference per colour channel: around 170, values from 164 to 176 pass as grey.
constexpr int kGreyTolerance = 6;

// Bytes that are not valid UTF-8 give an empty wxString, which then measures as zero width and
// matches no real label.
wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

bool IsGrey(const wxImage& image, int x, int y) {
  const auto near = [](int value, int want) { return std::abs(value - want) <= kGreyTolerance; };
  return near(image.GetRed(x, y), ui::kDialogGrey.red) &&
         near(image.GetGreen(x, y), ui::kDialogGrey.green) &&
         near(image.GetBlue(x, y), ui::kDialogGrey.blue);
}

// The solid core of red strokes; anti-aliased edges on grey blend towards 170 and drop out.
bool IsRed(const wxImage& image, int x, int y) {
  // Pure red passes, while a pixel half red and half grey 170 is about 212, 85, 85 and fails on
  // green and blue.
  return image.GetRed(x, y) >= 200 && image.GetGreen(x, y) <= 80 && image.GetBlue(x, y) <= 80;
}

// The same cut for black strokes: a half-covered edge on grey 170 is about 85 per channel and is
// not counted. Red text fails on its red channel.
bool IsDark(const wxImage& image, int x, int y) {
  return image.GetRed(x, y) <= 80 && image.GetGreen(x, y) <= 80 && image.GetBlue(x, y) <= 80;
}

// The pixels of `area` that `ink` accepts: how many, and their bounding box.
struct Ink {
  // With a count of 0 the box stays empty and says nothing about position, so callers check the
  // count first.
  int count = 0;
  wxRect box;
};

Ink FindInk(const wxImage& image, const wxRect& area,
            const std::function<bool(const wxImage&, int, int)>& ink) {
  Ink found;
  // The bounds start at the opposite edges so that the first hit sets all four. For an area at x
  // 10, 5 wide, left starts at 14 and right at 10; a pixel at 12 makes both 12. The loops clip to
  // the image, so an area reaching outside it is searched only where pixels exist.
  int left = area.GetRight(), right = area.x, top = area.GetBottom(), bottom = area.y;
  for (int y = std::max(area.y, 0); y <= area.GetBottom() && y < image.GetHeight(); ++y) {
    for (int x = std::max(area.x, 0); x <= area.GetRight() && x < image.GetWidth(); ++x) {
      if (!ink(image, x, y)) continue;
      ++found.count;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // This constructor includes both corner points: left 12 and right 14 make a box 3 wide.
  if (found.count > 0) found.box = wxRect(wxPoint(left, top), wxPoint(right, bottom));
  return found;
}

// Red core pixels of `text` drawn in `font`, red on grey, as the status line draws it.
int RenderedRedPixels(const std::string& text, const wxFont& font) {
  // A memory DC needs a bitmap selected before it can measure text, so a single pixel serves until
  // the real size is known.
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(font);
  const wxSize extent = dc.GetTextExtent(FromUtf8(text));
  // The bitmap must leave the DC before it is replaced, and again before its pixels are read
  // below.
  dc.SelectObject(wxNullBitmap);
  // The 8 extra pixels leave a margin of 4 on each side of text drawn at 4, 4, so strokes beyond
  // the measured extent are kept.
  bitmap = wxBitmap(extent.x + 8, extent.y + 8, 24);
  dc.SelectObject(bitmap);
  dc.SetFont(font);
  // The background matches the dialog's grey, so anti-aliased edges blend as on the screen and
  // IsRed drops them alike in both pictures.
  dc.SetBackground(wxBrush(wxColour(170, 170, 170)));
  dc.Clear();
  dc.SetTextForeground(wxColour(255, 0, 0));
  dc.DrawText(FromUtf8(text), 4, 4);
  dc.SelectObject(wxNullBitmap);
  const wxImage image = bitmap.ConvertToImage();
  return FindInk(image, wxRect(0, 0, image.GetWidth(), image.GetHeight()), IsRed).count;
}

std::string Trimmed(std::string text) {
  // For an all-blank or empty text the search gives npos, and npos + 1 wraps to 0, so everything
  // is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The wx window of a template control: by id, or a static text without id by its text.
wxWindow* FindControl(GuiDriver& gui, const ui::ControlTemplate& control) {
  // Static texts without an id are compared with their full template text, blanks included, and
  // the first match wins, so such texts must differ within one template.
  if (control.id != ui::kNoId) return gui.Window().Control(control.id);
  for (wxWindow* child : gui.Window().Frame().GetChildren()) {
    auto* label = dynamic_cast<wxStaticText*>(child);
    if (label != nullptr && label->GetLabel() == FromUtf8(control.text)) return label;
  }
  return nullptr;
}

std::string Describe(const ui::PixelRect& rect) {
  return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) +
         "x" + std::to_string(rect.height);
}

std::string Describe(const ui::ControlTemplate& control) {
  return control.id != ui::kNoId ? "control " + std::to_string(control.id)
                                 : "static \"" + control.text + "\"";
}

}  // namespace

void ExpectTemplateLayout(GuiDriver& gui, const ui::DialogTemplate& dialogTemplate) {
  const ui::DialogBaseUnits base = gui.Window().BaseUnits();
  const ui::PixelRect client =
      ui::ToPixels(base, 0, 0, dialogTemplate.width, dialogTemplate.height);
  const wxSize clientSize = gui.Window().Frame().GetClientSize();
  EXPECT_EQ(clientSize.x, client.width);
  EXPECT_EQ(clientSize.y, client.height);

  // Holds the controls already visited, so each pair is compared once. Rectangles that merely
  // touch do not intersect and pass.
  std::vector<std::pair<std::string, wxRect>> placed;
  for (const ui::ControlTemplate& control : dialogTemplate.controls) {
    const wxWindow* window = FindControl(gui, control);
    if (window == nullptr) {
      ADD_FAILURE() << Describe(control) << " is not in the window";
      continue;
    }
    const ui::PixelRect want =
        ui::ToPixels(base, control.x, control.y, control.width, control.height);
    const wxRect got = window->GetRect();
    // Comparing the descriptions puts all four numbers in one failure message; the match is exact
    // to the pixel.
    EXPECT_EQ(Describe(ui::PixelRect{got.x, got.y, got.width, got.height}), Describe(want))
        << Describe(control);
    EXPECT_TRUE(wxRect(0, 0, clientSize.x, clientSize.y).Contains(got))
        << Describe(control) << " reaches out of the client area";
    for (const auto& [other, rect] : placed) {
      EXPECT_FALSE(rect.Intersects(got)) << Describe(control) << " overlaps " << other;
    }
    placed.emplace_back(Describe(control), got);
  }
}

void ExpectLabelsFit(GuiDriver& gui, const ui::DialogTemplate& dialogTemplate) {
  for (const ui::ControlTemplate& control : dialogTemplate.controls) {
    const bool labelled =
        control.kind == ui::ControlKind::Static || control.kind == ui::ControlKind::PushButton;
    if (!labelled) continue;
    const wxWindow* window = FindControl(gui, control);
    if (window == nullptr) {
      ADD_FAILURE() << Describe(control) << " is not in the window";
      continue;
    }
    const wxSize text = window->GetTextExtent(FromUtf8(Trimmed(control.text)));
    EXPECT_LE(text.x, window->GetSize().x) << Describe(control) << " is cut";
    EXPECT_LE(text.y, window->GetSize().y) << Describe(control) << " is cut";
  }
}

void ExpectBanner(GuiDriver& gui, const wxImage& shot, int bannerId, const std::string& text) {
  EXPECT_EQ(gui.Text(bannerId), text);
  const wxWindow& banner = gui.Control(bannerId);
  const wxRect area = banner.GetRect();
  const Ink ink = FindInk(shot, area, IsDark);
  ASSERT_GT(ink.count, 50) << "dark banner pixels";
  // 20-point capitals against the dialog font's whole character height (8 points).
  EXPECT_GT(ink.box.height, gui.Window().BaseUnits().y) << "height of the banner capitals";
  EXPECT_LE(banner.GetTextExtent(FromUtf8(text)).x, area.width) << "banner text is cut";
  // Strict comparisons: ink in the outermost column of the control already counts as cut.
  EXPECT_GT(ink.box.x, area.x) << "banner text is cut on the left";
  EXPECT_LT(ink.box.GetRight(), area.GetRight()) << "banner text is cut on the right";
  EXPECT_TRUE(IsGrey(shot, area.GetRight() - 1, area.y + 1)) << "banner background";
}

void ExpectBoldRedStatus(GuiDriver& gui, const wxImage& shot, int statusId,
                         const std::string& text) {
  EXPECT_EQ(gui.Text(statusId), text);
  const wxWindow& status = gui.Control(statusId);
  const wxRect area = status.GetRect();
  const Ink ink = FindInk(shot, area, IsRed);
  wxFont bold = status.GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  wxFont regular = bold;
  regular.SetWeight(wxFONTWEIGHT_NORMAL);
  const int boldInk = RenderedRedPixels(text, bold);
  const int regularInk = RenderedRedPixels(text, regular);
  // The two reference counts set the scale. If bold drew 900 red pixels and regular 600, the shot
  // would need more than 750 and fewer than 1350; equal counts would make the midpoint
  // meaningless, so the check stops here.
  ASSERT_GT(boldInk, regularInk) << "the font has no heavier bold face to tell apart";
  // Closer to the bold drawing than to the regular one.
  EXPECT_GT(ink.count, (boldInk + regularInk) / 2)
      << "red status pixels; bold draws " << boldInk << ", regular " << regularInk;
  EXPECT_LT(ink.count, boldInk * 3 / 2) << "red status pixels; bold draws " << boldInk;
  EXPECT_GE(ink.box.height, 8) << "height of the red capitals";
  EXPECT_LE(status.GetTextExtent(FromUtf8(text)).x, area.width) << "status text is cut";
  EXPECT_TRUE(IsGrey(shot, area.GetRight() - 1, area.y + 1)) << "status line background";
  EXPECT_TRUE(IsGrey(shot, area.GetRight() - 1, area.GetBottom() - 1)) << "status background";
}

void ExpectTextShownWhole(GuiDriver& gui, const wxImage& shot, int controlId) {
  const wxWindow& control = gui.Control(controlId);
  const std::string text = Trimmed(gui.Text(controlId));
  // The outermost pixel ring is left out, because a dark border there would count as ink and
  // stretch the box to the full width.
  const Ink ink = FindInk(shot, control.GetRect().Deflate(1), IsDark);
  ASSERT_GT(ink.count, 0) << "control " << controlId << " shows nothing of \"" << text << "\"";
  // A scrolled or clipped text leaves a narrower ink box than the text's own extent.
  const int width = control.GetTextExtent(FromUtf8(text)).x;
  // Three pixels of slack allow for the blank space beside the first and last characters: a text
  // 70 wide needs ink at least 67 wide.
  EXPECT_GE(ink.box.width, width - 3) << "control " << controlId << " shows " << ink.box.width
                                      << " of the " << width << " pixels of \"" << text << "\"";
}

void ParkPointer() { RunTool({"xdotool", "mousemove", "4000", "4000"}); }

void ExpectGreyBackground(const wxImage& shot) {
  ASSERT_TRUE(shot.IsOk());
  EXPECT_TRUE(IsGrey(shot, 1, 1)) << "top left";
  EXPECT_TRUE(IsGrey(shot, shot.GetWidth() - 2, 1)) << "top right";
  EXPECT_TRUE(IsGrey(shot, 1, shot.GetHeight() - 2)) << "bottom left";
}

}  // namespace kestrim::testing
