#pragma once
// sd-bus handles that close themselves, and a client connection to a given bus, for the few
// D-Bus calls the suite makes (logind's inhibitor, desktop notifications).

#include <systemd/sd-bus.h>

#include <memory>
#include <string>

namespace kestrim {

struct SdBusCloser {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct SdBusMessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using SdBusPtr = std::unique_ptr<sd_bus, SdBusCloser>;
using SdBusMessagePtr = std::unique_ptr<sd_bus_message, SdBusMessageUnref>;

enum class StandardBus { System, User };

// An open client connection to `address`, or, when it is empty, to the standard bus; null when
// none can be opened.
inline SdBusPtr OpenSdBus(const std::string& address, StandardBus standard) {
  sd_bus* raw = nullptr;
  if (address.empty()) {
    const int opened =
        standard == StandardBus::System ? sd_bus_open_system(&raw) : sd_bus_open_user(&raw);
    if (opened < 0) return nullptr;
    return SdBusPtr(raw);
  }
  if (sd_bus_new(&raw) < 0) return nullptr;
  SdBusPtr bus(raw);
  if (sd_bus_set_address(raw, address.c_str()) < 0 || sd_bus_set_bus_client(raw, 1) < 0 ||
      sd_bus_start(raw) < 0) {
    return nullptr;
  }
  return bus;
}

}  // namespace kestrim
