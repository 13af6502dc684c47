#pragma once
// The bid groups' box of the bid-entry window (GROUPS..., template 103): puts the typed items
// in the named group (GROUP, Enter) or takes them out of their groups (UNGROUP), with the engine
// kestrim-bids uses (bid_group_edit.h); the status line says what was done, refused or is to be
// feared (rows too close together). CLOSE or Escape closes it. Runs on the user-interface thread.

#include <string>
#include <vector>

#include "common/data_folder.h"
#include "platform/dialog/cdialog.h"

namespace kestrim {

// Every text the box's status line can show, for a group named `group` and items like `item`.
std::vector<std::string> GroupsBoxMessages(const std::string& group, const std::string& item,
                                           SiteProtocolKind protocol);

class CGroupsDlg : public ui::CDialog {
 public:
  // `items`: the item numbers the box opens with, separated by blanks (the window's rows).
  CGroupsDlg(const DataFolder& folder, std::string items);

 protected:
  void DoDataExchange(ui::DataExchange& exchange) override;
  void OnOK() override;

 private:
  void OnUngroup();

  const DataFolder& m_folder;
  std::string m_name;
  std::string m_items;
  std::string m_wins = "1";
  std::string m_ifUnknown = "bid";
  std::string m_status;
};

}  // namespace kestrim
