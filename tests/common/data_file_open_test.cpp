/*
 * Checks how OpenDataFile and ReadDataFile answer for regular files, FIFOs, folders, sockets,
 * links and absent names. A table pairs a function that makes "data" with open flags and an
 * expected outcome, and RunCases rebuilds the folder for each row, opens "data" and compares
 * descriptor, notRegular and errno. The table runs once as the current user and once through
 * RunAsOrdinaryUser. Two more tests cover what the table cannot hold: a FIFO that already has a
 * reader, and the length limit of a whole-file read.
 */
#include "common/data_file_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "file_test_helpers.h"
#include "scratch_dir.h"

namespace kestrim {
namespace {

using testing::InScratchDir;
using testing::RunAsOrdinaryUser;
using testing::ScratchDir;

constexpr int kRead = O_RDONLY;
// O_EXCL makes the open fail when the name already exists, so the row using it starts from an
// empty folder.
constexpr int kCreate = O_RDONLY | O_CREAT | O_EXCL;
// O_TRUNC empties a file at open, before any write, so a followed link would show as a target that
// lost its text.
constexpr int kRewrite = O_WRONLY | O_CREAT | O_TRUNC;
constexpr int kAppend = O_WRONLY | O_CREAT | O_APPEND;
// On Linux a FIFO opened with O_RDWR succeeds at once even with no other end, so only a look at
// the file type can refuse it.
constexpr int kLock = O_RDWR | O_CREAT;
constexpr char kKept[] = "kept as it was\n";

// Only Opened comes with a descriptor. The other three are told apart by notRegular being set, or
// by errno being ENOENT or EACCES with notRegular clear.
enum class Expect { Opened, NotRegular, Absent, Refused };

struct Case {
  const char* name;
  // Makes "data" (and whatever it points to) in the folder.
  std::function<void(const std::filesystem::path& folder)> make;
  int flags;
  Expect expect;
  // The file the case must leave as it was (kKept), when there is one.
  const char* untouched = nullptr;
  // The file the case must not create, when there is one.
  const char* notMade = nullptr;
};

void MakeRegular(const std::filesystem::path& folder) {
  ScratchDir::WriteFile(folder / "data", kKept);
}
// A failed ASSERT leaves only this function, not RunCases: the row then goes on without "data" and
// is reported as not holding.
void MakeFifo(const std::filesystem::path& folder) {
  ASSERT_EQ(::mkfifo((folder / "data").c_str(), 0600), 0);
}
void MakeFolder(const std::filesystem::path& folder) {
  std::filesystem::create_directory(folder / "data");
}
// The link text is relative, so it resolves against the folder that holds the link and names the
// "target" written beside it.
void MakeLinkToRegular(const std::filesystem::path& folder) {
  ScratchDir::WriteFile(folder / "target", kKept);
  std::filesystem::create_symlink("target", folder / "data");
}
// An open with O_CREAT that followed this link would create "target", which the row's notMade
// check looks for.
void MakeDanglingLink(const std::filesystem::path& folder) {
  std::filesystem::create_symlink("target", folder / "data");
}
// Opening /dev/null neither blocks nor fails, so the refusal has to come from the file type.
// Clearing up removes the link, not the device.
void MakeLinkToDevice(const std::filesystem::path& folder) {
  std::filesystem::create_symlink("/dev/null", folder / "data");
}
// bind() is what creates the name in the folder, and closing the descriptor does not remove it. On
// Linux open() on such a name fails with ENXIO, and the row still expects the answer to be
// notRegular.
void MakeSocket(const std::filesystem::path& folder) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / "data").string();
  // Strictly less, because the copy below takes size() + 1 bytes to include the ending NUL.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);  // the name stays
}
void MakeNothing(const std::filesystem::path& /*folder*/) {}
// The mode becomes 0200: the owner has no read bit, so reading gives EACCES to an ordinary user,
// though the file is regular.
void MakeWriteOnlyRegular(const std::filesystem::path& folder) {
  MakeRegular(folder);
  std::filesystem::permissions(folder / "data", std::filesystem::perms::owner_write);
}

// Rows do not depend on each other's order, since both names are cleared before each one. The link
// rows hold the main rule: a link to a regular file opens for reading, but kRewrite and kAppend
// must be refused and leave "target" alone.
const Case kCases[] = {
    {.name = "regular file, read", .make = MakeRegular, .flags = kRead, .expect = Expect::Opened},
    {.name = "regular file, appended to",
     .make = MakeRegular,
     .flags = kAppend,
     .expect = Expect::Opened},
    {.name = "regular file, locked", .make = MakeRegular, .flags = kLock, .expect = Expect::Opened},
    {.name = "absent, read", .make = MakeNothing, .flags = kRead, .expect = Expect::Absent},
    {.name = "absent, created", .make = MakeNothing, .flags = kCreate, .expect = Expect::Opened},
    {.name = "FIFO, read", .make = MakeFifo, .flags = kRead, .expect = Expect::NotRegular},
    {.name = "FIFO, rewritten", .make = MakeFifo, .flags = kRewrite, .expect = Expect::NotRegular},
    {.name = "FIFO, locked", .make = MakeFifo, .flags = kLock, .expect = Expect::NotRegular},
    {.name = "folder, read", .make = MakeFolder, .flags = kRead, .expect = Expect::NotRegular},
    {.name = "folder, appended to",
     .make = MakeFolder,
     .flags = kAppend,
     .expect = Expect::NotRegular},
    {.name = "link to a regular file, read",
     .make = MakeLinkToRegular,
     .flags = kRead,
     .expect = Expect::Opened},
    {.name = "link to a regular file, rewritten",
     .make = MakeLinkToRegular,
     .flags = kRewrite,
     .expect = Expect::NotRegular,
     .untouched = "target"},
    {.name = "link to a regular file, appended to",
     .make = MakeLinkToRegular,
     .flags = kAppend,
     .expect = Expect::NotRegular,
     .untouched = "target"},
    {.name = "link to nothing, created",
     .make = MakeDanglingLink,
     .flags = kRewrite,
     .expect = Expect::NotRegular,
     .notMade = "target"},
    {.name = "link to a device, read",
     .make = MakeLinkToDevice,
     .flags = kRead,
     .expect = Expect::NotRegular},
    {.name = "socket, read", .make = MakeSocket, .flags = kRead, .expect = Expect::NotRegular},
    {.name = "write-only regular file, read",
     .make = MakeWriteOnlyRegular,
     .flags = kRead,
     .expect = Expect::Refused},
};

// Runs every case in `folder`, one after the other; prints each one that does not hold. Runs
// in a child process as well, so it reports rather than asserts.
bool RunCases(const std::filesystem::path& folder) {
  bool allHold = true;
  // Records the failure and lets the run go on, so one case may print several lines and later
  // cases still run.
  const auto fail = [&allHold](const Case& c, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", c.name, why.c_str());
    allHold = false;
  };
  for (const Case& c : kCases) {
    std::error_code error;
    // A "target" left by an earlier row would make a notMade check fail wrongly. remove_all does
    // not follow links, and the error_code form does not throw.
    std::filesystem::remove_all(folder / "data", error);
    std::filesystem::remove_all(folder / "target", error);
    c.make(folder);
    // The root user may read a write-only file: the case holds only for an ordinary user.
    if (c.expect == Expect::Refused && ::geteuid() == 0) continue;
    // Cleared so that a value left by the clearing up or by make is not taken for this open's
    // error.
    errno = 0;
    const OpenedDataFile opened = OpenDataFile(folder / "data", c.flags, 0600);
    // Saved at once, since later library calls may change errno before it is compared or printed.
    const int openError = errno;
    switch (c.expect) {
      case Expect::Opened: {
        if (!opened) {
          fail(c, std::string("not opened: ") + std::strerror(openError));
          break;
        }
        // O_NONBLOCK is a file status flag and FD_CLOEXEC a descriptor flag, so they need two
        // separate fcntl queries.
        const int status = ::fcntl(opened.fd.Get(), F_GETFL);
        const int descriptor = ::fcntl(opened.fd.Get(), F_GETFD);
        if ((status & O_NONBLOCK) != 0) fail(c, "left non-blocking");
        if ((descriptor & FD_CLOEXEC) == 0) fail(c, "inherited by started programs");
        if (opened.notRegular) fail(c, "opened and said to be not regular");
        break;
      }
      case Expect::NotRegular:
        if (opened || !opened.notRegular) fail(c, "not refused as not a regular file");
        break;
      case Expect::Absent:
        if (opened || opened.notRegular || openError != ENOENT) fail(c, "not reported absent");
        break;
      case Expect::Refused:
        if (opened || opened.notRegular || openError != EACCES) {
          fail(c, "not refused for want of access");
        }
        break;
    }
    // Catches a refusal that comes too late: with kRewrite, a followed link would leave the file
    // empty instead of holding kKept.
    if (c.untouched != nullptr && ScratchDir::ReadFile(folder / c.untouched) != kKept) {
      fail(c, std::string(c.untouched) + " was changed through the link");
    }
    if (c.notMade != nullptr && std::filesystem::exists(folder / c.notMade)) {
      fail(c, std::string(c.notMade) + " was created through the link");
    }
  }
  return allHold;
}

class DataFileOpenTest : public InScratchDir {};

// A FIFO would block open() until a writer comes, which is how the programs hung: every case
// here ends at once or the alarm ends the test.
TEST_F(DataFileOpenTest, only_regular_files_open_and_links_are_not_followed_where_writing) {
  ::alarm(60);
  EXPECT_TRUE(RunCases(m_scratch.Path()));
  ::alarm(0);
}

// When the tests run as root, the run above skips the Refused row, so only a run under another
// user can check it.
TEST_F(DataFileOpenTest, an_ordinary_user_gets_the_same_answers) {
  ::alarm(60);
  EXPECT_EQ(RunAsOrdinaryUser(m_scratch.Path(), [this] { return RunCases(m_scratch.Path()); }), 1);
  ::alarm(0);
}

// A FIFO that some process holds open for reading lets open() for writing succeed: fstat is
// what refuses it then.
TEST_F(DataFileOpenTest, a_fifo_with_a_reader_is_refused_after_opening) {
  ASSERT_EQ(::mkfifo(m_scratch.File("data").c_str(), 0600), 0);
  // Without O_NONBLOCK this open would itself wait for a writer. The descriptor must stay open
  // until OpenDataFile returns, or the FIFO has no reader and a non-blocking open for writing
  // fails with ENXIO.
  const UniqueFd reader(::open(m_scratch.File("data").c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader);
  const OpenedDataFile opened = OpenDataFile(m_scratch.File("data"), kAppend, 0600);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(opened.notRegular);
}

// The steps share one name, so the order matters: "data" is first absent, then a FIFO, then a
// regular file once the FIFO is removed.
TEST_F(DataFileOpenTest, whole_file_read_reports_absent_not_regular_and_too_long) {
  EXPECT_TRUE(ReadDataFile(m_scratch.File("data")).absent);
  ASSERT_EQ(::mkfifo(m_scratch.File("data").c_str(), 0600), 0);
  const DataFileText fifo = ReadDataFile(m_scratch.File("data"));
  EXPECT_TRUE(fifo.notRegular);
  EXPECT_FALSE(fifo.text.has_value());
  std::filesystem::remove(m_scratch.File("data"));
  ScratchDir::WriteFile(m_scratch.File("data"), std::string(10000, 'x'));
  EXPECT_EQ(ReadDataFile(m_scratch.File("data")).text, std::string(10000, 'x'));
  // A limit cuts the text at one byte past it, which is how a caller sees that the file is too
  // long: limit 9999 gives 10000 bytes and limit 5000 gives 5001. A text no longer than its limit
  // is the whole file.
  EXPECT_EQ(ReadDataFile(m_scratch.File("data"), 9999).text->size(), 10000U);
  EXPECT_EQ(ReadDataFile(m_scratch.File("data"), 5000).text->size(), 5001U);
}

}  // namespace
}  // namespace kestrim
