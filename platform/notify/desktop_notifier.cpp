/*
 * Shows a desktop notification through one D-Bus method call to the notification service on the
 * user's bus. Notify opens the bus, builds the message in the argument order of the method's
 * signature and waits for the reply; a failure at any of these steps returns false.
 */
#include "platform/notify/desktop_notifier.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/sd_bus_connection.h"

namespace kestrim {
namespace {

constexpr std::uint64_t kCallTimeoutUsec = 1'000'000;

}  // namespace

FreedesktopNotifier::FreedesktopNotifier(std::string appName, std::string busAddress)
    : m_appName(std::move(appName)), m_busAddress(std::move(busAddress)) {}

bool FreedesktopNotifier::Notify(const std::string& text, NotificationUrgency urgency) {
  const SdBusPtr bus = OpenSdBus(m_busAddress, StandardBus::User);
  if (!bus) return false;
  sd_bus_set_method_call_timeout(bus.get(), kCallTimeoutUsec);
  sd_bus_message* rawCall = nullptr;
  if (sd_bus_message_new_method_call(bus.get(), &rawCall, "org.freedesktop.Notifications",
                                     "/org/freedesktop/Notifications",
                                     "org.freedesktop.Notifications", "Notify") < 0) {
    return false;
  }
  // Takes ownership at once, so the early return below releases the message too.
  const SdBusMessagePtr call(rawCall);
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout).
  // The text goes in the summary, which services show as plain text; the body may be markup.
  const std::uint8_t level = urgency == NotificationUrgency::Critical ? 2 : 1;
  // The 0 for replaces_id asks for a new notification, the array of actions is empty, and the
  // expiry of -1 leaves the display time to the service.
  if (sd_bus_message_append(call.get(), "susss", m_appName.c_str(), 0U, "", text.c_str(), "") < 0 ||
      sd_bus_message_append(call.get(), "as", 0) < 0 ||
      sd_bus_message_append(call.get(), "a{sv}", 1, "urgency", "y", level) < 0 ||
      sd_bus_message_append(call.get(), "i", -1) < 0) {
    return false;
  }
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* rawReply = nullptr;
  const int called = sd_bus_call(bus.get(), call.get(), kCallTimeoutUsec, &error, &rawReply);
  // Freed whatever the outcome; only the return code decides the result.
  sd_bus_error_free(&error);
  const SdBusMessagePtr reply(rawReply);
  return called >= 0;
}

}  // namespace kestrim
