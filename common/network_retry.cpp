/*
 * Allows one failure, after a blocking wait, and throws on the next; a success in between does not
 * restore the retry, only Clear does.
 */
#include "network_retry.h"

namespace kestrim {

std::string NetworkRetry::FatalMessage(const InternetError& error) {
  const std::string text = error.Text();
  return text.empty() ? "there was an internet get exception." : "Ebay server error - " + text;
}

void NetworkRetry::OnFailure(const InternetError& error) {
  if (!m_used) {
    m_used = true;
    WaitWholeSeconds(m_clock, 5);
    return;
  }
  throw FatalNetworkFailure(FatalMessage(error));
}

}  // namespace kestrim
