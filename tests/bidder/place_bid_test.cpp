// PlaceBid against a scripted site: the verdict of every marker and its precedence, the four
// requests as sent, and the page copy files.

#include "site/classic/place_bid.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "place_bid_fixture.h"
#include "site/classic/classic_site.h"
#include "site/classic/outcome_messages.h"
#include "site/test_item_site.h"

namespace kestrim::testing {
namespace {
namespace fs = std::filesystem;

// A line of more than 1023 characters whose first piece ends `cut` characters into `marker`,
// so that the marker is split between two pieces.
std::string MarkerSplitAcrossPieces(const std::string& marker, std::size_t cut) {
  // With marker "not valid" and cut 4 the line is kMaxPieceLength - 4 filler characters and then
  // the marker, so the first piece ends in "not " and the next starts with "valid". The cut must
  // be above 0 and below the marker's length, or the whole marker lands in one piece and the case
  // tests nothing.
  return std::string(kMaxPieceLength - cut, 'x') + marker + "\n";
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Through the test item's wrapper, as every program places bids.
TEST_F(PlaceBidTest, test_item_is_high_bidder_without_traffic_or_files) {
  site::ClassicSite classic(m_web, m_settings, m_scratch.Folder(), m_clock, m_retry);
  site::TestItemSite wrapped(classic);
  EXPECT_EQ(wrapped.PlaceBid("9999999999", Money{1, 0}, BootInstant::max(), nullptr).statusText,
            bidder::OutcomeMessage(kBidHighBidder, "9999999999"));
  EXPECT_TRUE(m_web.Requests().empty());
  EXPECT_TRUE(FilesIn(m_scratch.Path()).empty());
}

TEST_F(PlaceBidTest, verdict_follows_the_markers_and_their_precedence) {
  struct Case {
    const char* name;
    std::string signIn = kGoodSignIn;
    std::string bidForm = kGoodBidForm;
    std::string confirmation = kHighBidder;
    int result;
    std::size_t requests;
  };
  const Case cases[] = {
      // Sign-in answer.
      {.name = "signed in, high bidder", .result = 99, .requests = 4},
      {.name = "sign-in refused",
       .signIn = "<p>Your User ID or password is not valid.</p>\n",
       .result = 8,
       .requests = 2},
      {.name = "both sign-in markers on one piece count as signed in",
       .signIn = "Welcome to eBay. This address is not valid.\n",
       .result = 99,
       .requests = 4},
      {.name = "welcome ends the reading before a later refusal",
       .signIn = "Welcome to eBay\nnot valid\n",
       .result = 99,
       .requests = 4},
      {.name = "sign-in answer without markers counts as signed in",
       .signIn = "<html>Down for maintenance</html>\n",
       .result = 99,
       .requests = 4},
      {.name = "sign-in markers in another letter case are none",
       .signIn = "welcome to ebay\nNot Valid\n",
       .result = 99,
       .requests = 4},
      {.name = "sign-in refusal split across pieces is not found",
       .signIn = MarkerSplitAcrossPieces("not valid", 4),
       .result = 99,
       .requests = 4},
      // Bid form.
      {.name = "bid confirmation on the form beats an error marker on its piece",
       .bidForm = "<h1>Bid Confirmation</h1> Auction ended\n",
       .result = 98,
       .requests = 3},
      {.name = "min bid and auction ended: the later marker wins",
       .bidForm = "MakeBidErrorMinBid Auction ended\n",
       .result = 7,
       .requests = 3},
      {.name = "password and user ID errors give the user ID error",
       .bidForm = "MakeBidErrorPassword MakeBidErrorUserID\n",
       .result = 4,
       .requests = 3},
      {.name = "the marker order decides, not the order on the page",
       .bidForm = "MakeBidErrorUserID MakeBidErrorPassword\n",
       .result = 4,
       .requests = 3},
      {.name = "below minimum",
       .bidForm = "<!-- MakeBidErrorMinBid -->\n",
       .result = 1,
       .requests = 3},
      {.name = "password error by its marker",
       .bidForm = "MakeBidErrorPassword\n",
       .result = 3,
       .requests = 3},
      {.name = "password error by its sentence",
       .bidForm = "<p>Your password is not valid</p>\n",
       .result = 3,
       .requests = 3},
      {.name = "parse error on the form",
       .bidForm = "PageParseError\n",
       .result = 5,
       .requests = 3},
      {.name = "authentication error on the form",
       .bidForm = "<b>Authentication Error</b>\n",
       .result = 6,
       .requests = 3},
      {.name = "an error marker stops the form before a later bid confirmation",
       .bidForm = "Auction ended\nBid Confirmation\n",
       .result = 7,
       .requests = 3},
      {.name = "form markers in another letter case are none",
       .bidForm = std::string(kGoodBidForm) + "auction ended\nbid confirmation\nPAGEPARSEERROR\n",
       .result = 99,
       .requests = 4},
      {.name = "form marker split across two pieces of a long line is not found",
       .bidForm = std::string(kGoodBidForm) + MarkerSplitAcrossPieces("Auction ended", 6),
       .result = 99,
       .requests = 4},
      {.name = "bid confirmation after a form field is the page's text, not a placed bid",
       .bidForm = std::string(kGoodBidForm) + "<p>Item 1: Bid Confirmation stamp, 1952</p>\n",
       .result = 99,
       .requests = 4},
      {.name = "error markers still count after a form field",
       .bidForm = std::string(kGoodBidForm) + "Bid Confirmation Auction ended\n",
       .result = 7,
       .requests = 3},
      {.name = "bid confirmation split across two pieces is not found",
       .bidForm = MarkerSplitAcrossPieces("Bid Confirmation", 3) + kGoodBidForm,
       .result = 99,
       .requests = 4},
      // Confirmation.
      {.name = "high bidder beats auction ended on its piece",
       .confirmation = "AcceptBid_HighBidder Auction ended\n",
       .result = 99,
       .requests = 4},
      {.name = "outbid",
       .confirmation = "<script>document.OutbidForm.maxbid.focus()</script>\n",
       .result = 9,
       .requests = 4},
      {.name = "outbid and auction ended: the later marker wins",
       .confirmation = "document.OutbidForm.maxbid Auction ended\n",
       .result = 7,
       .requests = 4},
      {.name = "parse error and user ID error: the later marker wins",
       .confirmation = "PageParseError MakeBidErrorUserID\n",
       .result = 5,
       .requests = 4},
      {.name = "password sentence on the confirmation",
       .confirmation = "Your password is not valid\n",
       .result = 3,
       .requests = 4},
      {.name = "authentication error on the confirmation",
       .confirmation = "Authentication Error\n",
       .result = 6,
       .requests = 4},
      {.name = "the first piece with a marker ends the confirmation",
       .confirmation = "Auction ended\nAcceptBid_HighBidder\n",
       .result = 7,
       .requests = 4},
      {.name = "below minimum is no confirmation marker",
       .confirmation = "MakeBidErrorMinBid\n",
       .result = 0,
       .requests = 4},
      {.name = "confirmation without markers gives no verdict",
       .confirmation = "<html>Thank you</html>\n",
       .result = 0,
       .requests = 4},
      {.name = "empty confirmation gives no verdict",
       .confirmation = "",
       .result = 0,
       .requests = 4},
      {.name = "high bidder split across two pieces is not found",
       .confirmation = MarkerSplitAcrossPieces("AcceptBid_HighBidder", 9),
       .result = 0,
       .requests = 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacementWebClient web(m_clock);
    web.Serve(kSignInPagePrefix, kGoodSignInPage);
    web.Serve(kSignInPrefix, c.signIn);
    web.Serve(kBidFormPrefix, c.bidForm);
    web.Serve(kConfirmationPrefix, c.confirmation);
    PlaceBidContext context{web, m_settings, m_scratch.Folder(), m_retry};
    EXPECT_EQ(PlaceBid(context, "bidder1", "secret", "123456789", "12.50"), c.result);
    EXPECT_EQ(web.Requests().size(), c.requests);
  }
}

TEST_F(PlaceBidTest, four_requests_carry_their_values_percent_encoded) {
  EXPECT_EQ(Place("123456789", "1200.05", "jo e+1", "p&w=#d x"), kBidHighBidder);
  // A space becomes %20, not "+", and a real "+" becomes %2B. The typed password appears in the
  // second request alone; the "pass" of the fourth is pv-1, a different value.
  const std::vector<std::string> expected = {
      "http://signin.example.test/ws2/eBayISAPI.dll?SignIn&ssPageName=h:h:sin:US"
      "&ru=http%3A//www.example.test",
      "https://signin.example.test/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome&siteid=0"
      "&co_partnerId=2&UsingSSL=1&ru=http%3A%2F%2Fwww.example.test&pp=&pa1=&pa2=&pa3=&i1=-1"
      "&pageType=-1&rtmData=A01%3DAAAAACVBAAAAAAAAAAB%3BM01%3DA%3BPS%3DT.0"
      "&userid=jo%20e%2B1&pass=p%26w%3D%23d%20x",
      "http://offer.example.test/ws/eBayISAPI.dll?MfcISAPICommand=MakeBid&item=123456789&fb=1"
      "&co_partnerid=&maxbid=1200.05",
      "http://offer.example.test/ws/eBayISAPI.dll?uiid=tok-1&MfcISAPICommand=MakeBid"
      "&item=123456789&maxbid=1200.05&quant=1&key=key-1&javascriptenabled=1&pass=pv-1"
      "&user=jo%20e%2B1&mode=1",
  };
  // Comparing the whole list checks the order and the number of requests along with their text.
  EXPECT_EQ(m_web.Urls(), expected);
}

TEST_F(PlaceBidTest, item_number_and_max_bid_are_encoded_in_both_bid_requests) {
  // Sent raw, the "&" would start a parameter x=1 and the "#" would cut off the rest of the
  // address as a fragment.
  EXPECT_EQ(Place("12&x=1", "5.00#"), kBidHighBidder);
  // Fatal, because the lines below index the third and fourth request.
  ASSERT_EQ(m_web.Urls().size(), 4u);
  // The neighbouring parameters are part of the searched text, so an encoded value with anything
  // extra before or after it does not match.
  EXPECT_NE(m_web.Urls()[2].find("&item=12%26x%3D1&fb=1&co_partnerid=&maxbid=5.00%23"),
            std::string::npos);
  EXPECT_NE(m_web.Urls()[3].find("&item=12%26x%3D1&maxbid=5.00%23&quant=1"), std::string::npos);
}

TEST_F(PlaceBidTest, copy_files_hold_each_answer_as_read) {
  m_web.Serve(kSignInPagePrefix, std::string(kGoodSignInPage) + "never read\n");
  m_web.Serve(kConfirmationPrefix, "line one\r\nAcceptBid_HighBidder\r\nafter the verdict\r\n");
  ASSERT_EQ(Place("123456789"), kBidHighBidder);

  EXPECT_EQ(FilesIn(m_scratch.Path()),
            (std::vector<std::string>{"123456789A", "123456789B", "123456789C", "123456789D"}));
  // The sign-in page is read up to the piece with "key="; every other answer up to its verdict.
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File("123456789A")),
            "<html><head><title>Sign In</title></head>\n"
            "<form action=\"https://signin.example.test/ws/eBayISAPI.dll?SignIn&key=a1b2\">\n");
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File("123456789B")),
            "<html>\n<h1>Welcome to eBay</h1>\n");
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File("123456789C")), kGoodBidForm);
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File("123456789D")), "line one\nAcceptBid_HighBidder\n");

  struct stat info {};
  ASSERT_EQ(::stat(m_scratch.File("123456789B").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PlaceBidTest, copy_files_exist_only_for_the_requests_sent) {
  struct Case {
    const char* name;
    std::string signIn = kGoodSignIn;
    std::string bidForm = kGoodBidForm;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {.name = "sign-in refused", .signIn = "not valid\n", .files = {"77A", "77B"}},
      {.name = "placed at the form",
       .bidForm = "Bid Confirmation\n",
       .files = {"77A", "77B", "77C"}},
      {.name = "auction ended at the form",
       .bidForm = "Auction ended\n",
       .files = {"77A", "77B", "77C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : FilesIn(m_scratch.Path())) fs::remove(m_scratch.File(name));
    m_web.Serve(kSignInPrefix, c.signIn);
    m_web.Serve(kBidFormPrefix, c.bidForm);
    Place("77");
    EXPECT_EQ(FilesIn(m_scratch.Path()), c.files);
  }
}

TEST_F(PlaceBidTest, later_placement_on_the_same_item_overwrites_the_copies) {
  m_web.Serve(kConfirmationPrefix, "first attempt document.OutbidForm.maxbid\n");
  ASSERT_EQ(Place(), kBidOutbid);
  m_web.Serve(kConfirmationPrefix, "AcceptBid_HighBidder\n");
  ASSERT_EQ(Place(), kBidHighBidder);
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File("123456789D")), "AcceptBid_HighBidder\n");
}

TEST_F(PlaceBidTest, copy_file_that_cannot_be_created_does_not_stop_the_bid) {
  fs::create_directory(
      m_scratch.File("123456789C"));  // a folder where the bid form's copy would go
  EXPECT_EQ(Place(), kBidHighBidder);
  EXPECT_EQ(m_web.Requests().size(), 4u);
  EXPECT_TRUE(fs::is_directory(m_scratch.File("123456789C")));
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File("123456789D")), kHighBidder);
}

TEST_F(PlaceBidTest, item_number_with_a_slash_writes_no_copy_outside_the_folder) {
  fs::create_directory(m_scratch.File("sub"));
  EXPECT_EQ(Place("sub/1"), kBidHighBidder);
  EXPECT_TRUE(fs::is_empty(m_scratch.File("sub")));
}

TEST_F(PlaceBidTest, password_is_written_to_no_file_and_no_output) {
  const std::string password = "Zq7-unique-pw";
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int result = Place("123456789", "12.50", "bidder1", password);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(result, kBidHighBidder);
  EXPECT_EQ(out.find(password), std::string::npos);
  EXPECT_EQ(err.find(password), std::string::npos);
  for (const std::string& name : FilesIn(m_scratch.Path())) {
    EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(name)).find(password), std::string::npos) << name;
  }
  // It did go out, in the sign-in request only.
  EXPECT_NE(m_web.Urls()[1].find("&pass=" + password), std::string::npos);
}

// A site that takes 10 s of simulated time for each request: the budget is read on the
// placement's clock, so a budget that passes during the placement sends nothing more, and the
// web client's own deadline is as far off as the budget.
class TenSecondsASite final : public WebClient {
 public:
  TenSecondsASite(WebClient& inner, ManualPcClock& clock) : m_inner(inner), m_clock(clock) {}
  std::unique_ptr<WebAnswer> OpenUrl(const std::string& url) override {
    return OpenUrlBefore(url, std::chrono::steady_clock::time_point::max());
  }
  std::unique_ptr<WebAnswer> OpenUrlBefore(const std::string& url,
                                           std::chrono::steady_clock::time_point end) override {
    if (!m_firstEnd) m_firstEnd = end;
    std::unique_ptr<WebAnswer> answer = m_inner.OpenUrlBefore(url, end);
    m_clock.Advance(std::chrono::seconds{10});
    return answer;
  }
  std::optional<std::chrono::steady_clock::time_point> FirstEnd() const { return m_firstEnd; }

 private:
  WebClient& m_inner;
  ManualPcClock& m_clock;
  std::optional<std::chrono::steady_clock::time_point> m_firstEnd;
};

TEST_F(PlaceBidTest, the_budget_follows_the_placements_clock) {
  using std::chrono::seconds;
  using std::chrono::steady_clock;
  struct BudgetCase {
    const char* name;
    seconds budget;  // from the start of the placement, on the simulated clock
    std::size_t requests;
    int result;
  };
  const BudgetCase cases[] = {
      {.name = "passed already", .budget = seconds{-1}, .requests = 0, .result = kBidNoVerdict},
      {.name = "passes during the sign-in page",
       .budget = seconds{5},
       .requests = 1,
       .result = kBidNoVerdict},
      {.name = "passes during the bid form",
       .budget = seconds{25},
       .requests = 3,
       .result = kBidNoVerdict},
      {.name = "room for all four", .budget = seconds{35}, .requests = 4, .result = kBidHighBidder},
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t sentBefore = m_web.Requests().size();
    TenSecondsASite slow(m_web, m_clock);
    PlaceBidContext context{slow,    m_settings, m_scratch.Folder(),
                            m_retry, nullptr,    m_clock.BootNow() + c.budget,
                            &m_clock};
    const steady_clock::time_point before = steady_clock::now();
    EXPECT_EQ(PlaceBid(context, "bidder1", "secret", "123456789", "12.50"), c.result);
    EXPECT_EQ(m_web.Requests().size() - sentBefore, c.requests);
    EXPECT_FALSE(m_retry.Used()) << "a budget that ran out is no network failure";
    if (c.requests > 0) {
      // Handed on at the first request, when the whole budget was still ahead.
      ASSERT_TRUE(slow.FirstEnd());
      EXPECT_GE(*slow.FirstEnd(), before + c.budget);
      EXPECT_LE(*slow.FirstEnd(), steady_clock::now() + c.budget);
    }
  }
}

}  // namespace
}  // namespace kestrim::testing
