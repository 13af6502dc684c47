/*
 * Runs the connect dialogue as one straight pass over the caller's input and output: keyset,
 * Begin, pasted address, Finish. No question is repeated; ended input or a refusal stops the run
 * with kNotConnectedExitStatus.
 */
#include "connect_dialogue.h"

#include "connect_steps.h"

namespace kestrim::connect {

int RunConnectDialogue(rest::ConnectAccount& connect, rest::RestEnvironment environment,
                       const DialogueIo& io) {
  io.out << "KESTRIM CONNECT EBAY ACCOUNT - " << EnvironmentLabel(environment) << "\n";
  const auto clientId = io.readLine("Client ID: ", false);
  // Each question is asked only if the one before got a line, so a value in ruName proves that all
  // three can be dereferenced. An empty line still counts as an answer.
  const auto clientSecret = clientId ? io.readLine("Client secret: ", true) : std::nullopt;
  const auto ruName = clientSecret ? io.readLine("RuName: ", false) : std::nullopt;
  if (!ruName) {
    io.out << "NOT CONNECTED - THE INPUT ENDED\n";
    return kNotConnectedExitStatus;
  }
  std::string refusal;
  const auto address =
      connect.Begin({TypedKeyset(*clientId, *clientSecret, *ruName), environment}, refusal);
  if (!address) {
    io.out << refusal << "\n";
    return kNotConnectedExitStatus;
  }
  // Flushed so that the address is on screen before the wait for input.
  io.out << "Open this address, sign in and agree:\n" << *address << "\n" << std::flush;
  const auto pasted = io.readLine("Paste the address your browser shows now: ", false);
  if (!pasted) {
    io.out << "NOT CONNECTED - THE INPUT ENDED\n";
    return kNotConnectedExitStatus;
  }
  const rest::ConnectResult result = connect.Finish(*pasted);
  io.out << result.message << "\n";
  return result.connected ? kConnectedExitStatus : kNotConnectedExitStatus;
}

}  // namespace kestrim::connect
