#include "folder_item_lookup.h"

#include "rest/rest_account.h"
#include "rest/rest_hosts.h"
#include "rest/secret_store.h"

namespace kestrim::bid_entry {

FolderItemLookup::FolderItemLookup(SiteProtocolKind kind, const std::filesystem::path& folder,
                                   WebClient& web, const Settings& settings, PcClock& pc,
                                   NetworkRetry& retry)
    : m_kind(kind), m_retry(retry), m_site({.web = web, .settings = settings, .retry = retry}) {
  if (kind == SiteProtocolKind::Rest) ConnectBrowse(folder, web, settings, pc);
}

void FolderItemLookup::ConnectBrowse(const std::filesystem::path& folder, WebClient& web,
                                     const Settings& settings, PcClock& pc) {
  std::optional<rest::RestAccount> account;
  std::optional<std::string> secret;
  try {
    account = rest::ReadRestAccount(folder);
    if (account)
      secret =
          rest::OpenSecretStore(folder, account->secrets)->Lookup(rest::SecretKind::ClientSecret);
  } catch (const rest::RestAccountError& error) {
    m_accountProblem = error.what();
    return;
  } catch (const rest::SecretStoreError& error) {
    m_accountProblem = error.what();
    return;
  }
  // The account file went away after the folder was taken for a REST one, or the secret is
  // gone from its store: only connecting again brings them back.
  if (!account || !secret) {
    m_accountProblem = rest::kConnectAgainMessage;
    return;
  }
  const rest::RestHosts hosts = rest::HostsFor(settings, account->environment);
  m_oauth = std::make_unique<rest::OAuthClient>(web, hosts, pc);
  m_browse = std::make_unique<rest::BrowseItemLookup>(
      web, *m_oauth, m_appTokens, rest::Keyset{account->clientId, *secret, account->ruName}, hosts,
      pc, m_retry);
  m_rest = RestItemLookup(*m_browse);
}

ItemLookupSource& FolderItemLookup::Source() {
  if (m_kind == SiteProtocolKind::Rest) return m_rest;
  return m_site;
}

std::string FolderItemLookup::ProtocolLine() const {
  return m_kind == SiteProtocolKind::Rest ? ProtocolDescription(m_kind) : "";
}

}  // namespace kestrim::bid_entry
