// A windowed program with a malformed setting says so in a message box and ends.

#include <gtest/gtest.h>

#include "app/startup.h"
#include "platform/dialog/headless_backend.h"
#include "throwing_exit.h"

namespace kestrim {
namespace {

TEST(ProgramSettings, malformed_override_is_shown_in_a_stop_box_and_ends_with_status_2) {
  ui::HeadlessBackend windows("KESTRIM BIDDER");
  ThrowingExit exit;
  // Every other name gets null, as if unset, so the one bad value is this host with a path behind
  // it.
  const auto lookup = [](const char* name) -> const char* {
    return std::string(name) == "KESTRIM_EBAY_BID_HOST" ? "offer.example.com/ws" : nullptr;
  };
  try {
    LoadProgramSettings(windows, exit, lookup);
    // This leaves the test at once, so the box checks below run only after the program has ended.
    FAIL() << "the program went on with a malformed setting";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, kBadSettingExitStatus);
  }
  ASSERT_EQ(windows.MessageBoxes().size(), 1u);
  // The text has to name the variable, or the user could not tell which setting to mend.
  EXPECT_NE(windows.MessageBoxes()[0].text.find("KESTRIM_EBAY_BID_HOST"), std::string::npos);
  EXPECT_EQ(windows.MessageBoxes()[0].type, ui::kMbOk | ui::kMbIconStop);
}

TEST(ProgramSettings, well_formed_overrides_come_through_without_a_box) {
  ui::HeadlessBackend windows("KESTRIM BIDDER");
  ThrowingExit exit;
  const auto lookup = [](const char* name) -> const char* {
    return std::string(name) == "KESTRIM_EBAY_BID_HOST" ? "offer.sandbox.test:8080" : nullptr;
  };
  // A host with a port is well formed and comes back unchanged.
  EXPECT_EQ(LoadProgramSettings(windows, exit, lookup).ebayBidHost, "offer.sandbox.test:8080");
  EXPECT_TRUE(windows.MessageBoxes().empty());
}

}  // namespace
}  // namespace kestrim
