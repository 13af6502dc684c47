#pragma once
// The bid-entry program: takes its data folder's protocol (the bid list format, the item
// lookup), runs its one window modally; when the user closes the window while the bid list
// still holds a verified row, offers to start the bidder.

#include "bid_entry_context.h"
#include "platform/dialog/cdialog.h"

namespace kestrim {

class CBidEntryApp : public ui::CWinApp {
 public:
  explicit CBidEntryApp(const BidEntryContext& context)
      : CWinApp(context.services.windows), m_context(context) {}
  // Always false: the program ends when its window has closed.
  bool InitInstance() override;

 private:
  const BidEntryContext& m_context;
};

}  // namespace kestrim
