#include "site/classic/classic_site.h"

#include "common/credential_file.h"
#include "site/classic/item_lookup.h"
#include "site/classic/sign_in_check.h"
#include "site/classic/site_checks.h"

namespace kestrim::site {

ClassicSite::ClassicSite(WebClient& web, const Settings& settings, const DataFolder& folder,
                         PcClock& pc, NetworkRetry& retry, SiteChecksFactory checks)
    : m_web(web),
      m_settings(settings),
      m_folder(folder),
      m_pc(pc),
      m_retry(retry),
      m_bids(web, settings, folder, pc, retry),
      m_checks(std::move(checks)) {}

ItemLookupResult ClassicSite::LookUpItem(const ItemLookupRequest& request) {
  return ItemLookup({.web = m_web, .settings = m_settings, .folder = m_folder, .retry = m_retry},
                    request);
}

PairVerdict ClassicSite::CheckUserIdAndPassword(const std::string& userId,
                                                const std::string& password) {
  return RunSignInCheck(m_web, m_retry, m_folder, m_settings.ebayItemHost, userId, password);
}

SignInDetailsTest ClassicSite::TestSignInDetails() {
  if (!CredentialFile::Exists(m_folder)) return {.stored = false};
  const CredentialRead read = CredentialFile::Read(m_folder, m_settings.credentialKey);
  const char* notice = CredentialFileNotice(read);
  if (notice == nullptr) return {};
  if (read.state != CredentialFileState::Ok) return {.problem = notice};
  return {.notice = notice};
}

CheckAccount ClassicSite::CheckAccountNow() const {
  CheckAccount account;
  if (const std::optional<bidder::StoredSignIn> pair = m_bids.SignIn()) {
    account.noneStored = pair->userId.empty() || pair->password.empty();
    account.usable = !account.noneStored;
    account.userId = pair->userId;
    account.password = pair->password;
  }
  return account;
}

SiteChecksFactory ClassicSite::ChecksFactory() const {
  return m_checks ? m_checks : bidder::ClassicSiteChecksFactory(m_settings, m_pc);
}

}  // namespace kestrim::site
