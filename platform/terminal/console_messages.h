#pragma once
// The window backend of a program without windows (kestrim-bids, kestrim-connect in the
// terminal): the engines' message boxes (a network failure that ends the program, a malformed
// setting, a data folder that cannot be used) are lines on standard error, "APP: text",
// answered at once (OK; Cancel for a question). It opens no dialog.

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/dialog/window_backend.h"

namespace kestrim::terminal {

class ConsoleMessages final : public ui::WindowBackend {
 public:
  explicit ConsoleMessages(std::string appName) : m_appName(std::move(appName)) {}
  int RunModal(ui::CDialog& /*dialog*/) override {
    throw std::logic_error("no dialog opens without a window");
  }
  const std::string& AppName() const override { return m_appName; }
  void SetDialogColours(ui::Rgb /*background*/, ui::Rgb /*text*/) override {}
  void SetScreenSaverActive(bool /*active*/) override {}
  bool BoxesAreTextLines() const override { return true; }

 protected:
  int ShowMessageBox(const std::string& text, unsigned type) override {
    std::fprintf(stderr, "%s: %s\n", m_appName.c_str(), text.c_str());
    return (type & 0xFu) == ui::kMbOkCancel ? ui::kIdCancel : ui::kIdOk;
  }

 private:
  std::string m_appName;
};

}  // namespace kestrim::terminal
