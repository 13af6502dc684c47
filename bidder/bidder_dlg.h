#pragma once
// The bidder's window: the five rows of the list, the item counted down to, the time
// remaining, a banner and a status line. All bidding happens in OnTimer (BidScheduler), one
// pass per timer call; the scheduler names the instant of its next pass and returns what the
// window shows (BidderDisplay), which the window copies into its controls.

#include "bid_scheduler.h"
#include "bidder_context.h"
#include "bidder_display.h"
#include "platform/dialog/cdialog.h"

namespace kestrim::bidder {

class CAboutDlg : public ui::CDialog {
 public:
  CAboutDlg();
};

inline constexpr int kSchedulerTimer = 1;

class CBidderDlg : public ui::CDialog {
 public:
  explicit CBidderDlg(BidderContext& context);

  bool OnInitDialog() override;
  void OnSysCommand(unsigned command) override;
  BidScheduler& Scheduler() { return m_scheduler; }
  // What the controls show of the scheduler's decisions.
  const BidderDisplay& Shown() const { return m_shown; }

 protected:
  void DoDataExchange(ui::DataExchange& exchange) override;
  void OnTimer(int id) override;

 private:
  void OnMenu();
  void OnBidEntry();
  // Sets the scheduler's timer to its next pass; none when it has stopped.
  void ArmScheduler();
  bool BidsThroughRest() const;
  // Copies `display` into the controls and shows the window without taking the focus, or
  // with it when the display asks to be brought to the front.
  void Show(const BidderDisplay& display);

  BidderContext& m_context;
  BidderDisplay m_shown;
  std::string m_titleBanner;
  BidScheduler m_scheduler;
};

class CBidderApp : public ui::CWinApp {
 public:
  explicit CBidderApp(BidderContext& context)
      : ui::CWinApp(context.services.windows), m_context(context) {}
  bool InitInstance() override;

 private:
  BidderContext& m_context;
};

}  // namespace kestrim::bidder
