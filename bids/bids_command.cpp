#include "bids/bids_command.h"

#include <algorithm>

namespace kestrim::bids {

namespace {

constexpr std::string_view kDataFolderOption = "--data-folder=";
constexpr std::string_view kLeadOption = "--lead";

std::size_t OperandCount(std::string_view operands) {
  if (operands.empty()) return 0;
  return static_cast<std::size_t>(std::count(operands.begin(), operands.end(), ' ')) + 1;
}

// An option is a word that starts with "-" and is not a number ("-5" is a lead time typed
// wrong, which the lead check names).
bool IsOption(const std::string& word) {
  return word.size() > 1 && word[0] == '-' && (word[1] < '0' || word[1] > '9');
}

BidsCommandLine Usage(BidsCommandLine line, std::string error) {
  line.kind = BidsCommandLine::Kind::Usage;
  line.error = std::move(error);
  return line;
}

}  // namespace

std::string LeadTimeError(const std::string& lead) {
  const bool wholeSeconds = !lead.empty() && lead.size() <= 5 &&
                            lead.find_first_not_of("0123456789") == std::string::npos;
  return wholeSeconds ? "" : "the lead time must be whole seconds (got \"" + lead + "\")";
}

const BidsVerb* FindBidsVerb(std::string_view name) {
  for (const BidsVerb& verb : BidsVerbs()) {
    if (verb.name == name) return &verb;
  }
  return nullptr;
}

BidsCommandLine ParseBidsCommandLine(const std::vector<std::string>& arguments) {
  BidsCommandLine line;
  BidsCommand& command = line.command;
  std::vector<std::string> words;
  bool help = false;
  bool version = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--json") {
      command.json = true;
    } else if (argument == "--help" || argument == "-h") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else if (argument == kLeadOption || argument.starts_with(std::string(kLeadOption) + "=")) {
      if (argument == kLeadOption) {
        if (i + 1 == arguments.size()) return Usage(line, "--lead needs a number of seconds");
        command.leadTime = arguments[++i];
      } else {
        command.leadTime = argument.substr(kLeadOption.size() + 1);
      }
    } else if (argument == "--wins" || argument == "--if-unknown") {
      if (i + 1 == arguments.size()) {
        return Usage(line,
                     argument + (argument == "--wins" ? " needs a number" : " needs bid or skip"));
      }
      (argument == "--wins" ? command.wins : command.ifUnknown) = arguments[++i];
    } else if (argument.starts_with(kDataFolderOption)) {
      command.dataFolder = argument.substr(kDataFolderOption.size());
      if (command.dataFolder.empty()) {
        return Usage(line, "--data-folder needs user or the path of a folder");
      }
    } else if (IsOption(argument)) {
      return Usage(line, "unknown option " + argument);
    } else {
      words.push_back(argument);
    }
  }
  // "help [COMMAND]", or --help with or without a command.
  if (help || (!words.empty() && words.front() == "help")) {
    if (!words.empty() && words.front() == "help") words.erase(words.begin());
    if (words.size() > 1) return Usage(line, "help takes at most one command");
    if (!words.empty() && FindBidsVerb(words.front()) == nullptr) {
      return Usage(line, "unknown command " + words.front());
    }
    line.kind = BidsCommandLine::Kind::Help;
    line.topic = words.empty() ? "" : words.front();
    return line;
  }
  if (version) {
    if (!words.empty()) return Usage(line, "--version takes no command");
    line.kind = BidsCommandLine::Kind::Version;
    return line;
  }
  if (words.empty()) return Usage(line, "no command");
  command.verb = FindBidsVerb(words.front());
  if (command.verb == nullptr) return Usage(line, "unknown command " + words.front());
  const BidsVerb& verb = *command.verb;
  command.operands.assign(words.begin() + 1, words.end());
  const std::size_t wanted = OperandCount(verb.operands);
  const std::size_t given = command.operands.size();
  if (verb.repeatsLast ? given < wanted : given != wanted) {
    std::string error = std::string(verb.name) + " takes " + (verb.repeatsLast ? "at least " : "") +
                        std::to_string(wanted) + " argument" + (wanted == 1 ? "" : "s");
    if (wanted > 0) error += " (" + std::string(verb.operands) + ")";
    return Usage(line, error);
  }
  if (command.leadTime && !verb.takesLead) {
    return Usage(line, "--lead belongs to add, not to " + std::string(verb.name));
  }
  if ((command.wins || command.ifUnknown) && !verb.takesGroupOptions) {
    return Usage(line, std::string(command.wins ? "--wins" : "--if-unknown") +
                           " belongs to group, not to " + std::string(verb.name));
  }
  if (command.leadTime) {
    if (std::string error = LeadTimeError(*command.leadTime); !error.empty()) {
      return Usage(line, error);
    }
  }
  if (verb.check != nullptr) {
    if (std::string error = verb.check(command); !error.empty()) return Usage(line, error);
  }
  line.kind = BidsCommandLine::Kind::Run;
  return line;
}

std::optional<BidsCommand> ParseBidsCommand(const std::vector<std::string>& arguments,
                                            std::string& error) {
  BidsCommandLine line = ParseBidsCommandLine(arguments);
  if (line.kind == BidsCommandLine::Kind::Run) return std::move(line.command);
  error = line.kind == BidsCommandLine::Kind::Usage ? line.error : "not a command to run";
  return std::nullopt;
}

std::string BidsUsage() {
  std::string text =
      "usage: kestrim-bids [--data-folder=user|--data-folder=PATH] [--json] COMMAND [ARGUMENTS]\n"
      "       kestrim-bids --help | help [COMMAND] | --version\n"
      "\ncommands:\n";
  for (const BidsVerb& verb : BidsVerbs()) {
    std::string synopsis = std::string(verb.name);
    if (!verb.operands.empty()) synopsis += " " + std::string(verb.operands);
    if (verb.takesLead) synopsis += " [--lead S]";
    if (verb.takesGroupOptions) synopsis += " [--wins N] [--if-unknown bid|skip]";
    text += "  " + synopsis;
    text += synopsis.size() < 26 ? std::string(26 - synopsis.size(), ' ') : std::string("  ");
    text += std::string(verb.summary) + "\n";
  }
  text +=
      "\noptions:\n"
      "  --data-folder=user        the per-user data folder (~/.local/share/kestrim), as the\n"
      "                            service uses; --data-folder=PATH: that folder; neither: the\n"
      "                            current folder\n"
      "  --json                    one JSON object on standard output for every outcome\n"
      "  -h, --help                this text; help COMMAND: one command's\n"
      "  --version                 the program's version\n"
      "\nexit status: 0 done, 1 refused or failed, 2 usage (also a malformed setting or an\n"
      "unusable data folder), 3 the bid list stayed locked by another program.\n";
  return text;
}

std::string BidsCommandHelp(const BidsVerb& verb) {
  std::string synopsis = "usage: kestrim-bids [OPTIONS] " + std::string(verb.name);
  if (!verb.operands.empty()) synopsis += " " + std::string(verb.operands);
  if (verb.takesLead) synopsis += " [--lead S]";
  if (verb.takesGroupOptions) synopsis += " [--wins N] [--if-unknown bid|skip]";
  return synopsis + "\n\n" + std::string(verb.help);
}

}  // namespace kestrim::bids
