/*
 * Supplies the default Send, which throws for clients without REST support.
 */
#include "web_client.h"

namespace kestrim {

WebReply WebClient::Send(const WebRequest& /*request*/,
                         std::chrono::steady_clock::time_point /*end*/) {
  throw std::logic_error("this web client sends no REST requests");
}

}  // namespace kestrim
