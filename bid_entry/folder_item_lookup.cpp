#include "folder_item_lookup.h"

#include "rest/rest_credentials.h"

namespace kestrim::bid_entry {

FolderItemLookup::FolderItemLookup(SiteProtocolKind kind, const DataFolder& folder, WebClient& web,
                                   const Settings& settings, PcClock& pc, NetworkRetry& retry)
    : m_kind(kind),
      m_retry(retry),
      m_site({.web = web, .settings = settings, .folder = folder, .retry = retry}) {
  if (kind == SiteProtocolKind::Rest) ConnectBrowse(folder.Path(), web, settings, pc);
}

void FolderItemLookup::ConnectBrowse(const std::filesystem::path& folder, WebClient& web,
                                     const Settings& settings, PcClock& pc) {
  // The account file went away after the folder was taken for a REST one, or the secret is
  // gone from its store: the problem's words say so (connect again, for the most part).
  rest::RestCredentials credentials =
      rest::ReadRestCredentials(settings, folder, rest::CredentialNeed::Keyset);
  if (!credentials.problem.empty()) {
    m_accountProblem = credentials.problem;
    m_rest = RestItemLookup(m_accountProblem);
    return;
  }
  m_oauth = std::make_unique<rest::OAuthClient>(web, credentials.hosts, pc);
  m_browse = std::make_unique<rest::BrowseItemLookup>(
      web, *m_oauth, m_appTokens, std::move(credentials.keyset), credentials.hosts, pc, m_retry);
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
