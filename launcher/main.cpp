// kestrim-menu: the launcher, the usual entry to the suite.

#include "common/settings.h"
#include "menu_app.h"
#include "platform/net/curl_web_client.h"
#include "platform/wx/wx_program.h"

int main(int argc, char** argv) {
  using namespace kestrim;
  return ui::RunWxProgram(argc, argv, Program::Menu, [](ui::WindowBackend& backend) {
    const Settings& settings = Settings::Get();
    CurlWebClient web(WebClientOptions{.agentName = ApplicationName(Program::Menu),
                                       .extraCaFile = settings.caFile,
                                       .connectTo = settings.connectTo});
    SpawnLauncher starter;
    ProcessExit programExit;
    const launcher::MenuProgramContext context{.windows = backend,
                                               .launcher = starter,
                                               .web = web,
                                               .exit = programExit,
                                               .settings = settings};
    launcher::CMenuApp app(context);
    return app.Run();
  });
}
