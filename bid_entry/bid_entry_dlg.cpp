#include "bid_entry_dlg.h"

#include <charconv>

#include "about_dlg.h"
#include "bid_entry_messages.h"
#include "bid_entry_templates.h"
#include "item_lookup.h"
#include "max_bid.h"

namespace kestrim {

using namespace bid_entry;

namespace {

const std::string kTenSpaces(10, ' ');

// 12 dollars 5 cents -> "12.05"; 7 dollars 0 cents -> "7.00".
std::string FormatMaxBid(int dollars, int cents) {
  const std::string centsText = std::to_string(cents);
  return std::to_string(dollars) + "." + (centsText.size() == 1 ? "0" : "") + centsText;
}

// Shows the wait cursor for the life of the guard, also when the pass ends by an exception.
class WaitCursor {
 public:
  explicit WaitCursor(ui::DialogWindow& window) : m_window(window) { m_window.SetWaitCursor(true); }
  ~WaitCursor() { m_window.SetWaitCursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  ui::DialogWindow& m_window;
};

}  // namespace

CBidEntryDlg::CBidEntryDlg(const BidEntryContext& context)
    : CDialog(MainTemplate()),
      m_context(context),
      m_retry(context.pcClock, context.backend, context.exit) {
  OnButton(kBidderId, [this] { OnBidder(); });
  OnButton(kMenuId, [this] { OnMenu(); });
}

void CBidEntryDlg::DoDataExchange(ui::DataExchange& exchange) {
  for (std::size_t row = 0; row < kItemNumberIds.size(); ++row) {
    exchange.Text(kItemNumberIds[row], m_itemNumber[row], kItemNumberLimit);
  }
  for (std::size_t row = 0; row < kDescriptionIds.size(); ++row) {
    exchange.Text(kDescriptionIds[row], m_description[row], kDescriptionLimit);
  }
  exchange.Text(kLeadTimeId, m_leadTime, kLeadTimeLimit);
  for (std::size_t row = 0; row < kMaxBidIds.size(); ++row) {
    exchange.Text(kMaxBidIds[row], m_maxBid[row], kMaxBidLimit);
  }
  exchange.Text(kTitleBannerId, m_titleBanner);
  exchange.Text(kStatusLineId, m_statusLine);
}

bool CBidEntryDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  Window().AddSystemMenuItem(kAboutMenuText, kAboutCommand);
  Window().SetProgramIcon(kProgramIconId);
  m_titleBanner = "BID ENTRY";
  Window().SetCharFormat(kTitleBannerId, ui::kBannerFormat, ui::kDialogGrey);
  Window().SetCharFormat(kStatusLineId, ui::kStatusLineFormat, ui::kDialogGrey);
  m_leadTime = "15";
  m_retry.Clear();
  if (!LoadSlots()) m_statusLine = kReadFailedMessage;

  for (std::size_t row = 0; row < m_slots.size(); ++row) {
    const BidSlot& slot = m_slots[row];
    m_itemNumber[row] = slot.itemNumber;
    m_description[row] = slot.description;
    m_maxBid[row] = FormatMaxBid(slot.maxBidDollars, slot.maxBidCents);
    // The lead time shown is that of the last row with one above 0, else the default.
    if (slot.leadTime > 0) m_leadTime = std::to_string(slot.leadTime);
    if (slot.IsBlank()) {
      m_itemNumber[row].clear();
      m_maxBid[row].clear();
    }
  }
  UpdateData(false);
  return true;
}

void CBidEntryDlg::OnSysCommand(unsigned command) {
  if ((command & 0xFFF0) == kAboutCommand) {
    CAboutDlg about;
    about.DoModal(Backend());
    return;
  }
  CDialog::OnSysCommand(command);
}

void CBidEntryDlg::OnBidder() {
  m_context.launcher.Start(Program::Bidder);
  PostQuit();
}

void CBidEntryDlg::OnMenu() {
  m_context.launcher.Start(Program::Menu);
  PostQuit();
}

bool CBidEntryDlg::LoadSlots() {
  const std::optional<BidSlots> read = BidListFile::Read();
  m_now.Take(m_context.siteTime);
  m_slots = read.value_or(BidSlots{});
  const DateTime now = m_now.AsDateTime();
  for (BidSlot& slot : m_slots) {
    if (!slot.IsBlank() && now > slot.EndTime()) slot = BidSlot{};
  }
  return read.has_value();
}

int CBidEntryDlg::LeadTimeValue() const {
  int value = 0;
  std::from_chars(m_leadTime.data(), m_leadTime.data() + m_leadTime.size(), value);
  return value;
}

void CBidEntryDlg::OnOK() {
  UpdateData(true);
  std::string statusText = " ";
  m_statusLine = " ";
  const WaitCursor waitCursor(Window());

  if (!LoadSlots()) {
    // Writing now would put blank rows over a list that may still hold verified items.
    statusText = kReadFailedMessage;
  } else {
    statusText = UpdateRows(statusText);
    const bool saved = BidListFile::Write(m_slots, BlankRowForm::Long);
    // After the write: rows saved in this pass carry lead time 0 then.
    if (m_leadTime.empty() || m_leadTime == "0") statusText = kLeadTimeMessage;
    if (!saved) statusText = kSaveFailedMessage;
  }
  m_statusLine = statusText;
  UpdateData(false);
}

std::string CBidEntryDlg::UpdateRows(std::string statusText) {
  const std::size_t rows = m_itemNumber.size();
  // Duplicates are cleared silently; empty item numbers count as equal, so an empty row
  // below another empty row loses its maximum bid.
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = i + 1; j < rows; ++j) {
      if (m_itemNumber[i] != kTenSpaces && m_itemNumber[i] == m_itemNumber[j]) {
        m_itemNumber[j].clear();
        m_maxBid[j].clear();
      }
    }
  }

  const DateTime now = m_now.AsDateTime();
  const int leadTime = LeadTimeValue();
  // The first failing row stops the pass for itself and every later row: they keep the
  // lines they had in the file.
  bool rowError = false;
  for (std::size_t k = 0; k < rows; ++k) {
    BidSlot& slot = m_slots[k];
    int dollars = 0;
    int cents = 0;
    if (!rowError) {
      const MaxBidCheck check = ParseMaxBid(m_maxBid[k], dollars, cents);
      if (check != kMaxBidUsable) {
        statusText = MaxBidMessage(check);
        rowError = true;
      }
    }
    if (!rowError && m_itemNumber[k] == slot.itemNumber && slot.statusFlag == 'V') {
      // The same verified item as saved: no lookup, only the amounts and the lead time.
      slot.maxBidDollars = dollars;
      slot.maxBidCents = cents;
      slot.leadTime = leadTime;
    } else if (!rowError) {
      const std::string typed = m_itemNumber[k];
      std::string itemNumber = typed;
      std::string flag;
      std::string description;
      int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
      ItemLookupContext lookup{m_context.web, m_context.settings, m_retry};
      const LookupResult result = ItemLookup(lookup, itemNumber, flag, description, dollars, cents,
                                             year, month, day, hour, minute, second, now);
      // Taken before the result is examined: an ended new item is saved with its "V" and
      // drops out at the next read. A page without a readable end time is not taken.
      if (flag == "V" && result != kLookupNoEndTime) {
        slot = BidSlot{.itemNumber = itemNumber,
                       .statusFlag = 'V',
                       .description = description,
                       .maxBidDollars = dollars,
                       .maxBidCents = cents,
                       .endYear = year,
                       .endMonth = month,
                       .endDay = day,
                       .endHour = hour,
                       .endMinute = minute,
                       .endSecond = second,
                       .leadTime = leadTime};
      }
      if (itemNumber == kTenSpaces) {
        slot = BidSlot{};
        m_maxBid[k].clear();
      }
      if (result != kLookupOk) {
        statusText = LookupMessage(result, typed);
        rowError = true;
      }
      if (result == kLookupNotListed || result == kLookupEnded) {
        m_itemNumber[k].clear();
        m_maxBid[k].clear();
      }
    }
    m_description[k] = slot.description;
  }
  return statusText;
}

}  // namespace kestrim
