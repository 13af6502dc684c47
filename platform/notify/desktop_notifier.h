#pragma once
// Desktop notifications: a short text shown by the desktop's notification service
// (org.freedesktop.Notifications on the session bus), or nowhere when there is none.

#include <string>

namespace kestrim {

enum class NotificationUrgency { Normal, Critical };

// The seam through which the bidder tells the user something outside its window.
class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  // Shows `text` as the notification's summary, as it is (never read as markup). Returns
  // whether the service took it; nothing else happens when it did not.
  virtual bool Notify(const std::string& text, NotificationUrgency urgency) = 0;
};

// The freedesktop service over sd-bus. Each notification opens the session bus, makes one
// call with a one-second time-out and closes it again, so a desktop without the service, or
// without a session bus, costs at most that second and never breaks the caller.
// Runs on the calling thread.
class FreedesktopNotifier final : public DesktopNotifier {
 public:
  // `appName` names the program in the notification ("KESTRIM BIDDER"); `busAddress` is a
  // D-Bus address, empty: the session bus as sd-bus finds it (DBUS_SESSION_BUS_ADDRESS, else
  // the user's standard socket).
  explicit FreedesktopNotifier(std::string appName, std::string busAddress = {});
  bool Notify(const std::string& text, NotificationUrgency urgency) override;

 private:
  std::string m_appName;
  std::string m_busAddress;
};

}  // namespace kestrim
