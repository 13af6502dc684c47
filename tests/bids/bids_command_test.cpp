// kestrim-bids' command line: what each command takes, and a clear refusal of anything else.

#include "bids/bids_command.h"

#include <gtest/gtest.h>

namespace kestrim::bids {
namespace {

// Only the parser runs here, so no command is carried out. Options are taken before or after the
// command, and the lead time both as "--lead 12" and as "--lead=7". Operands come back as they
// were typed: "1,250.00" keeps its comma.
TEST(BidsCommand, each_command_takes_its_arguments) {
  // A row names only the fields it cares about. The rest keep their empty defaults and are still
  // compared, so the plain "list" row also checks that no operand, JSON flag, lead time or folder
  // turns up.
  struct Case {
    std::vector<std::string> arguments;
    std::string verb;
    std::vector<std::string> operands;
    bool json = false;
    // Empty when no --lead was given, which is not the same as a lead time of "".
    std::optional<std::string> leadTime;
    std::string dataFolder;
  };
  const Case cases[] = {
      {.arguments = {"list"}, .verb = "list"},
      {.arguments = {"--json", "status"}, .verb = "status", .json = true},
      {.arguments = {"status", "--json"}, .verb = "status", .json = true},
      {.arguments = {"sign-in"}, .verb = "sign-in"},
      {.arguments = {"add", "1000000101", "25.50"},
       .verb = "add",
       .operands = {"1000000101", "25.50"}},
      {.arguments = {"add", "1000000101", "1,250.00", "--lead", "12"},
       .verb = "add",
       .operands = {"1000000101", "1,250.00"},
       .leadTime = "12"},
      {.arguments = {"--lead=7", "add", "1000000101", "3"},
       .verb = "add",
       .operands = {"1000000101", "3"},
       .leadTime = "7"},
      {.arguments = {"remove", "3"}, .verb = "remove", .operands = {"3"}},
      {.arguments = {"remove", "1000000101"}, .verb = "remove", .operands = {"1000000101"}},
      {.arguments = {"lead", "15"}, .verb = "lead", .operands = {"15"}},
      {.arguments = {"--data-folder=user", "list"}, .verb = "list", .dataFolder = "user"},
      {.arguments = {"list", "--data-folder=/srv/bids"}, .verb = "list", .dataFolder = "/srv/bids"},
  };
  for (const Case& c : cases) {
    const BidsCommandLine line = ParseBidsCommandLine(c.arguments);
    // The rest of a line means something only when its kind is Run, so a refusal ends the test
    // here and prints the parser's reason.
    ASSERT_EQ(line.kind, BidsCommandLine::Kind::Run) << c.arguments[0] << ": " << line.error;
    // Must stay fatal and come first, because the next line reads the name through this pointer.
    ASSERT_NE(line.command.verb, nullptr);
    EXPECT_EQ(line.command.verb->name, c.verb) << c.arguments[0];
    EXPECT_EQ(line.command.operands, c.operands) << c.arguments[0];
    EXPECT_EQ(line.command.json, c.json) << c.arguments[0];
    EXPECT_EQ(line.command.leadTime, c.leadTime) << c.arguments[0];
    EXPECT_EQ(line.command.dataFolder, c.dataFolder) << c.arguments[0];
  }
}

TEST(BidsCommand, help_and_version_are_asked_for_in_every_usual_way) {
  struct Case {
    std::vector<std::string> arguments;
    BidsCommandLine::Kind kind;
    // The command whose help is wanted, or "" for the general usage. It is found on either side of
    // the option: "add --help" and "-h status" both name one.
    std::string topic;
  };
  const Case cases[] = {
      {{"--help"}, BidsCommandLine::Kind::Help, ""},
      {{"-h"}, BidsCommandLine::Kind::Help, ""},
      {{"help"}, BidsCommandLine::Kind::Help, ""},
      {{"help", "add"}, BidsCommandLine::Kind::Help, "add"},
      {{"add", "--help"}, BidsCommandLine::Kind::Help, "add"},
      {{"--json", "-h", "status"}, BidsCommandLine::Kind::Help, "status"},
      {{"--version"}, BidsCommandLine::Kind::Version, ""},
  };
  for (const Case& c : cases) {
    const BidsCommandLine line = ParseBidsCommandLine(c.arguments);
    EXPECT_EQ(line.kind, c.kind) << c.arguments[0] << ": " << line.error;
    EXPECT_EQ(line.topic, c.topic) << c.arguments[0];
  }
  // The usage names every command of the table, and each command's help its arguments.
  for (const BidsVerb& verb : BidsVerbs()) {
    // The two blanks are the indent of the command's line in the usage. They also keep "group"
    // from being found inside "ungroup".
    EXPECT_NE(BidsUsage().find("  " + std::string(verb.name)), std::string::npos) << verb.name;
    std::string synopsis = "kestrim-bids [OPTIONS] " + std::string(verb.name);
    // A command without operands gets no trailing blank. For remove the expected start is "usage:
    // kestrim-bids [OPTIONS] remove ROW|ITEM".
    if (!verb.operands.empty()) synopsis += " " + std::string(verb.operands);
    EXPECT_TRUE(BidsCommandHelp(verb).starts_with("usage: " + synopsis)) << BidsCommandHelp(verb);
  }
}

// Every refusal has the kind Usage and one exact reason. The reason carries no program name, since
// the program puts "kestrim-bids: " before it and the pointer to --help after it. "12a" shows that
// an operand must be a number as a whole, not just start like one.
TEST(BidsCommand, anything_else_is_refused_with_a_reason) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{}, "no command"},
      {{"frob"}, "unknown command frob"},
      {{"help", "frob"}, "unknown command frob"},
      {{"help", "add", "list"}, "help takes at most one command"},
      {{"--version", "list"}, "--version takes no command"},
      {{"list", "--all"}, "unknown option --all"},
      {{"list", "-x"}, "unknown option -x"},
      {{"list", "extra"}, "list takes 0 arguments"},
      {{"add", "1000000101"}, "add takes 2 arguments (ITEM MAX)"},
      {{"remove"}, "remove takes 1 argument (ROW|ITEM)"},
      {{"lead"}, "lead takes 1 argument (S)"},
      {{"lead", "-5"}, "the lead time must be whole seconds (got \"-5\")"},
      {{"lead", "fast"}, "the lead time must be whole seconds (got \"fast\")"},
      {{"add", "1000000101", "3", "--lead"}, "--lead needs a number of seconds"},
      {{"add", "1000000101", "3", "--lead", "1.5"},
       "the lead time must be whole seconds (got \"1.5\")"},
      {{"remove", "2", "--lead", "5"}, "--lead belongs to add, not to remove"},
      {{"--data-folder=", "list"}, "--data-folder needs user or the path of a folder"},
      // A bad row or item names itself.
      {{"remove", "9"}, "remove: there is no row 9 (rows are 1 to 5)"},
      {{"remove", "0"}, "remove: there is no row 0 (rows are 1 to 5)"},
      {{"remove", "abc"}, "remove: abc is neither a row (1 to 5) nor an item number"},
      {{"remove", "12a"}, "remove: 12a is neither a row (1 to 5) nor an item number"},
      // The password is never an argument.
      {{"sign-in", "ann", "secret"}, "sign-in takes 0 arguments"},
  };
  for (const Case& c : cases) {
    const BidsCommandLine line = ParseBidsCommandLine(c.arguments);
    // Labelled by the expected error and not by the first argument as in the tests above, because
    // the first row has no arguments at all.
    EXPECT_EQ(line.kind, BidsCommandLine::Kind::Usage) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
}

}  // namespace
}  // namespace kestrim::bids
