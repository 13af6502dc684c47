// kestrim-pw: the credentials program.

#include "common/settings.h"
#include "password_app.h"
#include "platform/net/curl_web_client.h"
#include "platform/wx/wx_program.h"

int main(int argc, char** argv) {
  using namespace kestrim;
  return ui::RunWxProgram(argc, argv, Program::Password, [](ui::WindowBackend& backend) {
    const Settings& settings = Settings::Get();
    CurlWebClient web(WebClientOptions{.agentName = ApplicationName(Program::Password),
                                       .extraCaFile = settings.caFile,
                                       .connectTo = settings.connectTo});
    SystemPcClock clock;
    SpawnLauncher starter;
    ProcessExit programExit;
    const credentials::PasswordProgramContext context{.windows = backend,
                                                      .launcher = starter,
                                                      .web = web,
                                                      .clock = clock,
                                                      .exit = programExit,
                                                      .settings = settings};
    credentials::CPasswordApp app(context);
    return app.Run();
  });
}
