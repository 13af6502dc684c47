// Desktop notifications through the freedesktop service, received by python-dbusmock's
// notification daemon on a bus of the test's own: each outcome with the status line's exact
// text; a desktop without the service or without a bus breaks nothing.

#include "platform/notify/desktop_notifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "bidder/desktop_reports.h"
#include "common/data_folder.h"
#include "platform/pc_clock.h"
#include "private_bus.h"
#include "site/classic/outcome_messages.h"
#include "site/classic/place_bid.h"

namespace kestrim {
namespace {

TEST(DesktopNotifications, each_outcome_arrives_with_the_exact_status_text) {
  testing::PrivateBus bus;
  if (const std::string why = bus.StartBus(); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = bus.StartMockNotifications(); !why.empty()) GTEST_SKIP() << why;
  FreedesktopNotifier notifier("KESTRIM BIDDER", bus.Address());
  SystemPcClock clock;
  // No attempt is started, so nothing is written to the history file.
  const DataFolder folder("/nonexistent");
  bidder::DesktopReports reports(clock, notifier, folder);

  const std::string item = "1000000001";
  std::vector<std::string> sent;
  for (const int result : {kBidHighBidder, kBidOutbid, kBidPlacedAtForm, kBidAuctionEnded,
                           kBidSignInRefused, kBidNoVerdict, kBidParseError}) {
    // Trailing blanks and all, as the status line shows it.
    sent.push_back(*bidder::OutcomeMessage(result, item));
    std::string status = sent.back();
    reports.AttemptEnded(status, "");
  }
  const auto received = bus.WaitForNotifications(sent.size());
  ASSERT_TRUE(received.has_value());
  ASSERT_EQ(received->size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ((*received)[i].summary, sent[i]);
    EXPECT_EQ((*received)[i].body, "");
    EXPECT_EQ((*received)[i].appName, "KESTRIM BIDDER");
    EXPECT_EQ((*received)[i].urgency, 1);
  }
}

TEST(DesktopNotifications, text_is_passed_as_it_is_never_as_markup) {
  testing::PrivateBus bus;
  if (const std::string why = bus.StartBus(); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = bus.StartMockNotifications(); !why.empty()) GTEST_SKIP() << why;
  FreedesktopNotifier notifier("KESTRIM BIDDER", bus.Address());
  const std::string text = "ITEM <b>1</b> & \"2\"   ";
  EXPECT_TRUE(notifier.Notify(text, NotificationUrgency::Critical));
  const auto received = bus.WaitForNotifications(1);
  ASSERT_TRUE(received && received->size() == 1U);
  EXPECT_EQ(received->front().summary, text);
  EXPECT_EQ(received->front().urgency, 2);
}

TEST(DesktopNotifications, without_a_service_or_a_bus_nothing_breaks_and_nothing_hangs) {
  testing::PrivateBus bus;
  if (const std::string why = bus.StartBus(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    std::string address;
  };
  const Case cases[] = {
      {.what = "a bus without the service", .address = bus.Address()},
      {.what = "a socket that is not there", .address = "unix:path=/nonexistent/kestrim-bus"},
      {.what = "not an address", .address = "not a bus address"},
  };
  for (const Case& c : cases) {
    FreedesktopNotifier notifier("KESTRIM BIDDER", c.address);
    EXPECT_FALSE(notifier.Notify("SUCCESSFUL BID ON ITEM 1", NotificationUrgency::Normal))
        << c.what;
  }
}

}  // namespace
}  // namespace kestrim
