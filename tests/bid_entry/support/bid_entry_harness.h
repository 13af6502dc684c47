#pragma once
// The bid-entry program with every outside service replaced: headless windows, recorded
// program starts, the fake item site, a settable site clock, simulated PC time and an exit
// that throws ProgramEnded. The data folder is the test's scratch folder (InScratchDir).

#include <chrono>
#include <optional>
#include <string>

#include "bid_entry/bid_entry_app.h"
#include "bid_entry/bid_entry_context.h"
#include "common/data_folder.h"
#include "common/settings.h"
#include "common/site_clock.h"
#include "fake_item_site.h"
#include "fake_site_clock.h"
#include "item_pages.h"
#include "platform/dialog/headless_backend.h"
#include "platform/pc_clock.h"
#include "platform/process_launcher.h"
#include "platform/program_exit.h"
#include "recording_launcher.h"
#include "throwing_exit.h"

namespace kestrim::testing {

inline Settings TestSettings() {
  return Settings::FromEnvironment([](const char* name) -> const char* {
    return std::string(name) == "KESTRIM_EBAY_ITEM_HOST" ? kTestItemHost : nullptr;
  });
}

struct BidEntryHarness {
  explicit BidEntryHarness(const DataFolder& dataFolder) : folder(dataFolder) {
    siteTime.fixed = DateTime(2005, 7, 24, 12, 0, 0);
  }

  // Runs the whole program; `driver` works the main window and must close it.
  void Run(ui::HeadlessBackend::Driver driver) {
    backend.OnNextModal(std::move(driver));
    CBidEntryApp app(context);
    app.Run();
  }

  const DataFolder& folder;
  ui::HeadlessBackend backend{"KESTRIM BID ENTRY"};
  RecordingLauncher launcher;
  FakeItemSite site;
  ManualPcClock pcClock{std::chrono::sys_days{std::chrono::year{2005} / 7 / 24} +
                        std::chrono::hours{19}};
  FakeSiteClock siteTime{pcClock, std::chrono::hours{-7}};
  ThrowingExit exit;
  Settings settings = TestSettings();
  BidEntryContext context{.services = {.windows = backend,
                                       .launcher = launcher,
                                       .web = site,
                                       .exit = exit,
                                       .settings = settings,
                                       .folder = folder,
                                       .pc = pcClock},
                          .siteClock = siteTime};
};

}  // namespace kestrim::testing
