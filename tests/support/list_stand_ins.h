#pragma once
// What may stand where a data folder's bid list belongs and cannot be read as one, for the tests
// of each program's words for it: something that is no regular file (named as such), or a
// regular file the user may not read (the general words).

#include <filesystem>
#include <functional>
#include <string>

#include "common/site_protocol.h"

namespace kestrim::testing {

enum class ListStandIn {
  Fifo,
  Folder,
  LinkToNothing,   // a symbolic link to a name that does not exist
  UnreadableFile,  // a regular file with no permission bits: only root could read it
};

struct ListStandInCase {
  const char* name;
  SiteProtocolKind protocol;
  ListStandIn standIn;
  const char* told;  // what every program says of the list
};

inline constexpr ListStandInCase kListStandIns[] = {
    {"a FIFO", SiteProtocolKind::Classic, ListStandIn::Fifo, "bid.txt IS NOT A REGULAR FILE"},
    {"a folder", SiteProtocolKind::Classic, ListStandIn::Folder, "bid.txt IS NOT A REGULAR FILE"},
    {"a link to nothing", SiteProtocolKind::Classic, ListStandIn::LinkToNothing,
     "bid.txt IS NOT A REGULAR FILE"},
    {"an unreadable file", SiteProtocolKind::Classic, ListStandIn::UnreadableFile,
     "UNABLE TO READ BID LIST"},
    {"a REST FIFO", SiteProtocolKind::Rest, ListStandIn::Fifo,
     "bid-rest.txt IS NOT A REGULAR FILE"},
    {"a REST folder", SiteProtocolKind::Rest, ListStandIn::Folder,
     "bid-rest.txt IS NOT A REGULAR FILE"},
    {"an unreadable REST file", SiteProtocolKind::Rest, ListStandIn::UnreadableFile,
     "UNABLE TO READ BID LIST"},
};

// Puts `standIn` at `file`, where nothing may be yet.
void MakeStandIn(const std::filesystem::path& file, ListStandIn standIn);
// Whether `file` is still what MakeStandIn put there (the unreadable file still empty).
bool IsStandIn(const std::filesystem::path& file, ListStandIn standIn);

// Runs `check` (which returns what went wrong, "" when nothing) where the stand-in means what it
// says: an unreadable file as an ordinary user in a child process (RunAsOrdinaryUser hands
// `folder` over; root would read the file), anything else in this process. What went wrong.
std::string CheckStandIn(const std::filesystem::path& folder, ListStandIn standIn,
                         const std::function<std::string()>& check);

}  // namespace kestrim::testing
