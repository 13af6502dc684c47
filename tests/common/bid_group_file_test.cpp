// The bid groups' file: its lines as read and written, a damaged line kept through every
// rewrite and ruling out the items it names, a group forgotten once none of its items is
// listed, one file per list format, and a file that cannot be read never taken as no groups.

#include "common/bid_group_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace kestrim {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace bid_group_file_test {

using testing::ScratchDir;

const std::vector<std::string> kListed = {"1000000001", "1000000002", "1000000003"};

TEST(BidGroupFile, lines_as_read_and_written) {
  struct Case {
    const char* name;
    std::string line;
    bool damaged;
    std::vector<std::string> items;  // as read, whole or not
  };
  const Case cases[] = {
      {"whole",
       "group=cameras\twins=2\tif-unknown=skip\titems=1000000001,110000000002",
       false,
       {"1000000001", "110000000002"}},
      {"wins out of range",
       "group=g\twins=6\tif-unknown=bid\titems=1000000001",
       true,
       {"1000000001"}},
      {"unknown setting",
       "group=g\twins=1\tif-unknown=maybe\titems=1000000001",
       true,
       {"1000000001"}},
      {"fields out of order",
       "wins=1\tgroup=g\tif-unknown=bid\titems=1000000001",
       true,
       {"1000000001"}},
      {"a bad item", "group=g\twins=1\tif-unknown=bid\titems=1000000001,10x", true, {}},
      {"a bad name", "group=a b\twins=1\tif-unknown=bid\titems=1000000001", true, {"1000000001"}},
      {"an extra field",
       "group=g\twins=1\tif-unknown=bid\titems=1000000001\tx=1",
       true,
       {"1000000001"}},
      {"not ours at all", "\x01garbage", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BidGroups groups = BidGroupFile::Parse(c.line + "\r\n\n");
    ASSERT_EQ(groups.groups.size(), 1U);
    EXPECT_EQ(groups.groups[0].damaged, c.damaged);
    EXPECT_EQ(groups.groups[0].items, c.items);
    EXPECT_EQ(groups.Doubtful(), c.damaged && c.items.empty());
    // Written back as it was read, whole or not.
    EXPECT_EQ(BidGroupFile::Format(groups), c.line + "\n");
  }
  const BidGroups whole = BidGroupFile::Parse(cases[0].line);
  EXPECT_EQ(whole.groups[0].wins, 2);
  EXPECT_EQ(whole.groups[0].ifUnknown, UnknownResult::Skip);
  EXPECT_EQ(whole.GroupOf("1000000001  "), &whole.groups[0]);  // padding blanks are no part
  EXPECT_EQ(whole.GroupOf("1000000009"), nullptr);
}

TEST(BidGroupFile, modify_keeps_damaged_lines_and_forgets_groups_no_longer_listed) {
  ScratchDir scratch;
  const std::filesystem::path file = BidGroupFile::PathIn(scratch.Folder());
  EXPECT_EQ(file.filename(), "groups.txt");
  EXPECT_EQ(BidGroupFile::Read(scratch.Folder()), BidGroups{});  // no file: no groups
  EXPECT_FALSE(std::filesystem::exists(file));                   // and none made by reading
  const std::string damaged = "group=old\twins=9\tif-unknown=bid\titems=1000000009";
  ScratchDir::WriteFile(file, damaged + "\ngroup=gone\twins=1\tif-unknown=bid\titems=1000000008\n");
  ASSERT_TRUE(BidGroupFile::Modify(scratch.Folder(), kListed, [](BidGroups& groups) {
    groups.groups.push_back(BidGroup{.name = "cameras", .items = {"1000000001", "1000000002"}});
  }));
  EXPECT_EQ(ScratchDir::ReadFile(file),
            damaged + "\ngroup=cameras\twins=1\tif-unknown=bid\titems=1000000001,1000000002\n");
  // A group keeps an item whose row is gone while another of its rows is listed.
  ASSERT_TRUE(BidGroupFile::Modify(scratch.Folder(), {"1000000002"}, [](BidGroups&) {}));
  EXPECT_NE(ScratchDir::ReadFile(file).find("items=1000000001,1000000002"), std::string::npos);
  ASSERT_TRUE(BidGroupFile::Modify(scratch.Folder(), {}, [](BidGroups&) {}));
  EXPECT_EQ(ScratchDir::ReadFile(file), damaged + "\n");
}

TEST(BidGroupFile, a_file_that_cannot_be_read_is_not_taken_as_no_groups) {
  ScratchDir scratch;
  const std::filesystem::path file = BidGroupFile::PathIn(scratch.Folder());
  std::filesystem::create_directory(file);
  EXPECT_FALSE(BidGroupFile::Read(scratch.Folder()).has_value());
  EXPECT_FALSE(BidGroupFile::Modify(scratch.Folder(), kListed, [](BidGroups&) {}));
  std::filesystem::remove(file);
  // Larger than any file of ours: not read, and not replaced.
  const std::string huge(std::size_t{70} * 1024, 'x');
  ScratchDir::WriteFile(file, huge);
  EXPECT_FALSE(BidGroupFile::Read(scratch.Folder()).has_value());
  EXPECT_FALSE(BidGroupFile::Modify(scratch.Folder(), kListed, [](BidGroups&) {}));
  EXPECT_EQ(ScratchDir::ReadFile(file), huge);
}

TEST(BidGroupFile, each_list_format_has_its_own_file) {
  ScratchDir scratch;
  scratch.SetProtocol(SiteProtocolKind::Rest);
  EXPECT_EQ(BidGroupFile::PathIn(scratch.Folder()).filename(), "groups-rest.txt");
  ASSERT_TRUE(BidGroupFile::Modify(scratch.Folder(), {"110000000001"}, [](BidGroups& groups) {
    groups.groups.push_back(BidGroup{.name = "g", .items = {"110000000001"}});
  }));
  EXPECT_FALSE(std::filesystem::exists(scratch.File("groups.txt")));
  EXPECT_FALSE(std::filesystem::exists(scratch.File("bid-rest.txt")));
}

}  // namespace bid_group_file_test
}  // namespace kestrim
