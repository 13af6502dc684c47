// The classic protocol's credentials: wor.txt read at each load, a damaged file never used to
// sign in, and used again as soon as the user mends it.

#include "site/classic/classic_bid_protocol.h"

#include <gtest/gtest.h>

#include "bidder_harness.h"

namespace kestrim::bidder {
namespace {

using testing::DefaultSettings;
using testing::ScratchDir;

// Each test gets a fresh fixture, and so a folder without a credential file. Members are built in
// the order declared: m_retry needs m_pc, and m_protocol, which takes all the others, must stay
// last.
class ClassicBidProtocolTest : public ::testing::Test {
 protected:
  ScratchDir m_scratch;  // the data folder
  ManualPcClock m_pc{std::chrono::sys_days{std::chrono::year{2026} / 6 / 15}};
  testing::ScriptedWebClient m_web;
  Settings m_settings = DefaultSettings();
  NetworkRetry m_retry{m_pc};
  ClassicBidProtocol m_protocol{m_web, m_settings, m_scratch.Folder(), m_pc, m_retry};
};

// An empty string from LoadCredentials means that there is nothing to report. A missing file
// counts as an empty pair, so SignIn still returns a value, with an empty user id.
TEST_F(ClassicBidProtocolTest, each_load_reads_the_pair_and_a_missing_file_is_made_empty) {
  EXPECT_EQ(m_protocol.LoadCredentials(), "");
  EXPECT_TRUE(CredentialFile::Exists(m_scratch.Folder()));
  ASSERT_TRUE(m_protocol.SignIn().has_value());
  EXPECT_EQ(m_protocol.SignIn()->userId, "");

  // Written with the key the protocol's settings hold; the next load must replace the empty pair.
  CredentialFile::Write(m_scratch.Folder(), "buyer", "secret", m_settings.credentialKey);
  EXPECT_EQ(m_protocol.LoadCredentials(), "");
  ASSERT_TRUE(m_protocol.SignIn().has_value());
  EXPECT_EQ(m_protocol.SignIn()->userId, "buyer");
  EXPECT_EQ(m_protocol.SignIn()->password, "secret");
  EXPECT_EQ(m_protocol.RequestSteps(), "ABCD");
}

// Unlike a missing file, a damaged one leaves SignIn without any value.
TEST_F(ClassicBidProtocolTest, a_damaged_file_is_told_refused_for_the_bid_and_read_again) {
  ScratchDir::WriteFile(m_scratch.File(CredentialFile::kFileName), "not a password file");
  EXPECT_EQ(m_protocol.LoadCredentials(), kCredentialFileDamagedMessage);
  EXPECT_FALSE(m_protocol.SignIn().has_value());
  EXPECT_EQ(m_protocol.CheckCredentials(), kCredentialFileDamagedMessage);

  CredentialFile::Write(m_scratch.Folder(), "buyer", "secret",
                        m_settings.credentialKey);  // mended meanwhile
  // No LoadCredentials call comes between the mending and this line, so CheckCredentials itself
  // must read the file again.
  EXPECT_EQ(m_protocol.CheckCredentials(), "");
  ASSERT_TRUE(m_protocol.SignIn().has_value());
  EXPECT_EQ(m_protocol.SignIn()->userId, "buyer");
}

}  // namespace
}  // namespace kestrim::bidder
