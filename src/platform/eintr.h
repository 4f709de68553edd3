// Retrying a system call that a signal interrupted.
#pragma once

#include <cerrno>

namespace platform {

// Calls `call` until it does not fail with EINTR; returns its last result.
template <typename Call>
auto retry_on_eintr(Call call) -> decltype(call()) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

}  // namespace platform
