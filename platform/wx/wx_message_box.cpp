/*
 * Builds a modal box from an icon, wrapped text and one or two buttons, and reduces whatever the
 * user does to kIdOk or kIdCancel. Button clicks, the close box and the keys caught in OnKey all
 * go through Answer, which ends the modal loop that Run started; Run then returns the result.
 */
#include "wx_message_box.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "platform/dialog/window_backend.h"
#include "platform/wx/wx_conversions.h"

namespace kestrim::ui {

namespace {
constexpr unsigned kIconMask = 0xF0;
}  // namespace

WxMessageBox::WxMessageBox(wxWindow* parent, const std::string& title, const std::string& text,
                           unsigned type, std::optional<std::pair<Rgb, Rgb>> colours)
    : wxDialog(
          parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxDefaultSize,
          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | (parent == nullptr ? wxDIALOG_NO_PARENT : 0),
          kWindowName),
      m_text(text),
      m_type(type),
      m_hasCancel((type & kMbOkCancel) != 0) {
  if (colours) {
    SetBackgroundColour(ToWx(colours->first));
    SetForegroundColour(ToWx(colours->second));
  }

  // The icon bits are compared as one masked field; a type with any other icon value, or none,
  // gets the warning sign.
  const wxArtID art = (type & kIconMask) == kMbIconStop ? wxART_ERROR : wxART_WARNING;
  auto* icon = new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX));
  auto* label = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(text));
  if (colours) label->SetForegroundColour(ToWx(colours->second));
  // Wrapped before the sizer measures the label, so that the fitted height covers all the lines.
  label->Wrap(FromDIP(420));

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(icon, wxSizerFlags().Border(wxALL, FromDIP(10)).Top());
  row->Add(label, wxSizerFlags(1).Border(wxALL, FromDIP(10)).CenterVertical());

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  buttons->Add(ok, wxSizerFlags().Border(wxALL, FromDIP(5)));
  if (m_hasCancel)
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"),
                 wxSizerFlags().Border(wxALL, FromDIP(5)));

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(row, wxSizerFlags(1).Expand());
  column->Add(buttons, wxSizerFlags().Center().Border(wxBOTTOM, FromDIP(5)));
  // Fits the box before it is centred, since centring works from the final size.
  SetSizerAndFit(column);
  if (parent != nullptr && parent->IsShown()) {
    CentreOnParent();
  } else {
    CentreOnScreen();
  }

  ok->SetDefault();
  ok->SetFocus();
  // Clicks propagate up from the buttons to the dialog. The event is not skipped, so wxDialog's
  // own button handling does not end the loop with a wx id.
  Bind(wxEVT_BUTTON,
       [this](wxCommandEvent& event) { Answer(event.GetId() == wxID_CANCEL ? kIdCancel : kIdOk); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Answer(m_hasCancel ? kIdCancel : kIdOk); });
  Bind(wxEVT_CHAR_HOOK, &WxMessageBox::OnKey, this);
}

int WxMessageBox::Run() { return ShowModal() == kIdCancel ? kIdCancel : kIdOk; }

void WxMessageBox::Answer(int answer) {
  // EndModal is valid only while the modal loop runs, so an answer before Run or after the first
  // one is ignored.
  if (IsModal()) EndModal(answer == kIdCancel ? kIdCancel : kIdOk);
}

void WxMessageBox::OnKey(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
      Answer(m_hasCancel ? kIdCancel : kIdOk);
      return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: {
      // With the focus on anything but Cancel, or nowhere, Enter means OK.
      const wxWindow* focused = FindFocus();
      Answer(focused != nullptr && focused->GetId() == wxID_CANCEL ? kIdCancel : kIdOk);
      return;
    }
    default:
      event.Skip();
  }
}

}  // namespace kestrim::ui
