// kestrim-connect: connects an eBay account to the data folder from a terminal
// (connect_dialogue.h). Options: --sandbox (eBay's sandbox instead of production),
// --no-browser (only print the consent address), --data-folder=user.

#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>

#include "common/data_folder.h"
#include "common/settings.h"
#include "common/web_client_factory.h"
#include "connect_dialogue.h"
#include "platform/dialog/headless_backend.h"
#include "platform/program_exit.h"

namespace {

using namespace kestrim;

constexpr int kUsageExitStatus = 2;

// Terminal echo off for the lifetime of the object, when standard input is a terminal.
class EchoOff {
 public:
  EchoOff() : m_terminal(::tcgetattr(STDIN_FILENO, &m_saved) == 0) {
    if (!m_terminal) return;
    termios quiet = m_saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  ~EchoOff() {
    if (m_terminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool Terminal() const { return m_terminal; }

 private:
  termios m_saved{};
  bool m_terminal;
};

// Opens nothing: the address is only printed.
class PrintOnlyLauncher final : public ProcessLauncher {
 public:
  bool Start(Program /*program*/) override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  const DataFolderChoice dataFolder = TakeDataFolderOption(argc, argv);
  bool sandbox = false;
  bool browser = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--sandbox") {
      sandbox = true;
    } else if (option == "--no-browser") {
      browser = false;
    } else {
      std::cerr << "usage: kestrim-connect [--sandbox] [--no-browser] [--data-folder=user]\n";
      return kUsageExitStatus;
    }
  }
  ui::HeadlessBackend backend("KESTRIM CONNECT");
  ProcessExit programExit;
  EnterDataFolder(dataFolder, backend, programExit);
  Settings settings;
  try {
    settings = Settings::FromEnvironment([](const char* name) { return std::getenv(name); });
  } catch (const SettingsError& error) {
    std::cerr << "kestrim-connect: " << error.what() << "\n";
    return kUsageExitStatus;
  }
  const std::unique_ptr<WebClient> web = MakeWebClient(Program::Password, settings);
  SystemPcClock clock;
  SpawnLauncher opener;
  PrintOnlyLauncher printOnly;
  std::error_code error;
  rest::ConnectAccount connect(*web, clock, settings, std::filesystem::current_path(error),
                               browser ? static_cast<ProcessLauncher&>(opener) : printOnly);
  const connect::DialogueIo io{
      .readLine = [](const std::string& prompt, bool secret) -> std::optional<std::string> {
        std::cout << prompt << std::flush;
        std::string line;
        bool read = false;
        if (secret) {
          const EchoOff quiet;
          read = static_cast<bool>(std::getline(std::cin, line));
          if (quiet.Terminal()) std::cout << "\n";
        } else {
          read = static_cast<bool>(std::getline(std::cin, line));
        }
        if (!read) return std::nullopt;
        return line;
      },
      .out = std::cout};
  return connect::RunConnectDialogue(
      connect, sandbox ? rest::RestEnvironment::Sandbox : rest::RestEnvironment::Production, io);
}
