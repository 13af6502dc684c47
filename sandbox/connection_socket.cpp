/*
 * Finds and ends TCP connections by looking through the process's own open descriptors instead of
 * asking the code that accepted them. A walk over the descriptor directory hands each number to a
 * callback, which compares the ports the kernel reports for it. Nothing is cached, so each call
 * sees the descriptors open at that moment.
 */
#include "connection_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kestrim::sandbox {
namespace {

int PortOf(int socket, bool peer) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  const int result = peer ? getpeername(socket, raw, &length) : getsockname(socket, raw, &length);
  // Files and pipes fail the call, as does an unconnected socket asked for its peer; -1 matches no
  // real port.
  if (result != 0 || address.sin_family != AF_INET) return -1;
  return ntohs(address.sin_port);
}

// Every descriptor of the process, each handed to `visit` until it returns false.
template <typename Visit>
void ForEachDescriptor(Visit visit) {
  std::error_code error;
  std::filesystem::directory_iterator it("/proc/self/fd", error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    char* end = nullptr;
    const long fd = std::strtol(name.c_str(), &end, 10);
    if (end == name.c_str() || *end != '\0' || fd < 0) continue;
    if (!visit(static_cast<int>(fd))) return;
  }
}

}  // namespace

int FindConnectionSocket(int localPort, int remotePort) {
  int found = -1;
  ForEachDescriptor([&](int socket) {
    // Both ports must agree: a client end in this same process has them swapped.
    if (PortOf(socket, false) == localPort && PortOf(socket, true) == remotePort) found = socket;
    return found < 0;
  });
  return found;
}

void ShutDownConnectionsOn(int localPort) {
  ForEachDescriptor([&](int socket) {
    // The listening socket shares the local port but has no peer, so it is passed over and goes on
    // accepting.
    if (PortOf(socket, false) == localPort && PortOf(socket, true) > 0) shutdown(socket, SHUT_RDWR);
    return true;
  });
}

void ShutDownConnection(int socket) {
  if (socket >= 0) shutdown(socket, SHUT_RDWR);
}

}  // namespace kestrim::sandbox
