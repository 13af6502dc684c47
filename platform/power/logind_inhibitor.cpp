#include "platform/power/logind_inhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/process_launcher.h"

namespace kestrim {
namespace {

constexpr const char* kWhat = "sleep:idle";
constexpr const char* kWhy = "Waiting to place a bid";
constexpr const char* kMode = "block";
// An answer slower than this leaves the machine without the inhibitor rather than the window
// frozen for the library's default of 25 seconds.
constexpr std::uint64_t kCallTimeoutUsec = 5'000'000;

struct BusCloser {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using BusPtr = std::unique_ptr<sd_bus, BusCloser>;
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

// An open client connection, or null.
BusPtr OpenBus(const std::string& address) {
  sd_bus* raw = nullptr;
  if (address.empty()) {
    if (sd_bus_open_system(&raw) < 0) return nullptr;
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

// The inhibitor's descriptor, owned by the caller, or -1.
int Inhibit(sd_bus* bus) {
  sd_bus_set_method_call_timeout(bus, kCallTimeoutUsec);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* rawReply = nullptr;
  const int called = sd_bus_call_method(
      bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
      "Inhibit", &error, &rawReply, "ssss", kWhat, ApplicationName(Program::Bidder), kWhy, kMode);
  sd_bus_error_free(&error);
  if (called < 0) return -1;
  const MessagePtr reply(rawReply);
  int borrowed = -1;  // belongs to the reply message
  if (sd_bus_message_read(reply.get(), "h", &borrowed) < 0 || borrowed < 0) return -1;
  return fcntl(borrowed, F_DUPFD_CLOEXEC, 3);
}

}  // namespace

LogindInhibitor::LogindInhibitor(std::string busAddress) : m_busAddress(std::move(busAddress)) {}

LogindInhibitor::~LogindInhibitor() {
  if (m_fd >= 0) close(m_fd);
}

bool LogindInhibitor::Acquire() {
  if (!m_asked) {
    m_asked = true;
    // The inhibitor lives on in the descriptor; the connection is not needed after the call.
    if (const BusPtr bus = OpenBus(m_busAddress)) m_fd = Inhibit(bus.get());
  }
  return m_fd >= 0;
}

}  // namespace kestrim
