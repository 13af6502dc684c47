// The bid groups' box of the bid-entry window: GROUPS... comes after every control of the window
// and is no tab stop; the box opens with the window's items, GROUP writes groups.txt (and says
// what is refused or too close together), UNGROUP takes items out, and bid.txt is only read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bid_entry/bid_entry_templates.h"
#include "bid_entry_harness.h"
#include "bid_list_lines.h"
#include "common/bid_group_file.h"
#include "scratch_dir.h"

namespace kestrim {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace groups_box_test {

using namespace bid_entry;
using testing::BidEntryHarness;
using testing::Padded40;
using testing::ScratchDir;
using testing::WriteBidFile;
using ui::HeadlessWindow;

using GroupsBox = testing::InScratchDir;

// Two rows 90 s apart, a third 30 s after the second; the harness's site time is 2005-07-24
// 12:00:00.
const std::string kLens1 = "1000000201" + Padded40("Lens 1") + "V^20^0^2005^7^30^18^30^0^15^";
const std::string kLens2 = "1000000202" + Padded40("Lens 2") + "V^20^0^2005^7^30^18^31^30^15^";
const std::string kLens3 = "1000000203" + Padded40("Lens 3") + "V^20^0^2005^7^30^18^32^0^15^";

TEST_F(GroupsBox, the_button_moves_nothing_of_the_window) {
  for (const std::size_t digits : {std::size_t{10}, std::size_t{12}}) {
    const ui::DialogTemplate t = MainTemplate({.itemDigits = digits});
    ASSERT_FALSE(t.controls.empty());
    const ui::ControlTemplate& last = t.controls.back();
    EXPECT_EQ(last.id, kGroupsId);
    EXPECT_EQ(last.text, "GROUPS...");
    EXPECT_EQ(last.style & ui::kTabStop, 0U);
    // Below MENU, clear of every other control.
    for (const ui::ControlTemplate& other : t.controls) {
      if (other.id == kGroupsId) continue;
      const bool apart = other.x + other.width <= last.x || last.x + last.width <= other.x ||
                         other.y + other.height <= last.y || last.y + last.height <= other.y;
      EXPECT_TRUE(apart) << other.id;
    }
  }
  const ui::DialogTemplate box = GroupsTemplate();
  EXPECT_EQ(box.id, kGroupsTemplateId);
  std::vector<int> tabOrder;
  for (const auto& control : box.controls) {
    if ((control.style & ui::kTabStop) != 0) tabOrder.push_back(control.id);
  }
  EXPECT_EQ(tabOrder, (std::vector<int>{kGroupNameId, kGroupItemsId, kGroupWinsId,
                                        kGroupIfUnknownId, ui::kIdOk, kUngroupId, ui::kIdCancel}));
}

TEST_F(GroupsBox, group_and_ungroup_from_the_window) {
  WriteBidFile(m_scratch, {kLens1, kLens2, kLens3});
  const std::string listBefore = ScratchDir::ReadFile(m_scratch.File("bid.txt"));
  BidEntryHarness h(m_scratch.Folder());
  std::vector<std::string> told;
  h.Run([&](HeadlessWindow& w) {
    h.backend.OnNextModal([&](HeadlessWindow& box) {
      EXPECT_EQ(box.Text(kGroupItemsId), "1000000201 1000000202 1000000203");
      EXPECT_EQ(box.Text(kGroupWinsId), "1");
      EXPECT_EQ(box.Text(kGroupIfUnknownId), "bid");
      box.Type(kGroupNameId, "lenses");
      box.Click(ui::kIdOk);
      told.push_back(box.Text(kGroupStatusId));
      // A typed item that is not in the list is refused, and nothing changes.
      box.ClearText(kGroupItemsId);
      box.Type(kGroupItemsId, "1000000209");
      box.PressEnter();
      told.push_back(box.Text(kGroupStatusId));
      box.ClearText(kGroupItemsId);
      box.Type(kGroupItemsId, "1000000203");
      box.Click(kUngroupId);
      told.push_back(box.Text(kGroupStatusId));
      box.PressEscape();
    });
    w.Click(kGroupsId);
    EXPECT_FALSE(w.Ended());
    w.PressEscape();
  });
  EXPECT_EQ(told, (std::vector<std::string>{
                      "GROUP lenses CANNOT WORK: ITEM 1000000203 ENDS TOO SOON AFTER ITEM "
                      "1000000202",
                      "ITEM 1000000209 IS NOT IN THE BID LIST", "TAKEN OUT OF THEIR GROUPS"}));
  EXPECT_EQ(ScratchDir::ReadFile(BidGroupFile::PathIn(m_scratch.Folder())),
            "group=lenses\twins=1\tif-unknown=bid\titems=1000000201,1000000202\n");
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File("bid.txt")), listBefore);
}

}  // namespace groups_box_test
}  // namespace kestrim
