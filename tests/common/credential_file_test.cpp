#include "common/credential_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "file_test_helpers.h"
#include "scratch_dir.h"

namespace kestrim {
namespace {

namespace fs = std::filesystem;
using testing::FolderEntries;
using testing::InScratchDir;
using testing::ReadGolden;
using testing::RunAsOrdinaryUser;
using testing::RunWithFileSizeLimit;
using testing::ScratchDir;

// The key the golden file was made with.
const std::string kKey = "T3st-Key_0123456789abcdefgh!";

unsigned Byte(const std::string& file, std::size_t offset) {
  // The cast keeps bytes of 128 and more positive where char is signed. With at(), an offset past
  // the end throws instead of reading beyond the file.
  return static_cast<unsigned char>(file.at(offset));
}

// One 30-byte record with length byte `n` and the given text area bytes.
std::string RawRecord(const std::string& textArea, unsigned n) {
  std::string record = textArea;
  // The padding comes first and the length byte second, so n can contradict the text, as in a
  // record of length 0 over 26 filled bytes.
  record.resize(30, '\0');
  record[26] = static_cast<char>(n);
  return record;
}

// `text` scrambled with the key, as a record.
std::string ScrambledRecord(const std::string& text) {
  std::string area = text;
  // Text byte i is combined with key byte i and the key does not start over, so the text must not
  // be longer than the key. The same XOR applied again gives the text back.
  for (std::size_t i = 0; i < area.size(); ++i) area[i] = static_cast<char>(area[i] ^ kKey[i]);
  return RawRecord(area, static_cast<unsigned>(text.size()));
}

mode_t FileMode(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A null notice means that there is nothing to tell the user and becomes an empty text. As
// strings, two notices are compared by their words and not by their addresses.
std::string NoticeText(const char* notice) { return notice != nullptr ? notice : ""; }
std::string NoticeText(const CredentialRead& read) {
  return NoticeText(CredentialFileNotice(read));
}

// The file has a fixed relative name, so every test needs a folder of its own to keep files and
// modes from carrying over.
class CredentialFileTest : public InScratchDir {};

TEST_F(CredentialFileTest, written_file_matches_the_golden_file) {
  CredentialFile::Write(m_scratch.Folder(), "ann.bidder", "s3cret pass", kKey);
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(CredentialFile::kFileName)), ReadGolden("wor.txt"));
}

TEST_F(CredentialFileTest, twenty_five_byte_user_id_fills_the_text_area_up_to_its_zero_byte) {
  const std::string userId = "abcdefghijklmnopqrstuvwxy";
  ASSERT_EQ(userId.size(), 25u);
  CredentialFile::Write(m_scratch.Folder(), userId, "pw", kKey);
  const std::string file = ScratchDir::ReadFile(m_scratch.File(CredentialFile::kFileName));
  ASSERT_EQ(file.size(), 60u);
  for (std::size_t i = 0; i < 25; ++i) {
    EXPECT_EQ(Byte(file, i), static_cast<unsigned char>(userId[i] ^ kKey[i])) << i;
  }
  EXPECT_EQ(Byte(file, 25), 0u);
  EXPECT_EQ(Byte(file, 26), 25u);
  for (std::size_t i = 27; i < 30; ++i) EXPECT_EQ(Byte(file, i), 0u) << i;
}

TEST_F(CredentialFileTest, only_zero_bytes_follow_each_text) {
  CredentialFile::Write(m_scratch.Folder(), "a.rather.long.user.id", "pw", kKey);
  const std::string file = ScratchDir::ReadFile(m_scratch.File(CredentialFile::kFileName));
  ASSERT_EQ(file.size(), 60u);
  struct Record {
    std::size_t start, textLength;
  };
  for (const Record r :
       {Record{.start = 0, .textLength = 21}, Record{.start = 30, .textLength = 2}}) {
    for (std::size_t i = r.textLength; i < 30; ++i) {
      if (i == 26) continue;
      EXPECT_EQ(Byte(file, r.start + i), 0u) << "record at " << r.start << ", byte " << i;
    }
    EXPECT_EQ(Byte(file, r.start + 26), r.textLength);
  }
}

TEST_F(CredentialFileTest, text_byte_equal_to_the_key_byte_is_stored_as_zero_and_reads_back) {
  const std::string userId = kKey.substr(0, 4) + "x";  // bytes 0..3 equal the key's
  const std::string password = "P" + kKey.substr(1, 2);
  CredentialFile::Write(m_scratch.Folder(), userId, password, kKey);
  const std::string file = ScratchDir::ReadFile(m_scratch.File(CredentialFile::kFileName));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Byte(file, i), 0u) << i;
  EXPECT_EQ(Byte(file, 31), 0u);
  EXPECT_EQ(Byte(file, 32), 0u);
  const Credentials read = CredentialFile::Read(m_scratch.Folder(), kKey);
  EXPECT_EQ(read.userId, userId);
  EXPECT_EQ(read.password, password);
}

TEST_F(CredentialFileTest, texts_read_back_byte_for_byte_from_a_sixty_byte_file) {
  struct Case {
    std::string userId, password;
  };
  const Case cases[] = {
      {.userId = "ann.bidder", .password = "s3cret pass"},
      {.userId = "", .password = ""},
      {.userId = "u", .password = std::string(25, 'p')},
      {.userId = std::string(25, '~'), .password = "&=# %"},
      {.userId = "\xff\x80\x01", .password = std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    CredentialFile::Write(m_scratch.Folder(), c.userId, c.password, kKey);
    EXPECT_EQ(fs::file_size(m_scratch.File(CredentialFile::kFileName)), 60u) << c.userId;
    const Credentials read = CredentialFile::Read(m_scratch.Folder(), kKey);
    EXPECT_EQ(read.userId, c.userId);
    EXPECT_EQ(read.password, c.password);
  }
}

// Sixty bytes of a fixed pseudo-random pattern, as a damaged disk block or a stray file might
// hold: a length byte of 25 or less with all-zero padding is very unlikely in such bytes.
std::string NoiseBytes(std::size_t size) {
  std::string bytes(size, '\0');
  unsigned state = 12345;  // fixed seed, the same bytes every run
  for (char& b : bytes) {
    // Unsigned arithmetic wraps around by definition, so the sequence is the same everywhere. The
    // byte is taken from bits 16 to 23, as the low bits of such a generator repeat after a short
    // period.
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 16);
  }
  return bytes;
}

TEST_F(CredentialFileTest, file_not_as_written_is_damaged_and_gives_no_texts) {
  const std::string user = ScrambledRecord("ann");
  const std::string pass = ScrambledRecord("secret");
  std::string paddedUser = user;
  paddedUser[10] = 'x';  // after the text, before the length byte
  std::string tailedPass = pass;
  tailedPass[28] = 1;  // one of the three zero bytes after the length byte
  using State = CredentialFileState;
  struct Case {
    const char* what;
    std::string contents;
    std::string key;
    State state;
    Credentials expected;
  };
  const Case cases[] = {
      {.what = "empty file", .contents = "", .key = kKey, .state = State::Ok, .expected = {}},
      {.what = "both records",
       .contents = user + pass,
       .key = kKey,
       .state = State::Ok,
       .expected = {"ann", "secret"}},
      {.what = "length 0 over a zero text area",
       .contents = RawRecord("", 0) + pass,
       .key = kKey,
       .state = State::Ok,
       .expected = {"", "secret"}},
      {.what = "29 bytes", .contents = user.substr(0, 29), .key = kKey, .state = State::Damaged},
      {.what = "one record", .contents = user, .key = kKey, .state = State::Damaged},
      {.what = "59 bytes",
       .contents = user + pass.substr(0, 29),
       .key = kKey,
       .state = State::Damaged},
      {.what = "bytes after both records",
       .contents = user + pass + "tail",
       .key = kKey,
       .state = State::Damaged},
      {.what = "length 0 over a filled text area",
       .contents = RawRecord(std::string(26, 'x'), 0) + pass,
       .key = kKey,
       .state = State::Damaged},
      {.what = "length 26",
       .contents = RawRecord(std::string(26, 'x'), 26) + pass,
       .key = kKey,
       .state = State::Damaged},
      {.what = "length 255",
       .contents = user + RawRecord(std::string(26, 'x'), 255),
       .key = kKey,
       .state = State::Damaged},
      {.what = "length beyond the key",
       .contents = user + pass,
       .key = "T3st",
       .state = State::Damaged},
      {.what = "text area not zero after the text",
       .contents = paddedUser + pass,
       .key = kKey,
       .state = State::Damaged},
      {.what = "bytes after the length byte not zero",
       .contents = user + tailedPass,
       .key = kKey,
       .state = State::Damaged},
      {.what = "60 bytes of noise",
       .contents = NoiseBytes(60),
       .key = kKey,
       .state = State::Damaged},
  };
  for (const Case& c : cases) {
    ScratchDir::WriteFile(m_scratch.File(CredentialFile::kFileName), c.contents);
    const CredentialRead read = CredentialFile::Read(m_scratch.Folder(), c.key);
    EXPECT_EQ(read.state, c.state) << c.what;
    EXPECT_EQ(read.userId, c.expected.userId) << c.what;
    EXPECT_EQ(read.password, c.expected.password) << c.what;
    if (c.state == State::Damaged) {
      EXPECT_STREQ(CredentialFileNotice(read), kCredentialFileDamagedMessage) << c.what;
    }
  }
}

TEST_F(CredentialFileTest, read_creates_a_missing_file_empty_for_the_owner_only) {
  const mode_t previous = ::umask(0);  // the mode must not depend on the umask
  const Credentials read = CredentialFile::Read(m_scratch.Folder(), kKey);
  ::umask(previous);
  EXPECT_EQ(read.userId, "");
  EXPECT_EQ(read.password, "");
  EXPECT_TRUE(CredentialFile::Exists(m_scratch.Folder()));
  EXPECT_EQ(fs::file_size(m_scratch.File(CredentialFile::kFileName)), 0u);
  EXPECT_EQ(FileMode(m_scratch.File(CredentialFile::kFileName)), 0600u);
}

TEST_F(CredentialFileTest, written_file_is_for_the_owner_only_even_over_a_readable_one) {
  ScratchDir::WriteFile(m_scratch.File(CredentialFile::kFileName), "old");
  fs::permissions(m_scratch.File(CredentialFile::kFileName), fs::perms(0644));
  CredentialFile::Write(m_scratch.Folder(), "ann", "pw", kKey);
  EXPECT_EQ(FileMode(m_scratch.File(CredentialFile::kFileName)), 0600u);
}

// Reads files of each mode and checks what the read did to the mode and reported. Returns
// whether every case held, printing the ones that did not (it also runs in a child process,
// where a gtest assertion would not be seen).
bool OpenFilesAreMadeOwnerOnly(const DataFolder& folder) {
  const fs::path file = folder.File(CredentialFile::kFileName);
  using Access = CredentialFileAccess;
  struct Case {
    mode_t before, after;
    Access access;
    const char* notice;
    bool empty = false;  // holds no secret: fixed without a word
  };
  const Case cases[] = {
      {.before = 0644,
       .after = 0600,
       .access = Access::MadeOwnerOnly,
       .notice = kCredentialFileMadePrivateMessage},
      {.before = 0660,
       .after = 0600,
       .access = Access::MadeOwnerOnly,
       .notice = kCredentialFileMadePrivateMessage},
      {.before = 0604,
       .after = 0600,
       .access = Access::MadeOwnerOnly,
       .notice = kCredentialFileMadePrivateMessage},
      {.before = 0600, .after = 0600, .access = Access::OwnerOnly, .notice = nullptr},
      {.before = 0400, .after = 0400, .access = Access::OwnerOnly, .notice = nullptr},
      {.before = 0644,
       .after = 0600,
       .access = Access::OwnerOnly,
       .notice = nullptr,
       .empty = true},
  };
  bool all = true;
  for (const Case& c : cases) {
    ::unlink(file.c_str());
    if (c.empty) {
      ScratchDir::WriteFile(file, "");
    } else {
      CredentialFile::Write(folder, "ann", "pw", kKey);
    }
    ::chmod(file.c_str(), c.before);
    const CredentialRead read = CredentialFile::Read(folder, kKey);
    const bool held = read.state == CredentialFileState::Ok &&
                      read.userId == (c.empty ? "" : "ann") && read.access == c.access &&
                      FileMode(file) == c.after && NoticeText(read) == NoticeText(c.notice);
    if (!held) {
      std::fprintf(stderr, "mode %o as uid %u: now %o, access %d\n", c.before, ::geteuid(),
                   FileMode(file), static_cast<int>(read.access));
    }
    all = all && held;
  }
  return all;
}

TEST_F(CredentialFileTest, file_open_to_others_is_made_owner_only_when_read) {
  EXPECT_TRUE(OpenFilesAreMadeOwnerOnly(m_scratch.Folder()));
  EXPECT_EQ(RunAsOrdinaryUser(m_scratch.Path(),
                              [this] { return OpenFilesAreMadeOwnerOnly(m_scratch.Folder()); }),
            1)
      << "as an ordinary user";
}

TEST_F(CredentialFileTest, open_file_of_another_user_is_reported_as_still_open) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  CredentialFile::Write(m_scratch.Folder(), "ann", "pw", kKey);
  // Root's file, readable by everyone.
  ::chmod(m_scratch.File(CredentialFile::kFileName).c_str(), 0644);
  const int held = RunAsOrdinaryUser(m_scratch.Path(), [this] {
    const CredentialRead read = CredentialFile::Read(m_scratch.Folder(), kKey);
    return read.state == CredentialFileState::Ok && read.userId == "ann" &&
           read.access == CredentialFileAccess::OpenToOthers &&
           NoticeText(read) == kCredentialFileOpenMessage;
  });
  EXPECT_EQ(held, 1);
  EXPECT_EQ(FileMode(m_scratch.File(CredentialFile::kFileName)), 0644u);
}

// Writers of wor.txt take no lock, so only a temporary file old enough that no writer can still
// be filling it goes.
TEST_F(CredentialFileTest, write_removes_our_abandoned_temporary_files_but_not_fresh_ones) {
  ScratchDir::WriteFile(m_scratch.File("wor.txt.Old123"), "scrambled credentials");
  ScratchDir::WriteFile(m_scratch.File("wor.txt.New123"), "being written");
  ScratchDir::WriteFile(m_scratch.File("wor.txt.old"), "not ours");
  const auto twoMinutesAgo = fs::file_time_type::clock::now() - std::chrono::minutes{2};
  fs::last_write_time(m_scratch.File("wor.txt.Old123"), twoMinutesAgo);
  fs::last_write_time(m_scratch.File("wor.txt.old"), twoMinutesAgo);
  CredentialFile::Write(m_scratch.Folder(), "ann", "pw", kKey);
  EXPECT_EQ(FolderEntries(m_scratch.Path()),
            (std::vector<std::string>{"wor.txt", "wor.txt.New123", "wor.txt.old"}));
}

TEST_F(CredentialFileTest, exists_for_any_file_by_that_name) {
  EXPECT_FALSE(CredentialFile::Exists(m_scratch.Folder()));
  ScratchDir::WriteFile(m_scratch.File(CredentialFile::kFileName), "");
  EXPECT_TRUE(CredentialFile::Exists(m_scratch.Folder()));
}

TEST_F(CredentialFileTest, failed_write_names_the_full_path_and_the_system_error) {
  fs::create_directory(m_scratch.File(CredentialFile::kFileName));
  ScratchDir::WriteFile(m_scratch.File(CredentialFile::kFileName) / "keep", "kept");
  try {
    CredentialFile::Write(m_scratch.Folder(), "ann", "pw", kKey);
    FAIL() << "no error";
  } catch (const CredentialFileError& error) {
    const std::string message = error.what();
    const std::string fullPath = m_scratch.File(CredentialFile::kFileName).string();
    EXPECT_NE(message.find(fullPath), std::string::npos) << message;
    EXPECT_NE(message.find("Is a directory"), std::string::npos) << message;
  }
  EXPECT_EQ(FolderEntries(m_scratch.Path()), std::vector<std::string>{CredentialFile::kFileName});
}

TEST_F(CredentialFileTest, write_that_runs_out_of_space_leaves_the_old_file_intact) {
  CredentialFile::Write(m_scratch.Folder(), "ann", "pw", kKey);
  const std::string before = ScratchDir::ReadFile(m_scratch.File(CredentialFile::kFileName));
  const int written = RunWithFileSizeLimit(40, [this] {
    try {
      CredentialFile::Write(m_scratch.Folder(), "bob", "other", kKey);
      return true;
    } catch (const CredentialFileError&) {
      return false;
    }
  });
  EXPECT_EQ(written, 0) << "the write must fail with CredentialFileError";
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(CredentialFile::kFileName)), before);
  EXPECT_EQ(FolderEntries(m_scratch.Path()), std::vector<std::string>{CredentialFile::kFileName});
}

TEST_F(CredentialFileTest, texts_longer_than_25_bytes_are_refused_not_cut) {
  CredentialFile::Write(m_scratch.Folder(), "ann", "pw", kKey);
  const std::string before = ScratchDir::ReadFile(m_scratch.File(CredentialFile::kFileName));
  struct Case {
    std::string userId, password;
  };
  const Case cases[] = {
      {.userId = std::string(26, 'u'), .password = "pw"},
      {.userId = "ann", .password = std::string(40, 'p')},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(CredentialFile::Write(m_scratch.Folder(), c.userId, c.password, kKey),
                 CredentialFileError);
    EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(CredentialFile::kFileName)), before);
  }
}

// The user's own file that the user may not read (mode 0200): root could read it, so the read
// runs as an ordinary user.
TEST_F(CredentialFileTest, unreadable_file_gives_two_empty_texts) {
  const int held = RunAsOrdinaryUser(m_scratch.Path(), [this] {
    CredentialFile::Write(m_scratch.Folder(), "ann", "pw", kKey);
    ::chmod(m_scratch.File(CredentialFile::kFileName).c_str(), 0200);
    const CredentialRead read = CredentialFile::Read(m_scratch.Folder(), kKey);
    return read.state == CredentialFileState::Unreadable && read.userId.empty() &&
           read.password.empty() && NoticeText(read) == kCredentialFileUnreadableMessage;
  });
  EXPECT_EQ(held, 1);
}

// A FIFO of that name would block the reader until someone writes to it; a folder or a device
// holds no credentials either. None is opened for reading, and none is replaced.
TEST_F(CredentialFileTest, name_that_is_not_a_regular_file_is_refused_at_once) {
  const auto makeFifo = [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); };
  const auto makeFolder = [](const fs::path& file) { fs::create_directory(file); };
  const auto makeLinkToDevice = [](const fs::path& file) { fs::create_symlink("/dev/zero", file); };
  const auto makeLinkToNothing = [](const fs::path& file) { fs::create_symlink("nowhere", file); };
  const std::function<void(const fs::path&)> makers[] = {makeFifo, makeFolder, makeLinkToDevice,
                                                         makeLinkToNothing};
  ::alarm(60);  // a read that blocks ends the test
  for (const auto& make : makers) {
    fs::remove_all(m_scratch.File(CredentialFile::kFileName));
    make(m_scratch.File(CredentialFile::kFileName));
    const CredentialRead read = CredentialFile::Read(m_scratch.Folder(), kKey);
    EXPECT_EQ(read.state, CredentialFileState::NotRegular);
    EXPECT_EQ(read.userId, "");
    EXPECT_EQ(read.password, "");
    EXPECT_STREQ(CredentialFileNotice(read), "wor.txt IS NOT A REGULAR FILE");
    EXPECT_FALSE(fs::is_regular_file(m_scratch.File(CredentialFile::kFileName)));
  }
  ::alarm(0);
}

}  // namespace
}  // namespace kestrim
