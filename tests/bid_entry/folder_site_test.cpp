// The folder's auction site as the bid entry sees it: the item lookup, item number length and
// protocol words of the folder it runs in; in a REST folder whose account cannot be used, why,
// and no traffic.

#include "site/folder_site.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bid_entry/entry_site_words.h"
#include "common/bid_list_file.h"
#include "default_settings.h"
#include "rest/oauth_client.h"
#include "rest/rest_account.h"
#include "rest/secret_store.h"
#include "scratch_dir.h"
#include "scripted_web_client.h"

namespace kestrim::bid_entry {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace folder_site_test {

using namespace std::chrono;
using testing::ScratchDir;
using testing::ScriptedWebClient;

// 19:00 UTC. The scripted item end of 19:10Z falls ten minutes after it, so the auction is still
// running when it is looked up.
const PcClock::TimePoint kNow = sys_days{year{2026} / July / 1} + hours{19};
// One request serves both protocols: its twelve digits exceed the classic limit of 10, where it is
// refused, and just fit the REST limit of 12.
const ItemLookupRequest kTwelveDigits{
    .itemNumber = "110000000001", .maxBid = {25, 0}, .now = DateTime(2026, 7, 1, 12, 0, 0)};

class FolderSiteTest : public testing::InScratchDir {
 protected:
  // Writes the account file only, with no client secret. Tests that need a usable account must
  // store the secret themselves, and the "no client secret" case relies on its being absent. The
  // refresh expiry is a day after kNow, so by the fixture's clock it has not passed.
  void WriteAccount() {
    rest::WriteRestAccount(m_scratch.Path(), {.clientId = "demo-client",
                                              .ruName = "demo-runame",
                                              .environment = rest::RestEnvironment::Sandbox,
                                              .secrets = rest::SecretStoreKind::File,
                                              .refreshExpires = kNow + hours{24}});
  }

  // Must stay declared before m_retry, which is constructed from it.
  ManualPcClock m_clock{kNow};
  ScriptedWebClient m_web{{.unserved = ScriptedWebClient::Unserved::TestError}};
  NetworkRetry m_retry{m_clock};
  Settings m_settings = testing::DefaultSettings();

  // The site of the scratch folder, made a folder of `kind`.
  std::unique_ptr<AuctionSite> Site(SiteProtocolKind kind) {
    // The factory is handed the folder but no protocol, so the kind has to be set in the folder
    // before the site is made.
    m_scratch.SetProtocol(kind);
    return site::MakeAuctionSite({.web = m_web,
                                  .settings = m_settings,
                                  .folder = m_scratch.Folder(),
                                  .pc = m_clock,
                                  .retry = m_retry});
  }
};

TEST_F(FolderSiteTest, classic_folder_looks_items_up_on_their_pages_as_always) {
  const std::unique_ptr<AuctionSite> lookup = Site(SiteProtocolKind::Classic);
  EXPECT_EQ(ItemNumberLimit(*lookup), 10u);
  EXPECT_EQ(ProtocolLine(*lookup), "");
  EXPECT_EQ(lookup->LookupProblem(), "");
  EXPECT_EQ(OpeningStatus(*lookup, ""), "");
  // Twelve digits are no classic item number: refused before any traffic.
  EXPECT_EQ(lookup->LookUpItem(kTwelveDigits).code, LookupResult::NotTenDigits);
  // Both of the client's records must be empty, so a request of either sort would show.
  EXPECT_TRUE(m_web.Sent().empty());
  EXPECT_TRUE(m_web.Urls().empty());
}

TEST_F(FolderSiteTest, rest_folder_looks_items_up_through_browse_of_its_environment) {
  WriteAccount();
  // The account file alone is not enough: without this secret LookupProblem asks to connect again.
  rest::MakeFileSecretStore(m_scratch.Path())->Store(rest::SecretKind::ClientSecret, "demo-secret");
  const std::unique_ptr<AuctionSite> lookup = Site(SiteProtocolKind::Rest);
  EXPECT_EQ(ItemNumberLimit(*lookup), 12u);
  EXPECT_EQ(ProtocolLine(*lookup), "BIDS GO THROUGH THE EBAY REST API");
  EXPECT_EQ(lookup->LookupProblem(), "");
  EXPECT_EQ(OpeningStatus(*lookup, ""), "");

  // Replies are queued in the order they will be asked for: one token, then one item answer per
  // lookup. The token lasts 7200 seconds and the test never moves the clock, so it is still good
  // for the second lookup.
  m_web.AddReply(200, R"({"access_token":"APP","expires_in":7200})");
  m_web.AddReply(200, R"({"title":"Brass ship clock","itemEndDate":"2026-07-01T19:10:00Z",)"
                      R"("buyingOptions":["AUCTION"]})");
  m_web.AddReply(200, R"({"title":"Brass ship clock","itemEndDate":"2026-07-01T19:10:00Z",)"
                      R"("buyingOptions":["AUCTION"]})");
  EXPECT_EQ(lookup->LookUpItem(kTwelveDigits).code, LookupResult::Ok);
  EXPECT_EQ(lookup->LookUpItem(kTwelveDigits).code, LookupResult::Ok);
  // One token request and two item requests make 3; fetching a token per lookup would make 4. An
  // ASSERT, because the next lines index into the list.
  ASSERT_EQ(m_web.Sent().size(), 3u) << "the application token is kept for the second item";
  // The sandbox host follows from the environment that WriteAccount put in the account file.
  EXPECT_EQ(m_web.Sent()[0].request.url, "https://api.sandbox.ebay.com/identity/v1/oauth2/token");
  EXPECT_EQ(m_web.Sent()[1].request.url,
            "https://api.sandbox.ebay.com/buy/browse/v1/item/get_item_by_legacy_id"
            "?legacy_item_id=110000000001");
}

TEST_F(FolderSiteTest, rest_account_that_cannot_be_used_is_named_and_nothing_is_sent) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string problem;
  };
  const Case cases[] = {
      {"no account file", [] {}, "PLEASE CONNECT YOUR EBAY ACCOUNT AGAIN"},
      {"damaged account file",
       [this] { ScratchDir::WriteFile(m_scratch.File("ebay-account.json"), R"({"client_id":)"); },
       "EBAY ACCOUNT FILE DAMAGED - PLEASE CONNECT AGAIN"},
      {"no client secret", [this] { WriteAccount(); }, "PLEASE CONNECT YOUR EBAY ACCOUNT AGAIN"},
      {"secrets that are not a file",
       [this] {
         // The account has to be in order first, so that the secrets are what fails. A directory
         // under the secrets file's name then stands where a regular file is expected.
         WriteAccount();
         std::filesystem::create_directory(m_scratch.File("ebay-secrets.json"));
       },
       "ebay-secrets.json IS NOT A REGULAR FILE"},
  };
  for (const Case& c : cases) {
    // Every case starts with neither file, whatever the one before left behind. Removing a path
    // that does not exist is no error here, and an empty directory is removed like a file.
    std::filesystem::remove(m_scratch.File("ebay-account.json"));
    std::filesystem::remove(m_scratch.File("ebay-secrets.json"));
    c.prepare();
    const std::unique_ptr<AuctionSite> lookup = Site(SiteProtocolKind::Rest);
    EXPECT_EQ(lookup->LookupProblem(), c.problem) << c.name;
    EXPECT_EQ(OpeningStatus(*lookup, ""), c.problem) << c.name;
    // A message already due at opening, here the unreadable bid list, takes precedence over the
    // account's problem.
    EXPECT_EQ(OpeningStatus(*lookup, kUnreadableBidListMessage), kUnreadableBidListMessage)
        << c.name;
    // The length limit goes by the folder's protocol, so it stays 12 even when the account cannot
    // be used.
    EXPECT_EQ(ItemNumberLimit(*lookup), 12u) << c.name;
    const ItemLookupResult result = lookup->LookUpItem(kTwelveDigits);
    EXPECT_EQ(result.code, LookupResult::ConnectAgain) << c.name;
    // Each item is told in the same words as the window's opening, not in words of its own.
    EXPECT_EQ(result.message.empty() ? std::string(rest::kConnectAgainMessage) : result.message,
              c.problem)
        << c.name;
    EXPECT_EQ(result.statusFlag, ' ') << c.name;
    // The number and the amount are still checked first.
    EXPECT_EQ(lookup->LookUpItem({.itemNumber = "123", .maxBid = {1, 0}}).code,
              LookupResult::NotTenOrTwelveDigits)
        << c.name;
    // An empty number is still reported as a blank row, not as an account problem.
    EXPECT_TRUE(lookup->LookUpItem({.itemNumber = ""}).blankRow) << c.name;
  }
  // The client is shared by all the cases, so this one check after the loop covers every lookup in
  // them.
  EXPECT_TRUE(m_web.Sent().empty());
}

// The test item is the wrapper's, whatever the folder's protocol: verified on the site's "no such
// item", never an auction to prepare for or check, and bid on with nothing sent.
TEST_F(FolderSiteTest, test_item_is_answered_alike_by_either_protocol) {
  struct Case {
    SiteProtocolKind kind;
    // Read only in the REST branch; the classic page is queued without a status.
    int status;  // of the REST item's answer
    std::string noSuchItem;
  };
  const Case cases[] = {
      {SiteProtocolKind::Classic, 200, "<html><head><title>Invalid Item</title></head>\n"},
      {SiteProtocolKind::Rest, 404, R"({"errors":[{"errorId":11001}]})"},
  };
  // Only the REST case needs the account and secret; they are written once and stay in place for
  // both passes.
  WriteAccount();
  rest::MakeFileSecretStore(m_scratch.Path())->Store(rest::SecretKind::ClientSecret, "demo-secret");
  for (const Case& c : cases) {
    const std::unique_ptr<AuctionSite> site = Site(c.kind);
    // The client keeps its record from one case to the next, so the bid is measured against the
    // count so far, not against zero.
    const std::size_t sentBefore = m_web.Urls().size();
    EXPECT_FALSE(site->HasAuction(kTestItemNumber));
    EXPECT_TRUE(site->HasAuction("1234567890"));
    EXPECT_EQ(site->PlaceBid(kTestItemNumber, Money{1, 0}, BootInstant::max(), nullptr).statusText,
              "SUCCESSFUL BID ON ITEM 9999999999");
    EXPECT_EQ(m_web.Urls().size(), sentBefore) << "the test item's bid sends nothing";

    // Queued only after the bid, which must need no answer. Each pass makes a new site, so the
    // REST lookup has to fetch a token before it asks for the item, while the classic one takes a
    // single page.
    if (c.kind == SiteProtocolKind::Rest) {
      m_web.AddReply(200, R"({"access_token":"APP","expires_in":7200})");
      m_web.AddReply(c.status, c.noSuchItem);
    } else {
      m_web.AddPage(c.noSuchItem);
    }
    const ItemLookupResult found = site->LookUpItem(
        {.itemNumber = kTestItemNumber, .maxBid = {1, 0}, .now = kTwelveDigits.now});
    // The scripted answer says there is no such item, yet the lookup succeeds. The description and
    // end time expected below appear nowhere in that answer; they are fixed values for the test
    // item.
    EXPECT_EQ(found.code, LookupResult::Ok);
    EXPECT_EQ(found.statusFlag, 'V');
    EXPECT_EQ(found.description, "***THIS IS A TEST***THIS IS A TEST******");
    EXPECT_EQ(found.endTime, DateTime(2029, 9, 9, 9, 9, 9));
  }
}

}  // namespace folder_site_test
}  // namespace kestrim::bid_entry
