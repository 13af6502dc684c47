/*
 * Turns each step of connecting an account into the ConnectView to show. OpenConsentPage starts an
 * attempt and remembers its address; Finish takes a remembered address as the sign that an attempt
 * is open. After calling the account, both reopen the folder before they build the view, so the
 * protocol text is current.
 */
#include "connect_steps.h"

#include "common/site_protocol.h"

namespace kestrim::connect {
namespace {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // Text of blanks only comes back empty; without this check substr would throw on npos.
  if (first == std::string::npos) return {};
  // Blanks inside the text stay. Example: " ab " gives first 1 and last 2, so 2 - 1 + 1 = 2
  // characters are kept.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

const char* EnvironmentLabel(rest::RestEnvironment environment) {
  return environment == rest::RestEnvironment::Sandbox ? "SANDBOX" : "PRODUCTION";
}

rest::Keyset TypedKeyset(const std::string& clientId, const std::string& clientSecret,
                         const std::string& ruName) {
  return rest::Keyset{Trimmed(clientId), Trimmed(clientSecret), Trimmed(ruName)};
}

ConnectView ConnectSteps::OpenConsentPage(const rest::Keyset& keyset,
                                          rest::RestEnvironment environment) {
  std::string refusal;
  const auto address = m_account.Begin({keyset, environment}, refusal);
  m_folder = OpenedDataFolder(m_folder.Path());
  // A refusal leaves m_consentAddress alone: the address of an earlier page stays in the view, and
  // Finish still hands a paste to the account.
  if (!address) return View(refusal);
  m_consentAddress = *address;
  return View(kAgreeThenPasteMessage);
}

ConnectView ConnectSteps::Finish(const std::string& pastedAddress) {
  if (m_consentAddress.empty()) return View(kOpenConsentPageFirstMessage);
  const rest::ConnectResult result = m_account.Finish(pastedAddress);
  m_folder = OpenedDataFolder(m_folder.Path());
  // Built before the address is cleared, so the success view still shows it, while a further
  // Finish asks for the consent page first. After a failure the address stays and another paste
  // reaches the account.
  ConnectView view = View(result.message);
  view.connected = result.connected;
  // A finished attempt is over: another needs a consent page of its own.
  if (result.connected) m_consentAddress.clear();
  return view;
}

ConnectView ConnectSteps::View(std::string status) const {
  return ConnectView{.status = std::move(status),
                     .consentAddress = m_consentAddress,
                     .protocol = ProtocolDescription(m_folder.Protocol()),
                     .connected = false};
}

}  // namespace kestrim::connect
