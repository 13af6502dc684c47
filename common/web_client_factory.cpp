/*
 * Builds the curl web client from a program's name and settings and hands it out as a WebClient,
 * so callers depend on the interface alone.
 */
#include "web_client_factory.h"

#include "platform/net/curl_web_client.h"

namespace kestrim {

// Changing just one of the two constants stops the build here.
static_assert(kDefaultRequestDeadline == kWebRequestDeadline,
              "the setting's default is the web client's own");

std::unique_ptr<WebClient> MakeWebClient(Program program, const Settings& settings,
                                         bool privateState) {
  return std::make_unique<CurlWebClient>(WebClientOptions{
      .agentName = ApplicationName(program),
      .extraCaFile = settings.caFile,
      .connectTo = settings.connectTo,
      .requestDeadline = settings.requestDeadline,
      .privateState = privateState,
  });
}

}  // namespace kestrim
