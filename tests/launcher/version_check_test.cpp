// The start-up version check: what each answer means, what ver.data keeps, and how the launcher
// goes on (or ends) afterwards.

#include "launcher/version_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/menu_templates.h"
#include "launcher_test_support.h"

namespace kestrim::launcher {
namespace {

namespace fs = std::filesystem;
using kestrim::testing::ScratchDir;
using kestrim::testing::ScriptedAnswer;
using ui::HeadlessBackend;
using ui::HeadlessWindow;

class VersionCheckTest : public LauncherTest {};

TEST_F(VersionCheckTest, answer_decides_whether_the_launcher_opens_and_ver_data_keeps_it) {
  // Pieces hold 1023 characters, so 1020 x's leave room for 2.3 in the first and put .0 in the
  // second; no piece then holds 2.3.0 whole.
  const std::string x1020(1020, 'x');
  struct Case {
    const char* name;
    std::string body;
    VersionCheckResult result;
    std::string copy;  // ver.data afterwards
  };
  // The copy stops after the line in which a marker is found, so the notes line and the paragraph
  // after the 404 title are left out, and CR LF arrives as a bare line feed. The markers are
  // searched for inside a line: 12.3.0 contains 2.3.0 and counts as listed.
  const Case cases[] = {
      {.name = "version listed",
       .body = "KESTRIM versions\n2.3.0\nnotes\n",
       .result = VersionCheckResult::Current,
       .copy = "KESTRIM versions\n2.3.0\n"},
      {.name = "2.3.01 holds the version text",
       .body = "2.3.01\n",
       .result = VersionCheckResult::Current,
       .copy = "2.3.01\n"},
      {.name = "12.3.0 holds the version text",
       .body = "12.3.0\n",
       .result = VersionCheckResult::Current,
       .copy = "12.3.0\n"},
      {.name = "last line without line feed",
       .body = "1.0.0\n2.3.0",
       .result = VersionCheckResult::Current,
       .copy = "1.0.0\n2.3.0"},
      {.name = "only a newer version",
       .body = "2.4.0\n",
       .result = VersionCheckResult::Outdated,
       .copy = "2.4.0\n"},
      {.name = "empty answer", .body = "", .result = VersionCheckResult::Outdated, .copy = ""},
      {.name = "server error page",
       .body = "<html>\r\n<h1>500 Internal Server Error</h1>\r\n</html>\r\n",
       .result = VersionCheckResult::Outdated,
       .copy = "<html>\n<h1>500 Internal Server Error</h1>\n</html>\n"},
      {.name = "not-found page",
       .body = "<html>\n<title>404 Not Found</title>\n<p>gone</p>\n",
       .result = VersionCheckResult::NoVersionFile,
       .copy = "<html>\n<title>404 Not Found</title>\n"},
      {.name = "both markers on one line, the version text tested first",
       .body = "404 2.3.0\n",
       .result = VersionCheckResult::Current,
       .copy = "404 2.3.0\n"},
      {.name = "first marker wins",
       .body = "404\n2.3.0\n",
       .result = VersionCheckResult::NoVersionFile,
       .copy = "404\n"},
      {.name = "version text cut by the 1023-character piece boundary",
       .body = x1020 + "2.3.0\n",
       .result = VersionCheckResult::Outdated,
       .copy = x1020 + "2.3.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Old text in the file shows that each check replaces it: after the empty answer nothing may
    // be left.
    ScratchDir::WriteFile(m_scratch.File(kVersionCopyFileName), "stale copy of an earlier start\n");
    m_web.AddPage(c.body);
    EXPECT_EQ(ReadVersionFile(m_web, m_scratch.Folder(), kTestVersionFileUrl), c.result);
    EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(kVersionCopyFileName)), c.copy);

    // The direct call above has used the first page; the launcher's own check needs a second.
    m_web.AddPage(c.body);
    const LauncherRun run =
        RunLauncher([](HeadlessWindow& w, HeadlessBackend&) { w.PressEscape(); });
    if (c.result == VersionCheckResult::Outdated) {
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_FALSE(run.windowShown);
      ASSERT_EQ(run.boxes.size(), 1u);
      EXPECT_EQ(run.boxes[0].text,
                "PLEASE DOWNLOAD THE LATEST UPDATES OF KESTRIM AT https://updates.test/kestrim/");
      EXPECT_EQ(run.boxes[0].type, ui::kMbOk | ui::kMbIconExclamation);
      EXPECT_EQ(run.boxes[0].title, "KESTRIM MENU");
    } else {
      EXPECT_EQ(run.exitStatus, std::nullopt);
      EXPECT_TRUE(run.windowShown);
      // A missing version file opens the launcher as quietly as a listed version does.
      EXPECT_TRUE(run.boxes.empty());
    }
    EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(kVersionCopyFileName)), c.copy);
  }
  for (const std::string& url : m_web.Urls()) EXPECT_EQ(url, kTestVersionFileUrl);
  EXPECT_TRUE(m_launcher.started.empty());
}

TEST_F(VersionCheckTest, failed_request_is_shown_with_a_stop_icon_and_the_launcher_opens) {
  struct Case {
    const char* name;
    // kAtOpen fails the request before any text arrives; a number lets the reading begin and then
    // breaks it.
    std::size_t failAfter;
    const char* errorText;
    const char* message;
  };
  const Case cases[] = {
      {.name = "no such host",
       .failAfter = ScriptedAnswer::kAtOpen,
       .errorText = "Could not resolve host: versions.test",
       .message = "Could not resolve host: versions.test"},
      {.name = "broken while reading",
       .failAfter = 1,
       .errorText = "Connection reset by peer",
       .message = "Connection reset by peer"},
      {.name = "failure without a text",
       .failAfter = ScriptedAnswer::kAtOpen,
       .errorText = "",
       .message = "The version file could not be read (internet error 12002)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read to its end this body would pass, as it holds 2.3.0, so the box can come only from the
    // failure.
    m_web.Add({.body = "line one\n2.3.0\n", .failAfter = c.failAfter, .errorText = c.errorText});
    // Neither start value is the one expected below, so a box handler that never ran would be
    // noticed.
    std::string bannerDuringBox = "unset";
    bool formattedBeforeBox = false;
    const LauncherRun run = RunLauncher(
        [](HeadlessWindow& w, HeadlessBackend&) {
          EXPECT_EQ(w.Text(kIdTitleBanner), "KESTRIM MENU");
          w.PressEscape();
        },
        [&](const ui::ShownMessageBox&, HeadlessBackend& windows) {
          // The check runs after the fields are formatted and before the values show.
          bannerDuringBox = windows.Current()->Text(kIdTitleBanner);
          formattedBeforeBox = windows.Current()->Format(kIdStatusLine).has_value();
          return ui::kIdOk;
        });
    EXPECT_TRUE(run.windowShown);
    EXPECT_EQ(run.exitStatus, std::nullopt);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, c.message);
    EXPECT_EQ(run.boxes[0].type, ui::kMbOk | ui::kMbIconStop);
    EXPECT_EQ(bannerDuringBox, "");
    EXPECT_TRUE(formattedBeforeBox);
  }
}

TEST_F(VersionCheckTest, ver_data_that_cannot_be_created_stops_the_check_before_the_request) {
  // As root, modes alone would not stop the write.
  fs::create_directory(m_scratch.File(kVersionCopyFileName));
  // No page is queued: the request must not be made, and one made all the same would count as a
  // test error.
  const LauncherRun run = RunLauncher([](HeadlessWindow& w, HeadlessBackend&) { w.PressEscape(); });
  EXPECT_TRUE(run.windowShown);
  ASSERT_EQ(run.boxes.size(), 1u);
  // Searches for the path only, because the rest of the text may differ.
  EXPECT_NE(run.boxes[0].text.find(m_scratch.File("ver.data").string()), std::string::npos)
      << run.boxes[0].text;
  EXPECT_EQ(run.boxes[0].type, ui::kMbOk | ui::kMbIconStop);
  EXPECT_TRUE(m_web.Urls().empty());
}

}  // namespace
}  // namespace kestrim::launcher
