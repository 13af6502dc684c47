#pragma once
// Runs PlaceBid in a scratch folder against a PlacementWebClient that plays a site whose pages all
// go well: each test replaces the pages it is about. The clock is simulated, so the retry's
// 5-second wait costs no time; message boxes land in a headless backend and the end of the
// program is a thrown ProgramEnded.

#include <chrono>
#include <string>

#include "common/network_retry.h"
#include "platform/dialog/headless_backend.h"
#include "platform/pc_clock.h"
#include "platform/program_exit.h"
#include "scratch_dir.h"
#include "scripted_web_client.h"
#include "site/classic/place_bid.h"
#include "throwing_exit.h"

namespace kestrim::testing {

inline Settings PlaceBidTestSettings() {
  Settings settings;
  settings.ebaySignInHost = "signin.example.test";
  settings.ebayBidHost = "offer.example.test";
  settings.ebayHomeAddress = "http://www.example.test";
  return settings;
}

// The placement tests' web client: the shared ScriptedWebClient with each request stamped by
// the test's clock, failures as error 12029 and an empty page for an address nothing serves.
class PlacementWebClient final : public ScriptedWebClient {
 public:
  explicit PlacementWebClient(PcClock& clock)
      : ScriptedWebClient({.clock = &clock, .errorCode = 12029, .unserved = Unserved::EmptyPage}) {}
};

// Address prefixes of the four requests under PlaceBidTestSettings.
inline constexpr const char* kSignInPagePrefix = "http://signin.example.test/ws2/";
inline constexpr const char* kSignInPrefix = "https://signin.example.test/ws/";
inline constexpr const char* kBidFormPrefix =
    "http://offer.example.test/ws/eBayISAPI.dll?MfcISAPICommand=MakeBid&item=";
inline constexpr const char* kConfirmationPrefix =
    "http://offer.example.test/ws/eBayISAPI.dll?uiid=";

inline constexpr const char* kGoodSignInPage =
    "<html><head><title>Sign In</title></head>\n"
    "<form action=\"https://signin.example.test/ws/eBayISAPI.dll?SignIn&key=a1b2\">\n"
    "<input name=\"userid\"><input name=\"pass\" type=\"password\"></form></html>\n";
inline constexpr const char* kGoodSignIn = "<html>\n<h1>Welcome to eBay</h1>\n</html>\n";
inline constexpr const char* kGoodBidForm =
    "<html><title>Review bid</title>\n"
    "<input type=\"hidden\" name=\"uiid\" value=\"tok-1\">\n"
    "<input type=\"hidden\" name=\"key\" value=\"key-1\">\n"
    "<input type=\"hidden\" name=\"pass\" value=\"pv-1\">\n"
    "</html>\n";
inline constexpr const char* kHighBidder = "<html>\n<!-- AcceptBid_HighBidder -->\n";

class PlaceBidTest : public InScratchDir {
 protected:
  PlaceBidTest() {
    m_web.Serve(kSignInPagePrefix, kGoodSignInPage);
    m_web.Serve(kSignInPrefix, kGoodSignIn);
    m_web.Serve(kBidFormPrefix, kGoodBidForm);
    m_web.Serve(kConfirmationPrefix, kHighBidder);
  }

  int Place(const std::string& item = "123456789", const std::string& maxBid = "12.50",
            const std::string& userId = "bidder1", const std::string& password = "secret") {
    return PlaceBid(m_context, userId, password, item, maxBid);
  }

  ManualPcClock m_clock{std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} +
                        std::chrono::hours{12}};
  PlacementWebClient m_web{m_clock};
  Settings m_settings = PlaceBidTestSettings();
  ui::HeadlessBackend m_windows;
  ThrowingExit m_exit;
  NetworkRetry m_retry{m_clock};
  PlaceBidContext m_context{m_web, m_settings, m_scratch.Folder(), m_retry};
};

}  // namespace kestrim::testing
