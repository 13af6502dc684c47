// kestrim-menu: the launcher, the usual entry to the suite.

#include <memory>

#include "app/startup.h"
#include "common/data_folder.h"
#include "common/web_client_factory.h"
#include "menu_app.h"
#include "platform/pc_clock.h"
#include "platform/wx/wx_program.h"

// Builds the launcher's services as locals of the callback given to RunWxProgram, each before
// whatever takes it, and runs CMenuApp on them. The callback returns the app's result, so the
// services last for the whole run.
int main(int argc, char** argv) {
  using namespace kestrim;
  const DataFolderChoice dataFolder = TakeDataFolderOption(argc, argv);
  return ui::RunWxProgram(argc, argv, Program::Menu, [dataFolder](ui::WindowBackend& backend) {
    ProcessExit programExit;
    const DataFolder folder = OpenDataFolder(dataFolder, backend, programExit);
    const Settings settings = LoadProgramSettings(backend, programExit);
    const std::unique_ptr<WebClient> web = MakeWebClient(Program::Menu, settings);
    SpawnLauncher starter(folder.Path());
    SystemPcClock clock;
    const launcher::MenuProgramContext context{.services = {.windows = backend,
                                                            .launcher = starter,
                                                            .web = *web,
                                                            .exit = programExit,
                                                            .settings = settings,
                                                            .folder = folder,
                                                            .pc = clock}};
    // CMenuApp keeps a reference to the context, not a copy, so the context must be a named object
    // declared before the app and outlive it.
    launcher::CMenuApp app(context);
    return app.Run();
  });
}
