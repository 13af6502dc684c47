#include "platform/notify/desktop_notifier.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace kestrim {
namespace {

constexpr std::uint64_t kCallTimeoutUsec = 1'000'000;

struct BusCloser {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using BusPtr = std::unique_ptr<sd_bus, BusCloser>;
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

BusPtr OpenSessionBus(const std::string& address) {
  sd_bus* raw = nullptr;
  if (address.empty()) {
    if (sd_bus_open_user(&raw) < 0) return nullptr;
    return BusPtr(raw);
  }
  if (sd_bus_new(&raw) < 0) return nullptr;
  BusPtr bus(raw);
  if (sd_bus_set_address(raw, address.c_str()) < 0 || sd_bus_set_bus_client(raw, 1) < 0 ||
      sd_bus_start(raw) < 0) {
    return nullptr;
  }
  return bus;
}

}  // namespace

FreedesktopNotifier::FreedesktopNotifier(std::string appName, std::string busAddress)
    : m_appName(std::move(appName)), m_busAddress(std::move(busAddress)) {}

bool FreedesktopNotifier::Notify(const std::string& text, NotificationUrgency urgency) {
  const BusPtr bus = OpenSessionBus(m_busAddress);
  if (!bus) return false;
  sd_bus_set_method_call_timeout(bus.get(), kCallTimeoutUsec);
  sd_bus_message* rawCall = nullptr;
  if (sd_bus_message_new_method_call(bus.get(), &rawCall, "org.freedesktop.Notifications",
                                     "/org/freedesktop/Notifications",
                                     "org.freedesktop.Notifications", "Notify") < 0) {
    return false;
  }
  const MessagePtr call(rawCall);
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout).
  // The text goes in the summary, which services show as plain text; the body may be markup.
  const std::uint8_t level = urgency == NotificationUrgency::Critical ? 2 : 1;
  if (sd_bus_message_append(call.get(), "susss", m_appName.c_str(), 0U, "", text.c_str(), "") < 0 ||
      sd_bus_message_append(call.get(), "as", 0) < 0 ||
      sd_bus_message_append(call.get(), "a{sv}", 1, "urgency", "y", level) < 0 ||
      sd_bus_message_append(call.get(), "i", -1) < 0) {
    return false;
  }
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* rawReply = nullptr;
  const int called = sd_bus_call(bus.get(), call.get(), kCallTimeoutUsec, &error, &rawReply);
  sd_bus_error_free(&error);
  const MessagePtr reply(rawReply);
  return called >= 0;
}

}  // namespace kestrim
