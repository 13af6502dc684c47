#include "bidder_dlg.h"

#include "app/bidder_restart_offer.h"
#include "app/fatal_network_failure.h"
#include "bidder_templates.h"
#include "common/bid_list_file.h"

namespace kestrim::bidder {

CAboutDlg::CAboutDlg() : ui::CDialog(BidderAboutTemplate()) {}

CBidderDlg::CBidderDlg(BidderContext& context)
    : ui::CDialog(BidderTemplate(context.services.folder.ListFormat().itemWidth)),
      m_context(context),
      m_scheduler(context) {
  // Passes that block the window's thread show their state first.
  m_scheduler.SetShowNow([this](const BidderDisplay& display) { Show(display); });
  OnButton(kIdMenu, [this] { OnMenu(); });
  OnButton(kIdBidEntry, [this] { OnBidEntry(); });
}

bool CBidderDlg::BidsThroughRest() const {
  return m_context.site->Kind() == SiteProtocolKind::Rest;
}

void CBidderDlg::DoDataExchange(ui::DataExchange& dx) {
  // A REST folder's list holds today's 12-digit item numbers.
  const int itemWidth = static_cast<int>(m_context.services.folder.ListFormat().itemWidth);
  dx.Int(kIdHours, m_shown.hours);
  dx.Int(kIdMinutes, m_shown.minutes);
  dx.Int(kIdSeconds, m_shown.seconds);
  dx.Int(kIdDays, m_shown.days);
  for (int row = 0; row < kBidRows; ++row) {
    dx.Text(kIdDescription[row], m_shown.description[row], 40);
    dx.Text(kIdItemNumber[row], m_shown.itemNumber[row], itemWidth);
    dx.Text(kIdMaxBid[row], m_shown.maxBid[row], 11);
  }
  dx.Text(kIdCurrentItem, m_shown.currentItem, itemWidth);
  dx.Text(kIdTitleBanner, m_titleBanner);
  dx.Text(kIdStatusLine, m_shown.statusLine);
  dx.Text(kIdGroup, m_shown.group);
}

bool CBidderDlg::OnInitDialog() {
  Window().AddSystemMenuItem(kAboutMenuText, kAboutCommand);
  Window().SetProgramIcon(kBidderIconId);
  m_titleBanner = "BIDDER";
  // Bids through the REST API are told from the start; the classic window stays as it was.
  if (BidsThroughRest()) m_scheduler.SetStatusLine(ProtocolDescription(SiteProtocolKind::Rest));
  m_shown = m_scheduler.Display();
  Window().SetCharFormat(kIdTitleBanner, ui::kBannerFormat, ui::kDialogGrey);
  Window().SetCharFormat(kIdStatusLine, ui::kStatusLineFormat, ui::kDialogGrey);
  Backend().SetScreenSaverActive(false);
  UpdateData(false);
  ArmScheduler();
  return true;
}

void CBidderDlg::OnSysCommand(unsigned command) {
  if ((command & 0xFFF0u) == kAboutCommand) {
    CAboutDlg about;
    about.DoModal(Backend());
  }
}

void CBidderDlg::OnTimer(int id) {
  if (id != kSchedulerTimer) return;
  EndOnFatalNetworkFailure(Backend(), m_context.services.exit,
                           [this] { Show(m_scheduler.Pass()); });
  if (IsOpen()) ArmScheduler();
}

void CBidderDlg::Show(const BidderDisplay& display) {
  m_shown = display;
  UpdateData(false);
  Window().ShowWithoutActivating();
  if (display.bringToFront) Window().FocusWindow();
}

void CBidderDlg::ArmScheduler() {
  const std::optional<BootInstant> due = m_scheduler.NextPassAt();
  if (!due) return;
  // Rounded up: a window timer has whole milliseconds, and a pass that comes early only
  // finds the same second and sets the timer again.
  SetTimer(kSchedulerTimer,
           std::chrono::ceil<std::chrono::milliseconds>(*due - m_context.services.pc.BootNow()));
}

void CBidderDlg::OnMenu() {
  m_context.services.launcher.Start(Program::Menu);
  PostQuit();
}

void CBidderDlg::OnBidEntry() {
  m_context.services.launcher.Start(Program::BidEntry);
  PostQuit();
}

bool CBidderApp::InitInstance() {
  Backend().SetScreenSaverActive(true);
  SetDialogBkColor();
  CBidderDlg dialog(m_context);
  const int result = dialog.DoModal(Backend());
  if (result == ui::kIdCancel) {
    // Exit check: the screen saver stays off, and a bidder is offered while verified rows wait.
    Backend().SetScreenSaverActive(false);
    OfferBidderRestart(m_context.services);
  }
  return false;
}

}  // namespace kestrim::bidder
