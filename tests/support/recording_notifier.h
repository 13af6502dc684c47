#pragma once
// DesktopNotifier for tests: keeps every notification and answers what the test set.

#include <string>
#include <vector>

#include "platform/notify/desktop_notifier.h"

namespace kestrim {

class RecordingNotifier final : public DesktopNotifier {
 public:
  struct Shown {
    std::string text;
    NotificationUrgency urgency;
  };
  bool Notify(const std::string& text, NotificationUrgency urgency) override {
    shown.push_back({text, urgency});
    return result;
  }

  bool result = true;
  std::vector<Shown> shown;
};

}  // namespace kestrim
