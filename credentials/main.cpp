// kestrim-pw: the credentials program.

#include <memory>

#include "app/startup.h"
#include "common/data_folder.h"
#include "common/web_client_factory.h"
#include "password_app.h"
#include "platform/wx/wx_program.h"

// Wires up the credentials program inside the callback that receives the window backend, since
// opening the folder and loading the settings both need it. Those two come first because the web
// client, the launcher and the context are built from them.
int main(int argc, char** argv) {
  using namespace kestrim;
  // Runs before argc and argv go on to RunWxProgram; the callback gets its own copy of the choice.
  const DataFolderChoice dataFolder = TakeDataFolderOption(argc, argv);
  return ui::RunWxProgram(argc, argv, Program::Password, [dataFolder](ui::WindowBackend& backend) {
    ProcessExit programExit;
    const DataFolder folder = OpenDataFolder(dataFolder, backend, programExit);
    const Settings settings = LoadProgramSettings(backend, programExit);
    const std::unique_ptr<WebClient> web = MakeWebClient(Program::Password, settings);
    SystemPcClock clock;
    SpawnLauncher starter(folder.Path());
    // Locals are destroyed in reverse order, so the app below goes first and the services named
    // here outlive it.
    const credentials::PasswordProgramContext context{.services = {.windows = backend,
                                                                   .launcher = starter,
                                                                   .web = *web,
                                                                   .exit = programExit,
                                                                   .settings = settings,
                                                                   .folder = folder,
                                                                   .pc = clock}};
    credentials::CPasswordApp app(context);
    return app.Run();
  });
}
