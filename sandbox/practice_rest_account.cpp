/*
 * Plays both sides of a REST consent against a running site: the connect engine makes the consent
 * address, the site's client accepts it as the first account, and the redirect it receives goes
 * back to the engine to finish. The scenario and the folder are checked before that, so a kept
 * account costs no request. A step that refuses ends the run with its message in the result.
 */
#include "practice_rest_account.h"

#include "common/settings.h"
#include "common/web_client_factory.h"
#include "platform/process_launcher.h"
#include "rest/connect_account.h"
#include "rest/rest_account.h"
#include "site_client.h"

namespace kestrim::sandbox {
namespace {

// The engine's launcher: the site's browser opens the consent address, not the desktop's.
class NoLauncher final : public ProcessLauncher {
 public:
  bool Start(Program /*program*/) override { return false; }
};

PracticeAccountResult Failed(const std::string& message) {
  return {PracticeAccountOutcome::Failed, message};
}

}  // namespace

PracticeAccountResult ConnectPracticeAccount(const PracticeSite& site,
                                             const std::filesystem::path& folder, PcClock& clock) {
  const Scenario& scenario = site.GetScenario();
  if (scenario.keysets.empty() || scenario.accounts.empty()) {
    return Failed("the scenario has no keyset or no account to connect");
  }
  const Keyset& keyset = scenario.keysets.front();
  try {
    // No account, or one with this keyset's client ID, falls through and is connected again; a
    // different client ID ends here.
    if (const auto account = rest::ReadRestAccount(folder);
        account && account->clientId != keyset.clientId) {
      return {PracticeAccountOutcome::Kept,
              "the folder keeps its eBay account (client ID " + account->clientId + ")"};
    }
  } catch (const rest::RestAccountError& error) {
    return {PracticeAccountOutcome::Kept,
            "the folder keeps its eBay account file, which cannot be read: " +
                std::string(error.what())};
  }

  // Kept in a variable because the lookup made from it refers to this map, and the consent step
  // needs the same map again.
  const auto environment = site.Environment();
  Settings settings;
  try {
    settings = Settings::FromEnvironment(EnvironmentLookup(environment));
  } catch (const SettingsError& error) {
    return Failed(error.what());
  }
  const auto web = MakeWebClient(Program::Connect, settings, true);
  NoLauncher launcher;
  rest::ConnectAccount connect(*web, clock, settings, folder, launcher, [] { return false; });
  std::string refusal;
  const auto consentUrl =
      connect.Begin({rest::Keyset{keyset.clientId, keyset.clientSecret, keyset.ruName},
                     rest::RestEnvironment::Sandbox},
                    refusal);
  if (!consentUrl) return Failed(refusal);
  const SiteAnswer consent =
      AnswerConsentPage(environment, *consentUrl, "accept", scenario.accounts.front());
  // Without a redirect target there is no address to hand to Finish, so the HTTP status is
  // reported instead.
  if (consent.location.empty()) {
    return Failed("the consent page did not send the browser back (HTTP status " +
                  std::to_string(consent.status) + ")");
  }
  const rest::ConnectResult result = connect.Finish(consent.location);
  return {result.connected ? PracticeAccountOutcome::Connected : PracticeAccountOutcome::Failed,
          result.message};
}

}  // namespace kestrim::sandbox
