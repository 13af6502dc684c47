#include "platform/power/logind_inhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/process_launcher.h"
#include "platform/sd_bus_connection.h"

namespace kestrim {
namespace {

constexpr const char* kWhat = "sleep:idle";
constexpr const char* kWhy = "Waiting to place a bid";
constexpr const char* kMode = "block";
// An answer slower than this leaves the machine without the inhibitor rather than the window
// frozen for the library's default of 25 seconds.
constexpr std::uint64_t kCallTimeoutUsec = 5'000'000;

// The inhibitor's descriptor, owned by the caller, or -1.
int Inhibit(sd_bus* bus) {
  sd_bus_set_method_call_timeout(bus, kCallTimeoutUsec);
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* rawReply = nullptr;
  const int called = sd_bus_call_method(
      bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
      "Inhibit", &error, &rawReply, "ssss", kWhat, ApplicationName(Program::Bidder), kWhy, kMode);
  sd_bus_error_free(&error);
  if (called < 0) return -1;
  const SdBusMessagePtr reply(rawReply);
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
    if (const SdBusPtr bus = OpenSdBus(m_busAddress, StandardBus::System))
      m_fd = Inhibit(bus.get());
  }
  return m_fd >= 0;
}

}  // namespace kestrim
