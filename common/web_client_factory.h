#pragma once
// The web page reader of one program, set up from the settings: the program's application
// name as agent name, the extra certificates of KESTRIM_CA_FILE, the routes of
// KESTRIM_CONNECT_TO and the per-request deadline of KESTRIM_REQUEST_DEADLINE_MS.

#include <memory>

#include "common/settings.h"
#include "platform/net/web_client.h"
#include "platform/process_launcher.h"

namespace kestrim {

// `privateState`: cookies and connections of the client's own, shared with no other client.
std::unique_ptr<WebClient> MakeWebClient(Program program, const Settings& settings,
                                         bool privateState = false);

}  // namespace kestrim
