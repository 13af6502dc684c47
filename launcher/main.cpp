// kestrim-menu: the launcher, the usual entry to the suite.

#include <memory>

#include "common/settings.h"
#include "common/web_client_factory.h"
#include "menu_app.h"
#include "platform/wx/wx_program.h"

int main(int argc, char** argv) {
  using namespace kestrim;
  return ui::RunWxProgram(argc, argv, Program::Menu, [](ui::WindowBackend& backend) {
    const Settings& settings = Settings::Get();
    const std::unique_ptr<WebClient> web = MakeWebClient(Program::Menu, settings);
    SpawnLauncher starter;
    ProcessExit programExit;
    const launcher::MenuProgramContext context{.windows = backend,
                                               .launcher = starter,
                                               .web = *web,
                                               .exit = programExit,
                                               .settings = settings};
    launcher::CMenuApp app(context);
    return app.Run();
  });
}
