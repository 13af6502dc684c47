// kestrim-bids' command line: what each command takes, and a clear refusal of anything else.

#include "bids/bids_command.h"

#include <gtest/gtest.h>

namespace kestrim::bids {
namespace {

// Each row states the whole parsed command, so a field that the command doesn't use must stay
// empty or false. Numbers are kept as typed: "1,250.00" keeps its comma, and remove puts a row
// number or an item number in the same field.
TEST(BidsCommand, each_command_takes_its_arguments) {
  struct Case {
    std::vector<std::string> arguments;
    Verb verb;
    bool json;
    std::string item, maxBid, leadTime;
  };
  // Options are tried both before and after the verb. The lead command's argument lands in
  // leadTime, the field that add fills from --lead.
  const Case cases[] = {
      {{"list"}, Verb::List, false, "", "", ""},
      {{"--json", "status"}, Verb::Status, true, "", "", ""},
      {{"status", "--json"}, Verb::Status, true, "", "", ""},
      {{"sign-in"}, Verb::SignIn, false, "", "", ""},
      {{"add", "1000000101", "25.50"}, Verb::Add, false, "1000000101", "25.50", ""},
      {{"add", "1000000101", "1,250.00", "--lead", "12"},
       Verb::Add,
       false,
       "1000000101",
       "1,250.00",
       "12"},
      {{"--lead", "7", "add", "1000000101", "3"}, Verb::Add, false, "1000000101", "3", "7"},
      {{"remove", "3"}, Verb::Remove, false, "3", "", ""},
      {{"remove", "1000000101"}, Verb::Remove, false, "1000000101", "", ""},
      {{"lead", "15"}, Verb::Lead, false, "", "", "15"},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<BidsCommand> command = ParseBidsCommand(c.arguments, error);
    // ASSERT, because the lines below dereference the command. Every row here has a first argument
    // to print.
    ASSERT_TRUE(command) << c.arguments[0] << ": " << error;
    EXPECT_EQ(command->verb, c.verb) << c.arguments[0];
    EXPECT_EQ(command->json, c.json) << c.arguments[0];
    EXPECT_EQ(command->item, c.item) << c.arguments[0];
    EXPECT_EQ(command->maxBid, c.maxBid) << c.arguments[0];
    EXPECT_EQ(command->leadTime, c.leadTime) << c.arguments[0];
  }
}

// The full reason is compared, down to "1 argument" against "0 arguments".
TEST(BidsCommand, anything_else_is_refused_with_a_reason) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // "-5" must be reported as a bad lead time, not as an unknown option. The row with remove has a
  // valid count and a valid number, so only the place of --lead is wrong.
  const Case cases[] = {
      {{}, "no command"},
      {{"frob"}, "unknown command frob"},
      {{"list", "--all"}, "unknown option --all"},
      {{"list", "extra"}, "list takes 0 arguments"},
      {{"add", "1000000101"}, "add takes 2 arguments"},
      {{"remove"}, "remove takes 1 argument"},
      {{"lead"}, "lead takes 1 argument"},
      {{"lead", "-5"}, "the lead time must be whole seconds (got \"-5\")"},
      {{"lead", "fast"}, "the lead time must be whole seconds (got \"fast\")"},
      {{"add", "1000000101", "3", "--lead"}, "--lead needs a number of seconds"},
      {{"add", "1000000101", "3", "--lead", "1.5"},
       "the lead time must be whole seconds (got \"1.5\")"},
      {{"remove", "2", "--lead", "5"}, "--lead belongs to add"},
      // The password is never an argument.
      {{"sign-in", "ann", "secret"}, "sign-in takes 0 arguments"},
  };
  for (const Case& c : cases) {
    // A new string for each row keeps an earlier reason from passing for this one.
    std::string error;
    EXPECT_FALSE(ParseBidsCommand(c.arguments, error));
    // The arguments aren't printed as in the test above, since the first row has none.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace kestrim::bids
