/*
 * Turns each line of the groups file into a group and back, finds the group of an item, and warns
 * of auctions that end too close together. Reading goes from ReadAll through Parse to ParseGroup,
 * which marks a line it cannot take whole as damaged and keeps its text; Format later puts that
 * text back in place of generated fields. Modify runs the same path with an edit and a pruning
 * step before Format, holding one exclusive lock from the read to the replacement. GroupedBids and
 * ListedItems turn bid list rows into input for GroupTimingWarnings and Modify.
 */
#include "common/bid_group_file.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <sstream>
#include <string_view>
#include <utility>

#include "common/fire_instant.h"
#include "common/locked_data_file.h"

namespace kestrim {
namespace {

// Far more than five groups of five items take: a longer file is not ours.
constexpr std::size_t kMaxFileBytes = std::size_t{64} * 1024;

// Empty fields are kept, so "a\t\tb" gives three and a trailing tab adds one, which makes the
// field count in ParseGroup wrong. The views point into the caller's line and must not outlive it.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// The size test comes first so that the index of "=" is in range. "wins=" gives an empty value,
// which is not the same as no value.
std::optional<std::string_view> Value(std::string_view field, std::string_view name) {
  if (field.size() <= name.size() || !field.starts_with(name) || field[name.size()] != '=') {
    return std::nullopt;
  }
  return field.substr(name.size() + 1);
}

// Looser than the bid list's own rule: any length from 1 to the wider column passes, so "123" is
// an item here.
bool IsItem(std::string_view item) {
  return !item.empty() && item.size() <= kRestBidList.itemWidth &&
         std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// All or nothing: one bad item, an empty text or a stray comma as in "1000000001," refuses the
// whole list.
std::optional<std::vector<std::string>> Items(std::string_view text) {
  std::vector<std::string> items;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item =
        text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (!IsItem(item)) return std::nullopt;
    items.emplace_back(item);
    if (comma == std::string_view::npos) return items;
    start = comma + 1;
  }
}

// One line as a group; a line that is not whole is a damaged group with what could be read.
BidGroup ParseGroup(std::string_view line) {
  BidGroup group;
  const std::vector<std::string_view> fields = Fields(line);
  constexpr std::array<std::string_view, 4> kNames = {"group", "wins", "if-unknown", "items"};
  std::array<std::optional<std::string_view>, 4> values;
  for (std::size_t i = 0; i < kNames.size() && i < fields.size(); ++i) {
    values[i] = Value(fields[i], kNames[i]);
  }
  // Whatever field carries the items, they are kept, so a damaged line still rules them out.
  for (const std::string_view field : fields) {
    if (const auto items = Value(field, "items")) {
      if (auto read = Items(*items)) group.items = std::move(*read);
    }
  }
  // The group starts out damaged with its line kept, so every early return below leaves it that
  // way; only the last steps clear both.
  group.line = std::string(line);
  group.damaged = true;
  // The count matters by itself: a fifth field is not among the values, and a rewrite would
  // silently drop it. Past this test all four values can be dereferenced.
  if (fields.size() != kNames.size() ||
      !std::all_of(values.begin(), values.end(), [](const auto& v) { return v.has_value(); })) {
    return group;
  }
  const std::string name(*values[0]);
  const std::string_view wins = *values[1];
  const std::string_view ifUnknown = *values[2];
  // The wins are a single digit, so with five rows "1" to "5" pass while "0", "6" and "05" do not.
  // The length is tested before the character is read.
  if (!IsGroupName(name) || wins.size() != 1 || wins[0] < '1' || wins[0] > '0' + kBidRows ||
      (ifUnknown != "bid" && ifUnknown != "skip") || !Items(*values[3])) {
    return group;
  }
  group.name = name;
  group.wins = wins[0] - '0';
  group.ifUnknown = ifUnknown == "skip" ? UnknownResult::Skip : UnknownResult::Bid;
  group.damaged = false;
  group.line.clear();
  return group;
}

}  // namespace

// None of the characters let through is a tab, "=" or a line end, so a name cannot break the line
// it is written to.
bool IsGroupName(const std::string& name) {
  return !name.empty() && name.size() <= kGroupNameMaxLength &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_' || c == '.';
         });
}

std::string TrimmedItem(const std::string& item) {
  const std::size_t last = item.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : item.substr(0, last + 1);
}

// The first group naming the item wins, and damaged groups are searched too, so callers must look
// at `damaged`. The pointer is into `groups` and lasts only until that vector changes.
const BidGroup* BidGroups::GroupOf(const std::string& item) const {
  const std::string wanted = TrimmedItem(item);
  if (wanted.empty()) return nullptr;
  for (const BidGroup& group : groups) {
    if (std::find(group.items.begin(), group.items.end(), wanted) != group.items.end()) {
      return &group;
    }
  }
  return nullptr;
}

BidGroup* BidGroups::GroupOf(const std::string& item) {
  return const_cast<BidGroup*>(std::as_const(*this).GroupOf(item));
}

const BidGroup* BidGroups::Named(const std::string& name) const {
  for (const BidGroup& group : groups) {
    // A damaged group has an empty name, so without this test an empty `name` would find one.
    if (!group.damaged && group.name == name) return &group;
  }
  return nullptr;
}

bool BidGroups::Doubtful() const {
  return std::any_of(groups.begin(), groups.end(),
                     [](const BidGroup& group) { return group.damaged && group.items.empty(); });
}

const char* BidGroupFile::FileName(SiteProtocolKind protocol) {
  return protocol == SiteProtocolKind::Rest ? "groups-rest.txt" : "groups.txt";
}

BidGroups BidGroupFile::Parse(const std::string& text) {
  BidGroups groups;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // With the CR left on, the last item of a line ended by CR LF would fail the digit test and
    // damage the group.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    groups.groups.push_back(ParseGroup(line));
  }
  return groups;
}

std::string BidGroupFile::Format(const BidGroups& groups) {
  std::string text;
  for (const BidGroup& group : groups.groups) {
    if (group.damaged) {
      text += group.line + "\n";
      continue;
    }
    std::string items;
    for (const std::string& item : group.items) items += (items.empty() ? "" : ",") + item;
    text += "group=" + group.name + "\twins=" + std::to_string(group.wins) +
            "\tif-unknown=" + (group.ifUnknown == UnknownResult::Skip ? "skip" : "bid") +
            "\titems=" + items + "\n";
  }
  return text;
}

namespace {

// The whole open file; std::nullopt when it cannot be read or is larger than ours get.
std::optional<std::string> ReadAll(int fd) {
  std::string text;
  std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) return text;
    text.append(buffer.data(), static_cast<std::size_t>(got));
    // Checked after each append, so memory stays within one buffer of the limit; exactly 65536
    // bytes still pass.
    if (text.size() > kMaxFileBytes) return std::nullopt;
  }
}

}  // namespace

std::optional<BidGroups> BidGroupFile::Read(const DataFolder& folder) {
  const LockedDataFile file =
      OpenLockedDataFile(PathIn(folder), DataFileLock::Shared, AbsentDataFile::Leave);
  if (!file.fd) {
    // Only a missing file means no groups; any other failure to open must reach the caller as
    // such.
    if (errno == ENOENT) return BidGroups{};
    return std::nullopt;
  }
  const std::optional<std::string> text = ReadAll(file.fd.Get());
  if (!text) return std::nullopt;
  return Parse(*text);
}

bool BidGroupFile::Modify(const DataFolder& folder, const std::vector<std::string>& listed,
                          const std::function<void(BidGroups&)>& edit) {
  const std::filesystem::path path = PathIn(folder);
  const LockedDataFile file = OpenLockedDataFile(path, DataFileLock::Exclusive);
  if (!file.fd) return false;
  const std::optional<std::string> text = ReadAll(file.fd.Get());
  if (!text) return false;
  BidGroups groups = Parse(*text);
  edit(groups);
  // Items are compared exactly, so `listed` must hold them without padding, as ListedItems gives
  // them. A group whose items the edit emptied goes as well, since none_of is true of an empty
  // list; written out, it would read back as damaged.
  std::erase_if(groups.groups, [&listed](const BidGroup& group) {
    if (group.damaged) return false;  // kept until the user mends or removes it
    return std::none_of(group.items.begin(), group.items.end(), [&listed](const std::string& item) {
      return std::find(listed.begin(), listed.end(), item) != listed.end();
    });
  });
  return ReplaceLockedDataFile(path, file, Format(groups));
}

std::vector<std::string> GroupTimingWarnings(const BidGroups& groups,
                                             const std::vector<GroupedBid>& bids) {
  std::vector<std::string> warnings;
  for (const BidGroup& group : groups.groups) {
    if (group.damaged) continue;
    std::vector<GroupedBid> ofGroup;
    for (const GroupedBid& bid : bids) {
      // Comparing addresses counts an item named by two groups only for the first. GroupOf trims
      // the padding, so the bids may carry padded items.
      if (groups.GroupOf(bid.item) == &group) ofGroup.push_back(bid);
    }
    std::sort(ofGroup.begin(), ofGroup.end(),
              [](const GroupedBid& a, const GroupedBid& b) { return a.end < b.end; });
    // Neighbours in end order are compared, so a group with fewer than two listed bids gives no
    // warning. With a fire instant 17 s before the end (lead time 15 s + 2 s), ends 47 s apart
    // leave exactly 30 s and pass; 46 s apart leave 29 s and warn.
    for (std::size_t i = 1; i < ofGroup.size(); ++i) {
      const GroupedBid& first = ofGroup[i - 1];
      const GroupedBid& second = ofGroup[i];
      // The first result must be known by the second bid's fire instant.
      if ((FireInstant(second.end, second.leadTime) - first.end).TotalSeconds() <
          kGroupResultKnownAfter.count()) {
        warnings.push_back("GROUP " + group.name + " CANNOT WORK: ITEM " +
                           TrimmedItem(second.item) + " ENDS TOO SOON AFTER ITEM " +
                           TrimmedItem(first.item));
      }
    }
  }
  return warnings;
}

std::vector<GroupedBid> GroupedBids(const BidSlots& slots) {
  std::vector<GroupedBid> bids;
  for (const BidSlot& slot : slots) {
    if (!slot.IsBlank()) bids.push_back({slot.itemNumber, slot.EndTime(), slot.leadTime});
  }
  return bids;
}

std::vector<std::string> ListedItems(const BidSlots& slots) {
  std::vector<std::string> items;
  for (const BidSlot& slot : slots) {
    if (!slot.IsBlank()) items.push_back(TrimmedItem(slot.itemNumber));
  }
  return items;
}

}  // namespace kestrim
