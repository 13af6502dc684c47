#pragma once
// The HTTP library hides the socket of a connection from its handlers; the faults that cut a
// connection short (reset, no_answer) find it among the process's descriptors by its two
// loopback ports. Linux only (/proc/self/fd).

namespace kestrim::sandbox {

// The descriptor of the TCP connection from 127.0.0.1:`remotePort` to local port
// `localPort`, or -1.
int FindConnectionSocket(int localPort, int remotePort);

// Ends every TCP connection accepted on local port `localPort`, so that server threads waiting
// for a kept-alive connection's next request end at once.
void ShutDownConnectionsOn(int localPort);

// Ends both directions of the connection, so the peer sees it closed at once with nothing
// more to read. The descriptor stays open for its owner, who closes it as usual.
void ShutDownConnection(int socket);

}  // namespace kestrim::sandbox
