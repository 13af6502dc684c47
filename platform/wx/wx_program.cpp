#include "wx_program.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/wx/wx_backend.h"

namespace kestrim::ui {

namespace {

// The application object: no OnRun of its own (each program runs its one modal dialog from
// `body`), and the event filter that restarts the idle count of the running dialog.
class KestrimWxApp final : public wxApp {
 public:
  void SetBackend(WxBackend* backend) { m_backend = backend; }

  // No command line parsing: the programs take no arguments, and test binaries pass their own.
  bool OnInit() override { return true; }

  // Any window message sets the idle count back to 0, as the replaced platform's modal loop
  // does. Idle and UI-update events are wx's own idle processing; paint events are not counted
  // either (the replaced loop does not count them), else a pass that changes a control would
  // restart the count through its own repaint.
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (m_backend != nullptr && type != wxEVT_IDLE && type != wxEVT_UPDATE_UI &&
        type != wxEVT_PAINT && type != wxEVT_ERASE_BACKGROUND && type != wxEVT_NC_PAINT) {
      m_backend->NoteWindowMessage();
    }
    return Event_Skip;
  }

  // A failed wx assertion goes to stderr instead of a dialog that nobody may be there to close.
  void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                       const wxChar* msg) override {
    std::fprintf(stderr, "wx assertion failed: %s:%d %s: %s %s\n",
                 static_cast<const char*>(wxString(file).utf8_str()), line,
                 static_cast<const char*>(wxString(func).utf8_str()),
                 static_cast<const char*>(wxString(cond).utf8_str()),
                 static_cast<const char*>(wxString(msg).utf8_str()));
  }

 private:
  WxBackend* m_backend = nullptr;
};

void ReportNoDisplay(Program program) {
  std::fprintf(stderr, "%s: no display; run under Xvfb, e.g. xvfb-run -a %s\n",
               ApplicationName(program), ExecutableName(program));
}

}  // namespace

int RunWxProgram(int argc, char** argv, Program program,
                 const std::function<int(WindowBackend& backend)>& body) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    ReportNoDisplay(program);
    return 1;
  }
  // The screen saver switch speaks X11; so do the GUI tests' key presses and screenshots.
  setenv("GDK_BACKEND", "x11", 0);

  auto* app = new KestrimWxApp;
  wxApp::SetInstance(app);
  int wxArgc = argc;
  if (!wxEntryStart(wxArgc, argv)) {  // wx has deleted the app object
    ReportNoDisplay(program);
    return 1;
  }
  // wxGTK makes the application's display name the window class (WM_CLASS). It is the
  // executable's name ("kestrim-menu"), which the desktop entries give as StartupWMClass, so
  // that a desktop shows the windows under the right entry and icon. Every title the suite shows
  // is its own ("KESTRIM MENU"), never wx's default.
  app->SetAppName(ExecutableName(program));
  app->SetAppDisplayName(ExecutableName(program));
  delete wxLog::SetActiveTarget(new wxLogStderr);

  // The backend holds no wx object, so it may outlive wxWidgets' clean-up; a throwing body
  // still cleans up.
  WxBackend backend(ApplicationName(program));
  app->SetBackend(&backend);
  int status = 1;
  try {
    status = body(backend);
  } catch (...) {
    app->SetBackend(nullptr);
    wxEntryCleanup();
    throw;
  }
  app->SetBackend(nullptr);
  wxEntryCleanup();
  return status;
}

}  // namespace kestrim::ui
