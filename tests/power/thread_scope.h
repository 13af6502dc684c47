#pragma once
// Changes a test makes to one thread only: a thread of its own to run a body on (to enter a
// network namespace, say), and one capability lowered or raised on the calling thread.

#include <functional>

namespace kestrim::testing {

// Runs `body` on a new thread and waits for it.
void RunOnOwnThread(const std::function<void()>& body);

// Puts `capability` (CAP_WAKE_ALARM ...) into or out of the calling thread's effective set;
// the raw capset call is per thread. Raising needs the capability in the permitted set.
bool SetThreadCapability(int capability, bool effective);

}  // namespace kestrim::testing
