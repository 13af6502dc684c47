#pragma once
// The command line of kestrim-bids, the bid list from a terminal, over SSH or from a script:
//
//   kestrim-bids [--data-folder=user|--data-folder=PATH] [--json] COMMAND [ARGUMENTS]
//   kestrim-bids --help | -h | help [COMMAND] | --version
//
// e.g. add ITEM MAX [--lead S], remove ROW|ITEM, group G ITEM... [--wins N] [--if-unknown bid|skip]
//
// The commands are the rows of one table (BidsVerbs(), bids_verbs.cpp): each names itself, its
// arguments, its help text and the function that runs it, so a command is added as one row.
// The user ID and the password are never arguments: sign-in reads them from the terminal
// without echo, or one per line from standard input when that is not a terminal.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrim::bids {

struct BidsCommand;
struct BidsServices;
struct BidsAnswer;

// Exit statuses (also in the manual page and the README).
inline constexpr int kBidsDoneExitStatus = 0;
inline constexpr int kBidsRefusedExitStatus = 1;  // refused or failed: see the message
inline constexpr int kBidsUsageExitStatus = 2;    // a command line that is not understood, a
                                                  // malformed setting, an unusable data folder
inline constexpr int kBidsLockedExitStatus = 3;   // the bid list stayed locked by another program

inline constexpr std::string_view kBidsProgramName = "kestrim-bids";

// How a command uses the bid list: whether it waits for the list's lock first (lock_wait.h).
enum class ListUse { None, Reads, Writes };

struct BidsVerb {
  std::string_view name;      // "add"
  std::string_view operands;  // "ITEM MAX": one word an argument
  std::string_view summary;   // one line for the usage text
  std::string_view help;      // `help NAME`: what it does, in a few lines
  BidsAnswer (*run)(const BidsCommand& command, BidsServices& services) = nullptr;
  // The check of the arguments before anything is read: the usage error, or "" when fine.
  std::string (*check)(const BidsCommand& command) = nullptr;
  bool takesLead = false;  // whether --lead S belongs to it
  // Whether --wins N and --if-unknown bid|skip belong to it.
  bool takesGroupOptions = false;
  // The last operand may be repeated: `operands` names the fewest ("G ITEM...": two or more).
  bool repeatsLast = false;
  ListUse list = ListUse::None;
};

// Every command, in the order the usage text lists them.
std::span<const BidsVerb> BidsVerbs();
const BidsVerb* FindBidsVerb(std::string_view name);

struct BidsCommand {
  const BidsVerb* verb = nullptr;
  std::vector<std::string> operands;  // as typed, as many as verb->operands names
  bool json = false;
  std::optional<std::string> leadTime;   // --lead S, as typed
  std::optional<std::string> wins;       // --wins N, as typed
  std::optional<std::string> ifUnknown;  // --if-unknown bid|skip, as typed
  std::string dataFolder;                // "" the current folder, "user", or a path
};

// What the command line asks for.
struct BidsCommandLine {
  enum class Kind { Run, Help, Version, Usage } kind = Kind::Usage;
  BidsCommand command;  // Run; Usage and Help too, as far as it was understood (--json)
  std::string topic;    // Help: the command asked about, "" for the whole usage
  std::string error;    // Usage: what is wrong, e.g. "unknown command frob"
};
BidsCommandLine ParseBidsCommandLine(const std::vector<std::string>& arguments);

// The command to run, or no value with `error` set (any line that is not a command to run).
std::optional<BidsCommand> ParseBidsCommand(const std::vector<std::string>& arguments,
                                            std::string& error);

// The usage error of a lead time as typed (--lead S, lead S), or "" when it is one.
std::string LeadTimeError(const std::string& lead);

// "usage: kestrim-bids ..." with one line a command; `help NAME` adds the command's text.
std::string BidsUsage();
std::string BidsCommandHelp(const BidsVerb& verb);

}  // namespace kestrim::bids
