// The bidder's reports beyond its window, driven by the real scheduler in simulated time: the
// history file's line for each attempt, a notification of each outcome with the status line's
// exact text, and the warnings about sleep and wake-up, told once without hiding an outcome.

#include "bidder/desktop_reports.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "bidder/attempt_history.h"
#include "bidder/bidder_templates.h"
#include "bidder_harness.h"
#include "recording_notifier.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;
using testing::BidderHarness;
using testing::ScratchDir;

// The harness with the real reports wired in, notifying a recorder. The history goes into the
// data folder, or into the scratch folder's `historyFolder` when one is named.
struct ReportingHarness {
  // Without a name the history shares the scratch folder with the bidder's own files. A named
  // folder is not created here, so a name that does not exist makes each history write fail while
  // the bidder itself still runs.
  explicit ReportingHarness(const std::string& historyFolder = {})
      : historyIn(historyFolder.empty() ? h.scratch.Path() : h.scratch.File(historyFolder)),
        reports(h.pc, notifier, historyIn) {
    // The dialog is built from this context, so the reports must be in place before a test
    // constructs it.
    h.context.attempts = &reports;
    // Only the confirmation address has its token right after the question mark, so "?uiid=" tells
    // that request from the ones before it.
    h.fakeWeb.ServeBy([](const std::string& url) -> std::optional<std::string> {
      if (url.find("?uiid=") != std::string::npos) {
        return std::string("<html>AcceptBid_HighBidder</html>\n");
      }
      // One page serves the sign-in page, the sign-in and the bid form alike.
      return std::string("<html>Welcome to eBay key=1</html>\n");
    });
  }
  // Members are built in the order declared here: the history folder needs the harness's scratch
  // folder, and the reports need the clock, the notifier and the folder. Moving one up would hand
  // out something not yet built.
  BidderHarness h;
  RecordingNotifier notifier;
  DataFolder historyIn;
  DesktopReports reports;
};

// The newline that ends the last line adds no empty entry, so "a\nb\n" gives two lines and the
// size of the result is the number of attempts written.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value of one name=value field of a history line, "<none>" without it.
std::string Field(const std::string& line, const std::string& name) {
  // Splitting at tabs alone keeps values with blanks whole, such as an outcome or a date.
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) {
    // The "=" belongs to the match, so a name that merely begins another field's name does not
    // match it.
    if (field.starts_with(name + "=")) return field.substr(name.size() + 1);
  }
  return "<none>";
}

// The auction in the second slot is due first, at 12:00:28 against 12:04:48, so both the
// notifications and the history lines must come in order of time and not of slot.
TEST(DesktopReports, each_attempt_leaves_one_history_line_and_one_notification_of_its_outcome) {
  ReportingHarness r;
  BidderHarness& h = r.h;
  BidSlots rows;
  rows[0] = h.Row("1111111111", 300, 12, 0, 10);  // site 12:05:00, fired at 12:04:48
  rows[1] = h.Row("9999999999", 0, 1, 0, 15);     // the test item: 45 s, no request at all
  h.WriteRows(rows);
  std::vector<std::string> shownOutcomes;
  // The script has to be registered before DoModal, which runs it on the window it opens.
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return r.notifier.shown.size() == 2; }, minutes{15}));
    // Read as soon as the second notification is out, so that it can be compared with that
    // notification's text.
    shownOutcomes.push_back(w.Text(kIdStatusLine));
    w.PressEscape();
  });
  CBidderDlg dialog(h.context);
  dialog.DoModal(h.windows);

  // Asserted again here because a failed ASSERT inside the lambda leaves only the lambda, and the
  // lines below index both entries.
  ASSERT_EQ(r.notifier.shown.size(), 2U);
  EXPECT_EQ(r.notifier.shown[0].text, "SUCCESSFUL BID ON ITEM 9999999999");
  EXPECT_EQ(r.notifier.shown[1].text, "SUCCESSFUL BID ON ITEM 1111111111");
  // Comparing whole vectors also proves that the script ran to its end exactly once.
  EXPECT_EQ(shownOutcomes, std::vector<std::string>{r.notifier.shown[1].text});
  for (const auto& shown : r.notifier.shown) EXPECT_EQ(shown.urgency, NotificationUrgency::Normal);

  const std::vector<std::string> lines =
      Lines(ScratchDir::ReadFile(h.scratch.File(kHistoryFileName)));
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(Field(lines[0], "item"), "9999999999");
  EXPECT_EQ(Field(lines[0], "planned"), "2026-06-15 12:00:28.000");
  // The test item sends nothing, so its steps hold "-" rather than a time; a sample across the
  // four steps stands for the rest.
  for (const char* field : {"A.sent", "B.answered", "C.date", "D.sent", "D.answered"}) {
    EXPECT_EQ(Field(lines[0], field), "-") << field;
  }
  EXPECT_EQ(Field(lines[0], "outcome"), "SUCCESSFUL BID ON ITEM 9999999999");

  EXPECT_EQ(Field(lines[1], "item"), "1111111111");
  EXPECT_EQ(Field(lines[1], "planned"), "2026-06-15 12:04:48.000");
  // The chain runs planned, A sent, A answered, B sent and so on to D answered. The texts have a
  // fixed width with the largest unit first, so comparing them as strings compares the times.
  std::string previous = Field(lines[1], "planned");
  for (const char* step : {"A", "B", "C", "D"}) {
    SCOPED_TRACE(step);
    const std::string sent = Field(lines[1], std::string(step) + ".sent");
    const std::string answered = Field(lines[1], std::string(step) + ".answered");
    // In the planned second, in order; the fake site sends no Date header.
    EXPECT_TRUE(sent.starts_with("2026-06-15 12:04:48.")) << sent;
    EXPECT_LE(previous, sent);
    EXPECT_LE(sent, answered);
    EXPECT_EQ(Field(lines[1], std::string(step) + ".date"), "-");
    previous = answered;
  }
  EXPECT_EQ(Field(lines[1], "outcome"), "SUCCESSFUL BID ON ITEM 1111111111");

  struct stat status {};
  ASSERT_EQ(stat(h.scratch.File(kHistoryFileName).c_str(), &status), 0);
  // The mask drops the file type but keeps the set-ID and sticky bits, so those must be clear too.
  EXPECT_EQ(status.st_mode & 07777, 0600U);
  // Times and texts only: no request, so no password or cookie.
  EXPECT_EQ(ScratchDir::ReadFile(h.scratch.File(kHistoryFileName)).find("pass"), std::string::npos);
}

// The history's times are the site's, by its clock: with the PC's clock off by a fraction of
// a second or more, the first request still shows the planned site instant it left at.
TEST(DesktopReports, history_times_follow_the_site_clock_not_the_pc_clock) {
  const milliseconds siteAhead[] = {0ms, 2400ms, -1300ms};
  for (const milliseconds ahead : siteAhead) {
    SCOPED_TRACE(ahead.count());
    // A new harness for each offset brings its own scratch folder, so exactly one line is expected
    // in each round.
    ReportingHarness r;
    BidderHarness& h = r.h;
    h.siteClock.SetOffset(hours{-7} + ahead);  // the site's zone (June), plus its lead
    BidSlots rows;
    rows[0] = h.Row("1111111111", 300, 12, 0, 10);
    h.WriteRows(rows);
    h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
      ASSERT_TRUE(h.RunUntil(
          w, [&] { return r.notifier.shown.size() == 1; }, minutes{15}));
      w.PressEscape();
    });
    CBidderDlg dialog(h.context);
    dialog.DoModal(h.windows);

    const std::vector<std::string> lines =
        Lines(ScratchDir::ReadFile(h.scratch.File(kHistoryFileName)));
    ASSERT_EQ(lines.size(), 1U);
    // Simulated time stands still while the placement runs: every request at the instant.
    const std::string planned = Field(lines[0], "planned");
    // With the site 2400 ms ahead, the PC clock reads 2.4 s less than the site at the moment of
    // firing. Times taken from the PC clock would therefore miss the planned text by 2.4 s, and
    // equality to the millisecond shows that the offset was applied.
    for (const char* field : {"A.sent", "A.answered", "D.sent", "D.answered"}) {
      EXPECT_EQ(Field(lines[0], field), planned) << field;
    }
  }
}

TEST(DesktopReports, a_history_line_that_cannot_be_written_is_told_with_the_outcome) {
  // The rows still go into the scratch folder itself, so only the history write fails.
  ReportingHarness r("no-such-folder");
  BidderHarness& h = r.h;
  BidSlots rows;
  rows[0] = h.Row("9999999999", 0, 1, 0, 15);
  h.WriteRows(rows);
  std::string status;
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return r.notifier.shown.size() == 1; }, minutes{2}));
    // One more turn of the timers, so that the text read is what stays on the line after the
    // outcome was reported.
    w.RunTimers();
    status = w.Text(kIdStatusLine);
    w.PressEscape();
  });
  CBidderDlg dialog(h.context);
  dialog.DoModal(h.windows);
  EXPECT_EQ(status, std::string("SUCCESSFUL BID ON ITEM 9999999999") + kHistoryNotSavedSuffix);
  // The failed write gets no notification of its own: its suffix travels inside the outcome's
  // text.
  ASSERT_EQ(r.notifier.shown.size(), 1U);
  EXPECT_EQ(r.notifier.shown[0].text, status);
  EXPECT_TRUE(r.reports.HistoryFailed());
}

TEST(DesktopReports, a_missing_wake_timer_is_told_once_and_never_hides_an_outcome) {
  ReportingHarness r;
  BidderHarness& h = r.h;
  // Holds for the whole run, so the attempt made for the second auction fails as well.
  h.power.wakeTimerResult = false;
  BidSlots rows;
  rows[0] = h.Row("9999999999", 60, 1, 0, 15);
  rows[1] = h.Row("1111111111", 600, 12, 0, 10);
  h.WriteRows(rows);
  std::vector<std::string> statusLines;
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    w.RunTimers();  // loaded, first auction chosen
    statusLines.push_back(w.Text(kIdStatusLine));
    // Two notifications by now: first the wake-up warning, then the outcome of the first auction.
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return r.notifier.shown.size() == 2; }, minutes{2}));
    w.RunTimers();  // the next auction is loaded: the wake timer fails again
    statusLines.push_back(w.Text(kIdStatusLine));
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return r.notifier.shown.size() == 3; }, minutes{15}));
    statusLines.push_back(w.Text(kIdStatusLine));
    w.PressEscape();
  });
  CBidderDlg dialog(h.context);
  dialog.DoModal(h.windows);

  // One attempt for each auction. Without this check, a single warning could also mean that the
  // timer was set only once.
  ASSERT_EQ(h.power.wakeTimes.size(), 2U);
  // The middle entry is the important one: the second failure neither replaces the first outcome
  // nor adds a suffix to it.
  EXPECT_EQ(statusLines,
            (std::vector<std::string>{kNoWakeWarning, "SUCCESSFUL BID ON ITEM 9999999999",
                                      "SUCCESSFUL BID ON ITEM 1111111111"}));
  ASSERT_EQ(r.notifier.shown.size(), 3U);
  EXPECT_EQ(r.notifier.shown[0].text, kNoWakeWarning);
  EXPECT_EQ(r.notifier.shown[0].urgency, NotificationUrgency::Critical);
  EXPECT_EQ(r.notifier.shown[1].text, "SUCCESSFUL BID ON ITEM 9999999999");
  EXPECT_EQ(r.notifier.shown[2].text, "SUCCESSFUL BID ON ITEM 1111111111");
}

TEST(DesktopReports, warnings_join_the_status_line_and_each_is_told_once) {
  // One call of PowerChecked. The checks of a case run in order on the same reports object,
  // because what was told earlier decides what is told now.
  struct Check {
    bool keptAwake;
    bool wakeTimerSet;
    // Passed by reference, so the same string carries the text in and the result out.
    std::string statusBefore;
    std::string statusAfter;
  };
  struct Case {
    const char* name;
    std::vector<Check> checks;
    // The notifications of all the checks of the case together, in order.
    std::vector<std::string> notified;
  };
  const std::string outcome = "YOU WERE OUTBIDDED ON ITEM 1111111111";
  // A warning joins existing text after " - " and takes the place of an empty or blank line. Each
  // of the two troubles is remembered separately: after keep-awake alone was told, a check with
  // both failing gives only the wake-up text, while both failing for the first time give the one
  // combined text and count as told together.
  const Case cases[] = {
      {.name = "all well: nothing",
       .checks = {{true, true, "", ""}, {true, true, outcome, outcome}},
       .notified = {}},
      {.name = "no wake-up, then again: once, after the outcome that the line shows",
       .checks = {{true, true, "", ""},
                  {true, false, outcome, outcome + " - " + kNoWakeWarning},
                  {true, false, outcome, outcome}},
       .notified = {kNoWakeWarning}},
      {.name = "no keep-awake on a blank line",
       .checks = {{false, true, "   ", kNoKeepAwakeWarning}, {false, true, "", ""}},
       .notified = {kNoKeepAwakeWarning}},
      {.name = "both at once, one text",
       .checks = {{false, false, "", kNoPowerWarning}, {false, false, "", ""}},
       .notified = {kNoPowerWarning}},
      {.name = "one, then the other later",
       .checks = {{false, true, "", kNoKeepAwakeWarning}, {false, false, "", kNoWakeWarning}},
       .notified = {kNoKeepAwakeWarning, kNoWakeWarning}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualPcClock clock{sys_days{year{2026} / June / 15}};
    RecordingNotifier notifier;
    // New for each case, since it remembers the warnings told. The folder need not exist because
    // no attempt is recorded here.
    DesktopReports reports(clock, notifier, DataFolder("/nonexistent"));
    for (const Check& check : c.checks) {
      std::string status = check.statusBefore;
      reports.PowerChecked(check.keptAwake, check.wakeTimerSet, status);
      EXPECT_EQ(status, check.statusAfter);
    }
    std::vector<std::string> notified;
    for (const auto& shown : notifier.shown) {
      notified.push_back(shown.text);
      EXPECT_EQ(shown.urgency, NotificationUrgency::Critical);
    }
    EXPECT_EQ(notified, c.notified);
  }
}

TEST(AttemptHistory, line_has_every_field_in_order_and_outside_text_cannot_break_it) {
  using system_clock = std::chrono::system_clock;
  // 19:00 UTC is 12:00 site time in June, at UTC - 7, so 43002 ms later appears as 12:00:43.002.
  // The planned time is already site time and is printed unshifted.
  const system_clock::time_point utc = sys_days{year{2026} / June / 15} + hours{19};
  AttemptRecord record{.item = "1000000001", .planned = DateTime(2026, 6, 15, 12, 0, 43)};
  record.requests[0] = {
      .sent = utc + 43002ms, .answered = utc + 43031ms, .date = "Mon, 15 Jun 2026 19:00:43 GMT"};
  // Sent but never answered: the sending time is kept while the other two fields become "-". The
  // third and fourth requests are left untouched and show "-" throughout.
  record.requests[1] = {.sent = utc + 43032ms, .answered = {}, .date = {}};
  // The trailing blanks are part of the message and must survive into the line.
  record.outcome = "INVALID PASSWORD OR EBAY ID        ";
  EXPECT_EQ(HistoryLine(record),
            "item=1000000001\tplanned=2026-06-15 12:00:43.000"
            "\tA.sent=2026-06-15 12:00:43.002\tA.answered=2026-06-15 12:00:43.031"
            "\tA.date=Mon, 15 Jun 2026 19:00:43 GMT"
            "\tB.sent=2026-06-15 12:00:43.032\tB.answered=-\tB.date=-"
            "\tC.sent=-\tC.answered=-\tC.date=-\tD.sent=-\tD.answered=-\tD.date=-"
            "\toutcome=INVALID PASSWORD OR EBAY ID        "
            "\tclock.offset=-\tclock.delay=-\tclock.readings=-\n");

  // The reading the bid was timed by, and those it was chosen from.
  const auto reading = [&record](nanoseconds offset, std::optional<nanoseconds> delay) {
    // A reading without a round-trip delay stands for the PC clock alone, with no answer from the
    // time server.
    return SiteTime{.civil = record.planned, .offset = offset, .roundTripDelay = delay};
  };
  record.clockAnchor = reading(412345us, 6250us);
  // Offsets are printed in milliseconds with a sign and one decimal: 430050 us gives +430.1ms, and
  // three hours plus 1500 us behind gives -10800001.5ms. A delay of 99999 us rounds up to 100.0ms.
  // A missing reading and one without a delay both print "-", but each keeps its place in the
  // list.
  record.clockReadings = {reading(430'050us, 48ms), std::nullopt, reading(412345us, 6250us),
                          reading(-3h - 1500us, 99999us), reading(0ns, std::nullopt)};
  const std::string traced = HistoryLine(record);
  EXPECT_TRUE(traced.ends_with(
      "\toutcome=INVALID PASSWORD OR EBAY ID        \tclock.offset=+412.3ms\tclock.delay=6.2ms"
      "\tclock.readings=+430.1ms/48.0ms,-,+412.3ms/6.2ms,-10800001.5ms/100.0ms,-\n"))
      << traced;
  // A bid timed by the PC clock alone (no answer of the time server).
  record.clockAnchor = reading(0ns, std::nullopt);
  record.clockReadings = {reading(0ns, std::nullopt), std::nullopt};
  // The offset of 0 is not printed as +0.0ms, which would look like a measured one.
  EXPECT_TRUE(
      HistoryLine(record).ends_with("\tclock.offset=-\tclock.delay=-\tclock.readings=-,-\n"));
  record.clockAnchor.reset();
  record.clockReadings.clear();

  // Winter: site time is UTC - 8.
  EXPECT_EQ(SiteTimeText(sys_days{year{2026} / January / 1} + 5h + 999ms),
            "2025-12-31 21:00:00.999");

  record.item = "1\t2\n3";
  // A carriage return and an escape character are covered as well as the line feed.
  record.requests[0].date = "Mon,\r\n15\x1b";
  record.outcome = "A\nB";
  const std::string hostile = HistoryLine(record);
  // The one newline left is the line's own end.
  EXPECT_EQ(std::count(hostile.begin(), hostile.end(), '\n'), 1);
  // Eighteen fields need 17 separators: item, planned, twelve for the four requests, outcome and
  // three for the clock. One more would mean that a tab from outside got through.
  EXPECT_EQ(std::count(hostile.begin(), hostile.end(), '\t'), 17);
  // Each control character becomes one question mark, so the length of the text is kept.
  EXPECT_NE(hostile.find("item=1?2?3\t"), std::string::npos);
  EXPECT_NE(hostile.find("A.date=Mon,??15?\t"), std::string::npos);
  EXPECT_NE(hostile.find("outcome=A?B\tclock.offset="), std::string::npos);
}

TEST(AttemptHistory, file_is_appended_and_kept_to_its_owner) {
  ScratchDir scratch;
  const std::filesystem::path history = scratch.File(kHistoryFileName);
  // The first call has to create the file, the second to add to it without cutting it.
  ASSERT_TRUE(AppendHistoryLine("one\n", history));
  ASSERT_TRUE(AppendHistoryLine("two\n", history));
  EXPECT_EQ(ScratchDir::ReadFile(history), "one\ntwo\n");
  struct stat status {};
  ASSERT_EQ(stat(history.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600U);

  // A file left readable by others is narrowed at the next line.
  ASSERT_EQ(chmod(history.c_str(), 0644), 0);
  ASSERT_TRUE(AppendHistoryLine("three\n", history));
  ASSERT_EQ(stat(history.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600U);

  // Never through a link, never into something that is not a plain file.
  std::filesystem::create_symlink("elsewhere.txt", scratch.File("linked.txt"));
  // The link points to a file that does not exist. Following it could create that file, so its
  // absence is checked as well as the refusal.
  EXPECT_FALSE(AppendHistoryLine("x\n", scratch.File("linked.txt")));
  EXPECT_FALSE(std::filesystem::exists(scratch.File("elsewhere.txt")));
  std::filesystem::create_directory(scratch.File("folder.txt"));
  EXPECT_FALSE(AppendHistoryLine("x\n", scratch.File("folder.txt")));
}

TEST(AttemptHistory, an_ordinary_user_gets_an_owner_only_file_whatever_the_umask) {
  // Changing to another user and dropping groups needs root's rights.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  ScratchDir scratch;
  const std::filesystem::path history = scratch.File(kHistoryFileName);
  // The scratch folder belongs to root here, so the other user needs write permission to create a
  // file in it.
  ASSERT_EQ(chmod(scratch.Path().c_str(), 0777), 0);
  // Giving up root cannot be undone, so a child process does it and the test itself keeps its
  // rights for the checks and the cleanup.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As nobody, with a umask that would leave the file open to everyone.
    umask(0);
    // Groups go first and the user last, because without root's user ID the process may no longer
    // change its groups. Setting the real, effective and saved IDs leaves no way back, and a
    // failed step stops the chain before the file is written.
    const bool ok = setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
                    setresuid(65534, 65534, 65534) == 0 && AppendHistoryLine("one\n", history);
    // Leaves without running destructors or exit handlers, so the child does not clean up or
    // report on behalf of the test process.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status has a meaning only after a normal exit, hence the order of the two conditions.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  struct stat file {};
  ASSERT_EQ(stat(history.c_str(), &file), 0);
  // Shows that the unprivileged child created the file, not root.
  EXPECT_EQ(file.st_uid, 65534U);
  // The child's umask of 0 removes nothing, so the narrow mode must come from the writing code
  // itself.
  EXPECT_EQ(file.st_mode & 07777, 0600U);
  EXPECT_EQ(ScratchDir::ReadFile(history), "one\n");
}

}  // namespace
}  // namespace kestrim::bidder
