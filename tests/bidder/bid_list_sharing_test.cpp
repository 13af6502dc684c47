// The bidder sharing its folder: with the bid-entry program editing bid.txt meanwhile, with a
// damaged or open wor.txt, and with a second bidder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "bidder/bid_scheduler.h"
#include "bidder/bidder_templates.h"
#include "bidder/single_bidder.h"
#include "bidder_harness.h"
#include "common/credential_file.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;
using testing::BidderHarness;
using testing::ScratchDir;

BidSlots ReadRows(const DataFolder& folder) {
  const std::optional<BidSlots> rows = BidListFile::Read(folder);
  return rows ? *rows : BidSlots{};
}

// Answers every placement with "high bidder" and counts the confirmations, by item.
struct ConfirmingSiteByItem {
  explicit ConfirmingSiteByItem(BidderHarness& h) {
    h.fakeWeb.ServeBy([this](const std::string& url) -> std::optional<std::string> {
      if (url.find("?uiid=") != std::string::npos) {
        const std::size_t item = url.find("&item=");
        confirmed.push_back(item == std::string::npos ? url : url.substr(item + 6, 10));
        return std::string("<html>AcceptBid_HighBidder</html>\n");
      }
      return std::string("<html>Welcome to eBay key=1</html>\n");
    });
  }
  std::vector<std::string> confirmed;  // item numbers
};

// The bid-entry program saves while the bidder is in its last minutes on row 1 (so past any
// chance to reload): after the attempt, row 1 is gone only if it is still the item the bidder
// loaded, and every row the other program wrote is in the file.
TEST(BidListSharing, rows_written_during_the_countdown_are_all_accounted_for_after_the_attempt) {
  struct Case {
    const char* name;
    int otherRow;           // the row the other program changes
    const char* otherItem;  // its new item; nullptr: cleared
  };
  const Case cases[] = {
      {.name = "new row added", .otherRow = 2, .otherItem = "2222222222"},
      {.name = "attempted row replaced", .otherRow = 0, .otherItem = "5555555555"},
      {.name = "attempted row cleared", .otherRow = 0, .otherItem = nullptr},
  };
  for (const Case& c : cases) {
    BidderHarness h;
    ConfirmingSiteByItem site(h);
    BidSlots rows;
    rows[0] = h.Row("1111111111", 120);
    rows[3] = h.Row("4444444444", 7200);
    rows[4] = h.Row("7777777777", 3600);
    rows[4].statusFlag = ' ';  // unverified: the bidder leaves it to the bid-entry program
    h.WriteRows(rows);
    BidSlots expected = rows;
    expected[0] = BidSlot{};
    CBidderDlg dialog(h.context);
    h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
      ASSERT_TRUE(h.RunUntil(
          w, [&] { return dialog.Scheduler().Mode() == SchedulerMode::Countdown; }, minutes{5}));
      BidSlots edited = ReadRows(h.scratch.Folder());
      edited[c.otherRow] = c.otherItem ? h.Row(c.otherItem, 1800) : BidSlot{};
      h.WriteRows(edited);
      expected[c.otherRow] = edited[c.otherRow];
      ASSERT_TRUE(h.RunUntil(
          w, [&] { return !site.confirmed.empty(); }, minutes{5}));
      w.Click(kIdMenu);
    });
    dialog.DoModal(h.windows);
    ASSERT_EQ(site.confirmed, std::vector<std::string>{"1111111111"}) << c.name;
    EXPECT_EQ(ReadRows(h.scratch.Folder()), expected) << c.name;
  }
}

// The same row, still as loaded, next to a row the other program added after the load.
TEST(BidListSharing, attempt_after_another_program_added_a_row_removes_only_the_attempted_one) {
  BidderHarness h;
  BidSlots rows;
  rows[1] = h.Row("9999999999", 0, 1, 0, 15);  // the test item: bid on 45 s after the load
  h.WriteRows(rows);
  CBidderDlg dialog(h.context);
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return dialog.Scheduler().Mode() == SchedulerMode::Countdown; }, minutes{2}));
    BidSlots added = ReadRows(h.scratch.Folder());
    added[0] = h.Row("1234567890", 3600);
    h.WriteRows(added);
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return !w.Text(kIdStatusLine).empty(); }, minutes{2}));
    EXPECT_EQ(w.Text(kIdStatusLine), "SUCCESSFUL BID ON ITEM 9999999999");
    w.RunTimers();
    EXPECT_EQ(w.Text(kIdCurrentItem), "1234567890");  // chosen at the reload
    w.Click(kIdMenu);
  });
  dialog.DoModal(h.windows);
  const std::string file = ScratchDir::ReadFile(h.scratch.File("bid.txt"));
  EXPECT_EQ(file.substr(0, 10), "1234567890");
  EXPECT_EQ(ReadRows(h.scratch.Folder())[1], BidSlot{});
}

TEST(BidListSharing, watching_bidder_chooses_again_when_a_sooner_auction_is_added) {
  BidderHarness h;
  ConfirmingSiteByItem site(h);
  BidSlots rows;
  rows[0] = h.Row("1111111111", 3600);
  h.WriteRows(rows);
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    w.RunTimers();
    EXPECT_EQ(w.Text(kIdCurrentItem), "1111111111");
    rows[3] = h.Row("4444444444", 300);
    h.WriteRows(rows);
    // Noticed at the next pass, a site second later.
    EXPECT_TRUE(h.RunUntil(
        w, [&] { return w.Text(kIdCurrentItem) == "4444444444"; }, seconds{2}));
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return !site.confirmed.empty(); }, minutes{10}));
    w.Click(kIdMenu);
  });
  CBidderDlg dialog(h.context);
  dialog.DoModal(h.windows);
  EXPECT_EQ(site.confirmed, std::vector<std::string>{"4444444444"});
  EXPECT_EQ(ReadRows(h.scratch.Folder())[0].itemNumber, "1111111111");
}

// Sixty bytes that are not two records: what a damaged disk or a stray copy might leave.
std::string NoiseBytes() {
  std::string bytes(60, '\0');
  unsigned state = 4242;  // fixed seed
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 16);
  }
  return bytes;
}

// Told at the load, long before the bid time; at the bid time nothing is sent, and the row
// stays in the file.
TEST(BidListSharing, damaged_or_unreadable_password_file_is_told_at_load_and_never_signed_in_with) {
  struct Case {
    const char* name;
    bool unreadable;  // a folder named wor.txt, not a regular file; else 60 bytes of noise
    const char* message;
  };
  const Case cases[] = {
      {.name = "damaged", .unreadable = false, .message = kCredentialFileDamagedMessage},
      {.name = "a folder", .unreadable = true, .message = kCredentialFileNotRegularMessage},
  };
  for (const Case& c : cases) {
    BidderHarness h;
    ConfirmingSiteByItem site(h);
    if (c.unreadable) {
      std::filesystem::create_directory(h.scratch.File(CredentialFile::kFileName));
    } else {
      ScratchDir::WriteFile(h.scratch.File(CredentialFile::kFileName), NoiseBytes());
    }
    BidSlots rows;
    rows[0] = h.Row("1111111111", 600);
    h.WriteRows(rows);
    const DateTime end = h.siteClock.SiteNow() + DateTimeSpan(600);
    CBidderDlg dialog(h.context);
    h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
      w.RunTimers();
      EXPECT_EQ(w.Text(kIdStatusLine), c.message) << c.name;
      // With the only row ended unbid, the bidder has nothing left to wait for and stops.
      EXPECT_TRUE(h.RunUntil(
          w, [&] { return dialog.Scheduler().Stopped(); }, minutes{15}));
      EXPECT_GT(h.siteClock.SiteNow(), end) << c.name;
      EXPECT_EQ(w.Text(kIdStatusLine), c.message) << c.name;
      w.Click(kIdMenu);
    });
    dialog.DoModal(h.windows);
    EXPECT_TRUE(site.confirmed.empty()) << c.name;
    for (const std::string& url : h.fakeWeb.Urls()) {
      // Only the bare warm-up connections, no sign-in and no bid request.
      EXPECT_EQ(url.find("eBayISAPI"), std::string::npos) << c.name << ": " << url;
    }
    EXPECT_EQ(ReadRows(h.scratch.Folder())[0].itemNumber, "1111111111") << c.name;
  }
}

TEST(BidListSharing, password_file_mended_after_the_bid_time_still_lets_the_bid_go_out) {
  BidderHarness h;
  ConfirmingSiteByItem site(h);
  ScratchDir::WriteFile(h.scratch.File(CredentialFile::kFileName), NoiseBytes());
  BidSlots rows;
  rows[0] = h.Row("1111111111", 600);  // lead time 15: fires when 17 s remain
  h.WriteRows(rows);
  const DateTime end = h.siteClock.SiteNow() + DateTimeSpan(600);
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return h.siteClock.SiteNow() >= end - DateTimeSpan(10); }, minutes{15}));
    EXPECT_TRUE(site.confirmed.empty());
    EXPECT_EQ(w.Text(kIdStatusLine), kCredentialFileDamagedMessage);
    CredentialFile::Write(h.scratch.Folder(), "buyer", "secret", h.settings.credentialKey);
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return !site.confirmed.empty(); }, seconds{5}));
    w.Click(kIdMenu);
  });
  CBidderDlg dialog(h.context);
  dialog.DoModal(h.windows);
  EXPECT_EQ(site.confirmed, std::vector<std::string>{"1111111111"});
  EXPECT_TRUE(ReadRows(h.scratch.Folder())[0].IsBlank());
}

TEST(BidListSharing, password_file_open_to_others_is_made_private_and_told) {
  BidderHarness h;
  CredentialFile::Write(h.scratch.Folder(), "buyer", "secret", h.settings.credentialKey);
  std::filesystem::permissions(h.scratch.File(CredentialFile::kFileName),
                               std::filesystem::perms(0644));
  BidSlots rows;
  rows[0] = h.Row("1111111111", 3600);
  h.WriteRows(rows);
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    w.RunTimers();
    EXPECT_EQ(w.Text(kIdStatusLine), kCredentialFileMadePrivateMessage);
    EXPECT_EQ(w.Text(kIdCurrentItem), "1111111111");  // and the bidder goes on
    w.Click(kIdMenu);
  });
  CBidderDlg dialog(h.context);
  dialog.DoModal(h.windows);
  EXPECT_EQ(std::filesystem::status(h.scratch.File(CredentialFile::kFileName)).permissions(),
            std::filesystem::perms(0600));
}

TEST(BidListSharing, second_bidder_in_the_folder_is_refused_unless_the_first_ends_soon) {
  struct Case {
    const char* name;
    int releaseAfterSleeps;  // 0: never
    FolderLock::State state;
    bool told;
  };
  const Case cases[] = {
      {.name = "first keeps running",
       .releaseAfterSleeps = 0,
       .state = FolderLock::State::HeldByAnother,
       .told = true},
      {.name = "first ends within the wait",
       .releaseAfterSleeps = 20,
       .state = FolderLock::State::Held,
       .told = false},
  };
  for (const Case& c : cases) {
    BidderHarness h;
    BidSlots rows;
    rows[0] = h.Row("1111111111", 3600);
    h.WriteRows(rows);
    std::optional<FolderLock> first = ClaimBidderFolder(h.scratch.Folder(), h.windows, h.pc,
                                                        "the headless bidder (process 4242)");
    ASSERT_EQ(first->GetState(), FolderLock::State::Held);
    const std::string before = ScratchDir::ReadFile(h.scratch.File("bid.txt"));
    const auto start = h.pc.UtcNow();

    // Hands the lock over after a few waits, as a bidder that is ending would.
    int sleeps = 0;
    h.pc.SetSleepHook([&](milliseconds) {
      if (++sleeps == c.releaseAfterSleeps) first.reset();
      return true;
    });
    const FolderLock second = ClaimBidderFolder(h.scratch.Folder(), h.windows, h.pc);
    EXPECT_EQ(second.GetState(), c.state) << c.name;
    if (c.told) {
      ASSERT_EQ(h.windows.MessageBoxes().size(), 1u) << c.name;
      EXPECT_EQ(h.windows.MessageBoxes()[0].text,
                "KESTRIM BIDDER IS ALREADY RUNNING IN THIS FOLDER\n"
                "Running: the headless bidder (process 4242)");
      EXPECT_GE(h.pc.UtcNow() - start, kBidderLockWait) << c.name;
      EXPECT_LT(h.pc.UtcNow() - start, kBidderLockWait + seconds{1}) << c.name;
    } else {
      EXPECT_TRUE(h.windows.MessageBoxes().empty()) << c.name;
    }
    EXPECT_EQ(ScratchDir::ReadFile(h.scratch.File("bid.txt")), before) << c.name;
  }
}

// A FIFO (or a folder) in place of bidder.lock cannot be locked; the bidder is told, at once,
// instead of waiting in open() for a writer or running with no word.
TEST(BidListSharing, a_lock_file_that_is_not_a_regular_file_is_told_and_not_waited_for) {
  BidderHarness h;
  ASSERT_EQ(::mkfifo(h.scratch.File(kBidderLockFileName).c_str(), 0600), 0);
  ::alarm(60);  // an open() that blocks ends the test
  const FolderLock lock = ClaimBidderFolder(h.scratch.Folder(), h.windows, h.pc);
  ::alarm(0);
  EXPECT_EQ(lock.GetState(), FolderLock::State::Unavailable);
  ASSERT_EQ(h.windows.MessageBoxes().size(), 1u);
  EXPECT_EQ(h.windows.MessageBoxes()[0].text, "bidder.lock IS NOT A REGULAR FILE");
  EXPECT_TRUE(std::filesystem::is_fifo(h.scratch.File(kBidderLockFileName)));
}

}  // namespace
}  // namespace kestrim::bidder
