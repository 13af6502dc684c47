// kestrim-connect: connects an eBay account to the data folder. With a display it opens the
// connect window (connect_dlg.h); without one, or with --terminal, it asks in the terminal
// (connect_dialogue.h). Options: --sandbox (eBay's sandbox chosen instead of production),
// --no-browser (the consent page is not opened, only its address shown), --terminal,
// --data-folder=user.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/startup.h"
#include "common/data_folder.h"
#include "common/settings.h"
#include "common/web_client_factory.h"
#include "connect_app.h"
#include "connect_dialogue.h"
#include "platform/program_exit.h"
#include "platform/terminal/console_messages.h"
#include "platform/terminal/terminal_input.h"
#include "platform/wx/wx_program.h"

namespace {

using namespace kestrim;

constexpr int kUsageExitStatus = 2;

struct Options {
  rest::RestEnvironment environment = rest::RestEnvironment::Production;
  bool browser = true;
  bool terminal = false;
};

// Opens nothing: the address is only shown.
class PrintOnlyLauncher final : public ProcessLauncher {
 public:
  bool Start(Program /*program*/) override { return false; }
};

// The suite's windows speak X11 (ui::RunWxProgram): a Wayland session offers it through
// XWayland's DISPLAY. Without one the terminal is the only way to ask.
bool DisplayAvailable() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

int RunInTerminal(DataFolderChoice dataFolder, const Options& options) {
  terminal::ConsoleMessages backend(ApplicationName(Program::Connect));
  ProcessExit programExit;
  const DataFolder folder = OpenDataFolder(dataFolder, backend, programExit);
  Settings settings;
  try {
    settings = Settings::FromEnvironment([](const char* name) { return std::getenv(name); });
  } catch (const SettingsError& error) {
    std::cerr << "kestrim-connect: " << error.what() << "\n";
    return kUsageExitStatus;
  }
  const std::unique_ptr<WebClient> web = MakeWebClient(Program::Connect, settings);
  SystemPcClock clock;
  SpawnLauncher opener(folder.Path());
  PrintOnlyLauncher printOnly;
  rest::ConnectAccount connect(*web, clock, settings, folder.Path(),
                               options.browser ? static_cast<ProcessLauncher&>(opener) : printOnly);
  const connect::DialogueIo io{.readLine = &terminal::AskTerminalLine, .out = std::cout};
  return connect::RunConnectDialogue(connect, options.environment, io);
}

int RunWindow(int argc, char** argv, DataFolderChoice dataFolder, const Options& options) {
  return ui::RunWxProgram(argc, argv, Program::Connect, [&](ui::WindowBackend& backend) {
    ProcessExit programExit;
    const DataFolder folder = OpenDataFolder(dataFolder, backend, programExit);
    const Settings settings = LoadProgramSettings(backend, programExit);
    const std::unique_ptr<WebClient> web = MakeWebClient(Program::Connect, settings);
    SystemPcClock clock;
    SpawnLauncher opener(folder.Path());
    PrintOnlyLauncher printOnly;
    const connect::ConnectProgramContext context{
        .services = {.windows = backend,
                     .launcher =
                         options.browser ? static_cast<ProcessLauncher&>(opener) : printOnly,
                     .web = *web,
                     .exit = programExit,
                     .settings = settings,
                     .folder = folder,
                     .pc = clock},
        .environment = options.environment};
    connect::CConnectApp app(context);
    return app.Run();
  });
}

}  // namespace

int main(int argc, char** argv) {
  const DataFolderChoice dataFolder = TakeDataFolderOption(argc, argv);
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--sandbox") {
      options.environment = rest::RestEnvironment::Sandbox;
    } else if (option == "--no-browser") {
      options.browser = false;
    } else if (option == "--terminal") {
      options.terminal = true;
    } else {
      std::cerr << "usage: kestrim-connect [--sandbox] [--no-browser] [--terminal] "
                   "[--data-folder=user]\n";
      return kUsageExitStatus;
    }
  }
  if (options.terminal || !DisplayAvailable()) return RunInTerminal(dataFolder, options);
  return RunWindow(argc, argv, dataFolder, options);
}
