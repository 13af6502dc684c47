#pragma once
// What the launcher's tests share: settings pointing at test hosts and a fixture that runs the
// launcher headlessly in a scratch folder.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "launcher/menu_app.h"
#include "platform/dialog/headless_backend.h"
#include "platform/pc_clock.h"
#include "recording_launcher.h"
#include "scratch_dir.h"
#include "scripted_web_client.h"
#include "throwing_exit.h"

namespace kestrim::launcher {

inline constexpr const char* kTestVersionFileUrl = "http://versions.test/version.txt";
inline constexpr const char* kTestUpdateWebAddress = "https://updates.test/kestrim/";

Settings LauncherTestSettings();

struct LauncherRun {
  std::optional<int> exitStatus;  // set when the program ended through ProgramExit
  bool windowShown = false;       // whether the window came up (its driver ran)
  std::vector<ui::ShownMessageBox> boxes;
};

class LauncherTest : public kestrim::testing::InScratchDir {
 protected:
  // The driver gets the launcher's window and the backend (for the About box's driver).
  using Driver = std::function<void(ui::HeadlessWindow&, ui::HeadlessBackend&)>;

  // Answers a message box while it is open; gets the backend to look at the window behind it.
  using BoxHandler = std::function<int(const ui::ShownMessageBox&, ui::HeadlessBackend&)>;

  // Runs the launcher once on a fresh backend, with `driver` at its window and `boxHandler`
  // (when set) answering its message boxes.
  LauncherRun RunLauncher(const Driver& driver, const BoxHandler& boxHandler = {});

  RecordingLauncher m_launcher;
  kestrim::testing::ScriptedWebClient m_web{
      {.unserved = kestrim::testing::ScriptedWebClient::Unserved::TestError}};
  WebClient* m_webInUse = &m_web;  // a test may put the real reader here
  ThrowingExit m_exit;
  Settings m_settings = LauncherTestSettings();
  ManualPcClock m_clock{PcClock::TimePoint{} + std::chrono::hours{24 * 365 * 55}};
};

}  // namespace kestrim::launcher
