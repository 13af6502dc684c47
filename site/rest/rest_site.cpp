/*
 * Splits the site's work between m_bids, which reads and renews its own credentials, and a Browse
 * lookup that ConnectBrowse builds on first need. LookUpItem and LookupProblem both go through
 * that step and share its one result, good or bad, for the life of the site.
 */
#include "site/rest/rest_site.h"

#include "rest/rest_account.h"
#include "rest/rest_credentials.h"
#include "site/classic/sign_in_check.h"
#include "site/rest/rest_site_checks.h"

namespace kestrim::site {

RestSite::RestSite(WebClient& web, const Settings& settings, const DataFolder& folder, PcClock& pc,
                   NetworkRetry& retry)
    : m_web(web),
      m_settings(settings),
      m_folder(folder),
      m_pc(pc),
      m_retry(retry),
      m_bids(web, pc, settings, folder.Path()) {}

void RestSite::ConnectBrowse() {
  if (m_browseRead) return;
  // Set before the read, so a failure is final too: an account connected later is not seen by this
  // site's lookups.
  m_browseRead = true;
  // The account file went away after the folder was taken for a REST one, or the secret is
  // gone from its store: the problem's words say so (connect again, for the most part).
  rest::RestCredentials credentials =
      rest::ReadRestCredentials(m_settings, m_folder.Path(), rest::CredentialNeed::Keyset);
  if (!credentials.problem.empty()) {
    m_accountProblem = credentials.problem;
    m_lookup = RestItemLookup(m_accountProblem);
    return;
  }
  m_oauth = std::make_unique<rest::OAuthClient>(m_web, credentials.hosts, m_pc);
  m_browse = std::make_unique<rest::BrowseItemLookup>(m_web, *m_oauth, m_appTokens,
                                                      std::move(credentials.keyset),
                                                      credentials.hosts, m_pc, m_retry);
  // m_lookup points to the object m_browse owns, which was given m_oauth and m_appTokens; the
  // members' declaration order destroys the users before what they use.
  m_lookup = RestItemLookup(*m_browse);
}

ItemLookupResult RestSite::LookUpItem(const ItemLookupRequest& request) {
  ConnectBrowse();
  return m_lookup.Lookup(request);
}

std::string RestSite::LookupProblem() {
  // Without this, a call before the first lookup would return "" even for an unusable account.
  ConnectBrowse();
  return m_accountProblem;
}

PairVerdict RestSite::CheckUserIdAndPassword(const std::string& userId,
                                             const std::string& password) {
  return RunSignInCheck(m_web, m_retry, m_folder, m_settings.ebayItemHost, userId, password);
}

SignInDetailsTest RestSite::TestSignInDetails() {
  try {
    // Reads the file anew at each call, unlike the lookups' keyset.
    return {.problem = rest::ReadRestAccount(m_folder.Path()) ? "" : rest::kConnectAgainMessage};
  } catch (const rest::RestAccountError& error) {
    return {.problem = error.what()};
  }
}

SiteChecksFactory RestSite::ChecksFactory() const {
  // The factory keeps copies of the settings and the path, but only a reference to the clock.
  return bidder::RestSiteChecksFactory(m_settings, m_folder.Path(), m_pc);
}

}  // namespace kestrim::site
