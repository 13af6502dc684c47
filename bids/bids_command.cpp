#include "bids/bids_command.h"

namespace kestrim::bids {

namespace {
bool IsWholeSeconds(const std::string& text) {
  return !text.empty() && text.size() <= 5 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}
}  // namespace

std::optional<BidsCommand> ParseBidsCommand(const std::vector<std::string>& arguments,
                                            std::string& error) {
  BidsCommand command;
  std::vector<std::string> words;
  std::optional<std::string> lead;
  std::optional<std::string> wins;
  std::optional<std::string> ifUnknown;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--json") {
      command.json = true;
    } else if (argument == "--lead") {
      if (i + 1 == arguments.size()) {
        error = "--lead needs a number of seconds";
        return std::nullopt;
      }
      lead = arguments[++i];
    } else if (argument == "--wins" || argument == "--if-unknown") {
      if (i + 1 == arguments.size()) {
        error = argument + (argument == "--wins" ? " needs a number" : " needs bid or skip");
        return std::nullopt;
      }
      (argument == "--wins" ? wins : ifUnknown) = arguments[++i];
    } else if (argument.starts_with("--")) {
      error = "unknown option " + argument;
      return std::nullopt;
    } else {
      words.push_back(argument);
    }
  }
  if (words.empty()) {
    error = "no command";
    return std::nullopt;
  }
  const std::string verb = words.front();
  const std::size_t operands = words.size() - 1;
  auto expect = [&](std::size_t count) {
    if (operands == count) return true;
    error = verb + " takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s");
    return false;
  };
  if (lead && verb != "add") {
    error = "--lead belongs to add";
    return std::nullopt;
  }
  if ((wins || ifUnknown) && verb != "group") {
    error = std::string(wins ? "--wins" : "--if-unknown") + " belongs to group";
    return std::nullopt;
  }
  if (verb == "group") {
    command.verb = Verb::Group;
    if (operands < 2) {
      error = "group takes a name and at least one item";
      return std::nullopt;
    }
    command.group = words[1];
    command.items.assign(words.begin() + 2, words.end());
    command.wins = wins.value_or("");
    command.ifUnknown = ifUnknown.value_or("");
    if (wins && (wins->size() != 1 || (*wins)[0] < '1' || (*wins)[0] > '5')) {
      error = "the wins must be 1 to 5 (got \"" + *wins + "\")";
      return std::nullopt;
    }
    if (ifUnknown && *ifUnknown != "bid" && *ifUnknown != "skip") {
      error = "--if-unknown takes bid or skip (got \"" + *ifUnknown + "\")";
      return std::nullopt;
    }
    return command;
  }
  if (verb == "ungroup") {
    command.verb = Verb::Ungroup;
    if (operands < 1) {
      error = "ungroup takes at least one item";
      return std::nullopt;
    }
    command.items.assign(words.begin() + 1, words.end());
    return command;
  }
  if (verb == "sign-in") {
    command.verb = Verb::SignIn;
    if (!expect(0)) return std::nullopt;
  } else if (verb == "list") {
    command.verb = Verb::List;
    if (!expect(0)) return std::nullopt;
  } else if (verb == "status") {
    command.verb = Verb::Status;
    if (!expect(0)) return std::nullopt;
  } else if (verb == "add") {
    command.verb = Verb::Add;
    if (!expect(2)) return std::nullopt;
    command.item = words[1];
    command.maxBid = words[2];
    if (lead) command.leadTime = *lead;
  } else if (verb == "remove") {
    command.verb = Verb::Remove;
    if (!expect(1)) return std::nullopt;
    command.item = words[1];
  } else if (verb == "lead") {
    command.verb = Verb::Lead;
    if (!expect(1)) return std::nullopt;
    command.leadTime = words[1];
  } else {
    error = "unknown command " + verb;
    return std::nullopt;
  }
  if ((command.verb == Verb::Lead || lead) && !IsWholeSeconds(command.leadTime)) {
    error = "the lead time must be whole seconds (got \"" + command.leadTime + "\")";
    return std::nullopt;
  }
  return command;
}

}  // namespace kestrim::bids
