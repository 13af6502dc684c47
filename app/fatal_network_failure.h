#pragma once
// How every program ends on a fatal network failure (common/network_retry.h): the failure's
// message in an exclamation box, then the end of the program with kFatalNetworkExitStatus.
// Run around one step of an engine (a scheduler pass, a press) by the program's window.

#include <utility>

#include "common/network_retry.h"
#include "platform/dialog/end_on_failure.h"
#include "platform/dialog/window_backend.h"
#include "platform/program_exit.h"

namespace kestrim {

inline constexpr unsigned kFatalNetworkBoxType = ui::kMbOk | ui::kMbIconExclamation;

template <typename Step>
auto EndOnFatalNetworkFailure(ui::WindowBackend& windows, ProgramExit& exit, Step&& step)
    -> decltype(step()) {
  return ui::EndOnFailure<FatalNetworkFailure>(windows, exit, kFatalNetworkBoxType,
                                               kFatalNetworkExitStatus, std::forward<Step>(step));
}

}  // namespace kestrim
