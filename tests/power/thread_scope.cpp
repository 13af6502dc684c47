/*
 * Joins a throwaway thread around a body, and edits one effective capability bit by reading the
 * thread's sets and writing them back whole.
 */
#include "thread_scope.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace kestrim::testing {

void RunOnOwnThread(const std::function<void()>& body) { std::thread(body).join(); }

bool SetThreadCapability(int capability, bool effective) {
  if (capability < 0 || capability >= 64) return false;
  __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  // Version 3 spreads the capabilities over two 32-bit words: 35 is bit 3 of data[1].
  const unsigned bit = 1U << (capability % 32);
  __u32& word = data[capability / 32].effective;
  word = effective ? (word | bit) : (word & ~bit);
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace kestrim::testing
