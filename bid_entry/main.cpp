// kestrim-bid-entry: the five-row bid list editor.

#include "app/startup.h"
#include "bid_entry_app.h"
#include "common/data_folder.h"
#include "common/site_clock.h"
#include "common/web_client_factory.h"
#include "platform/pc_clock.h"
#include "platform/process_launcher.h"
#include "platform/program_exit.h"
#include "platform/wx/wx_program.h"
#include "rest/connection_probe.h"

// The window toolkit runs the lambda, which builds everything the program needs as locals. They
// therefore outlive app.Run() and are destroyed in reverse order after it returns, the app first
// and the exit object last.
int main(int argc, char** argv) {
  using namespace kestrim;
  const DataFolderChoice dataFolder = TakeDataFolderOption(argc, argv);
  // The folder choice is captured by value, so the lambda has its own copy whenever the toolkit
  // calls it.
  return ui::RunWxProgram(argc, argv, Program::BidEntry, [dataFolder](ui::WindowBackend& backend) {
    ProcessExit exit;
    const DataFolder folder = OpenDataFolder(dataFolder, backend, exit);
    const Settings settings = LoadProgramSettings(backend, exit);
    const std::unique_ptr<WebClient> web = MakeWebClient(Program::BidEntry, settings);
    SystemPcClock pcClock;
    // The clock's probe address depends on the folder's protocol and path, so the folder and the
    // settings must be loaded before the clock is built.
    SiteClock siteClock(*web, pcClock, settings,
                        rest::FolderConnectionProbeUrl(settings, folder.Protocol(), folder.Path()));
    SpawnLauncher launcher(folder.Path());
    const BidEntryContext context{.services = {.windows = backend,
                                               .launcher = launcher,
                                               .web = *web,
                                               .exit = exit,
                                               .settings = settings,
                                               .folder = folder,
                                               .pc = pcClock},
                                  .siteClock = siteClock};
    CBidEntryApp app(context);
    return app.Run();
  });
}
