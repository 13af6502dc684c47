/*
 * Runs the menu program against a headless backend and gathers the outcome in a LauncherRun. The
 * driver plays the user in the first modal window, and an optional handler answers message boxes.
 */
#include "launcher_test_support.h"

#include <map>
#include <string>

#include "throwing_exit.h"

namespace kestrim::launcher {

Settings LauncherTestSettings() {
  const std::map<std::string, std::string> values = {
      {"KESTRIM_VERSION_FILE_URL", kTestVersionFileUrl},
      {"KESTRIM_UPDATE_WEB_ADDRESS", kTestUpdateWebAddress},
  };
  return Settings::FromEnvironment([&](const char* name) -> const char* {
    auto value = values.find(name);
    // A name outside the table gives null, as getenv does for an unset variable, so the real
    // environment has no influence.
    return value == values.end() ? nullptr : value->second.c_str();
  });
}

LauncherRun LauncherTest::RunLauncher(const Driver& driver, const BoxHandler& boxHandler) {
  ui::HeadlessBackend windows("KESTRIM MENU");
  if (boxHandler) {
    windows.SetMessageBoxHandler(
        [&](const ui::ShownMessageBox& box) { return boxHandler(box, windows); });
  }
  LauncherRun run;
  windows.OnNextModal([&](ui::HeadlessWindow& w) {
    run.windowShown = true;
    driver(w, windows);
  });
  const MenuProgramContext context{.services = {.windows = windows,
                                                .launcher = m_launcher,
                                                .web = *m_webInUse,
                                                .exit = m_exit,
                                                .settings = m_settings,
                                                .folder = m_scratch.Folder(),
                                                .pc = m_clock}};
  CMenuApp app(context);
  try {
    EXPECT_EQ(app.Run(), 0);
  } catch (const ProgramEnded& ended) {
    // A program that ends through an exception skips the check on Run's result; its exit code is
    // recorded, and the boxes are still collected below.
    run.exitStatus = ended.exitCode;
  }
  run.boxes = windows.MessageBoxes();
  return run;
}

}  // namespace kestrim::launcher
