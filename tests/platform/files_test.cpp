/*
 * Runs the file functions against real files in temporary directories and compares bytes on disk,
 * modes and error numbers. A failure arrives as a thrown TrappedError, which ErrorOf turns into a
 * plain number so that one expectation can check it. The reading tests cover line splitting, whole
 * files and records at an offset; the writing tests cover rewriting in place, replacing, appending
 * and writing at an offset. Some writer tests change the umask or the file-size limit, which
 * belong to the whole process, and set them back before later checks.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/exits.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Get;
using testing_support::Put;
using testing_support::TempDir;

// Gives 0 when body returns normally. Only TrappedError is caught, so an exception of another type
// still fails the calling test.
template <class Body> int16_t ErrorOf(Body&& body) {
  try {
    body();
  } catch (const platform::TrappedError& e) {
    EXPECT_EQ(e.Line, 0);
    return e.Number;
  }
  return 0;
}

TEST(FileExists, OnlyReadableNonDirectories) {
  TempDir dir;
  Put(dir / "a.txt", "x");
  fs::create_directories(dir.Path / "sub");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);  // must not wait for a writer
  EXPECT_NE(platform::FileExists(dir / "a.txt"), 0);
  EXPECT_EQ(platform::FileExists(dir / "missing"), 0);
  EXPECT_EQ(platform::FileExists(dir / "sub"), 0);
  // Here a regular file stands where a directory should be; that counts as absent and must not
  // throw.
  EXPECT_EQ(platform::FileExists(dir / "a.txt/x"), 0);
  EXPECT_EQ(platform::FileExists(""), 0);
  EXPECT_NE(platform::FileExists(dir / "fifo"), 0);
  // Root may read a file of mode 0, so this check holds only for other users.
  if (geteuid() != 0) {
    Put(dir / "secret", "x");
    chmod((dir / "secret").c_str(), 0);
    EXPECT_EQ(platform::FileExists(dir / "secret"), 0);
  }
}

TEST(ErrorNumbers, FromErrno) {
  TempDir dir;
  Put(dir / "file", "x");
  struct Case {
    int err;
    std::string path;
    int16_t number;
  };
  // The path matters for ENOENT: 53 when the directory part exists or is not given, 76 when it is
  // missing or is a plain file, as in file/missing.
  const std::vector<Case> kCases = {
      {ENOENT, dir / "missing", 53},
      {ENOENT, dir / "nodir/missing", 76},
      {ENOENT, dir / "file/missing", 76},
      {ENOENT, "", 53},
      {ENOENT, "relative-missing", 53},
      {ENOTDIR, dir / "file/x", 76},
      {EACCES, "", 70},
      {EPERM, "", 70},
      {ENOSPC, "", 61},
      {EDQUOT, "", 61},
      {EIO, "", 57},
      {EEXIST, "", 58},
      {ENAMETOOLONG, "", 64},
      {EBADF, "", 52},
      {EISDIR, "", 75},
      {EINVAL, "", 75},
      {EROFS, "", 75},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.err);
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::ErrorNumberFromErrno(c.err, c.path), c.number);
  }
}

TEST(TextFiles, AllThreeLineEnds) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // CR LF has to be taken as one end before a lone CR is: in a CR CR LF b the first CR ends "a"
  // and the pair ends an empty line. An end at the close of the text opens no further line, so
  // "x\n\n" gives two lines and an empty text none. The case with a NUL passes its length, as a
  // plain literal would stop there.
  const std::vector<Case> kCases = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},  // mixed, last line without an end
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"", {}},
      {"x\n\n", {"x", ""}},
      {std::string("n\0l\r\n", 5), {std::string("n\0l", 3)}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(platform::SplitLines(c.bytes), c.lines);
  }
  TempDir dir;
  Put(dir / "cfg", "DOOR.SYS\rBBS\nSysop\r\n");
  EXPECT_EQ(platform::ReadTextLines(dir / "cfg"),
            (std::vector<std::string>{"DOOR.SYS", "BBS", "Sysop"}));
}

TEST(TextFiles, ReadingPastTheEndIsError62) {
  TempDir dir;
  Put(dir / "cfg", "one\r\ntwo");
  platform::TextFile file;
  platform::OpenTextFile(file, dir / "cfg");
  EXPECT_TRUE(platform::HasNextLine(file));
  EXPECT_EQ(platform::ReadLine(file), "one");
  // The last line has no line end and still counts as a line.
  EXPECT_EQ(platform::ReadLine(file), "two");
  EXPECT_FALSE(platform::HasNextLine(file));
  EXPECT_EQ(ErrorOf([&] { platform::ReadLine(file); }), 62);
  platform::CloseTextFile(file);
  EXPECT_FALSE(platform::HasNextLine(file));
  // On a closed file the exact number is left open; it only has to be an error, not an empty line.
  EXPECT_NE(ErrorOf([&] { platform::ReadLine(file); }), 0);
  platform::TextFile missing;
  EXPECT_EQ(ErrorOf([&] { platform::OpenTextFile(missing, dir / "none.cfg"); }), 53);
  EXPECT_EQ(ErrorOf([&] { platform::OpenTextFile(missing, dir / "none/x.cfg"); }), 76);
  EXPECT_EQ(ErrorOf([&] { platform::ReadWholeFile(dir.Path.string()); }), 75);
  EXPECT_FALSE(missing.Open);
}

TEST(ReadWholeFile, BinaryBytesAndTheSizeCap) {
  TempDir dir;
  std::string all;
  // All 256 byte values, so NUL, CR and LF must come back without any text translation.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  Put(dir / "bin", all);
  EXPECT_EQ(platform::ReadWholeFile(dir / "bin"), all);

  // A file over 64 MiB is refused whole, never handed on in part (sparse: no disk used);
  // one of 64 MiB exactly is read.
  const size_t cap = size_t{64} << 20;
  Put(dir / "huge", "");
  fs::resize_file(dir.Path / "huge", cap + 1);
  // Caught here and not through ErrorOf because the path in the error is checked too. A call that
  // returns has to be reported by hand, or the test would pass.
  try {
    platform::ReadWholeFile(dir / "huge");
    ADD_FAILURE() << "a file over the limit was read";
  } catch (const platform::TrappedError& e) {
    EXPECT_EQ(e.Number, 7);  // "Out of Memory"
    EXPECT_EQ(e.Path, dir / "huge");
  }
  fs::resize_file(dir.Path / "huge", cap);
  EXPECT_EQ(platform::ReadWholeFile(dir / "huge").size(), cap);

  // A file whose size fstat gives as 0 (procfs) is still read to its end.
  const std::string smaps = platform::ReadWholeFile("/proc/self/smaps");
  // A reader that believed the size of 0 would return nothing; the lower bound also catches one
  // that stops after a short first read.
  EXPECT_GT(smaps.size(), 8192u);
  EXPECT_EQ(smaps.back(), '\n');
}

TEST(Writers, RewriteInPlaceTruncatesAndKeepsTheInode) {
  TempDir dir;
  const std::string path = dir / "DOOR.SYS";
  // The old content is longer than the 7 new bytes, so without truncation 93 of the x bytes would
  // remain.
  Put(path, std::string(100, 'x'));
  struct stat before {};
  stat(path.c_str(), &before);
  platform::RewriteInPlace(path, "COM1:\r\n");
  struct stat after {};
  stat(path.c_str(), &after);
  EXPECT_EQ(Get(path), "COM1:\r\n");
  // The same inode shows that the file itself was rewritten and no new one was renamed over it.
  EXPECT_EQ(before.st_ino, after.st_ino);
  platform::RewriteInPlace(dir / "new.def", "x");
  EXPECT_EQ(Get(dir / "new.def"), "x");
  EXPECT_EQ(ErrorOf([&] { platform::RewriteInPlace(dir / "gone/DOOR.SYS", "x"); }), 76);
}

TEST(Writers, ReplaceWholeSwapsTheFileAtomically) {
  TempDir dir;
  const std::string path = dir / "MODUSER.DAT";
  // A new file gets 0666 less the umask: 022 gives 0644, and 027 below gives 0640. The old mask is
  // kept to be set back.
  const mode_t saved_mask = umask(022);
  platform::ReplaceWhole(path, "first");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  umask(027);
  platform::ReplaceWhole(dir / "masked", "m");
  ASSERT_EQ(stat((dir / "masked").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  umask(saved_mask);

  chmod(path.c_str(), 0664);  // a sysop's group-writable file keeps its mode
  platform::ReplaceWhole(path, "second, longer");
  EXPECT_EQ(Get(path), "second, longer");
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);

  // Through a symbolic link the target is replaced and the link stays.
  fs::create_symlink(path, dir.Path / "link.dat");
  platform::ReplaceWhole(dir / "link.dat", "third");
  EXPECT_TRUE(fs::is_symlink(dir.Path / "link.dat"));
  EXPECT_EQ(Get(path), "third");

  EXPECT_EQ(ErrorOf([&] { platform::ReplaceWhole(dir / "gone/MODUSER.DAT", "x"); }), 76);
  // The three entries are MODUSER.DAT, masked and link.dat; a fourth would be a leftover.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 3)
      << "no temporary file is left behind";
}

TEST(Writers, ReplaceWholeFailureLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir / "music.dat";
  Put(path, "old songs");
  // A file-size limit makes the write of the temporary file fail part way, even as root.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // 64 bytes lie between the 9 of the old file and the 4096 of the new content, so the write
  // starts but cannot finish. Only the soft limit is lowered, as a process without privileges
  // could not raise the hard one again.
  small.rlim_cur = 64;
  // By default SIGXFSZ ends the process; when it is ignored, the write fails with EFBIG and the
  // error can be checked.
  ASSERT_NE(signal(SIGXFSZ, SIG_IGN), SIG_ERR);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int16_t number = ErrorOf([&] { platform::ReplaceWhole(path, std::string(4096, 'n')); });
  // Set back before the expectations, since the limit holds for every file this process writes.
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_NE(signal(SIGXFSZ, SIG_DFL), SIG_ERR);
  EXPECT_EQ(number, 75);
  EXPECT_EQ(Get(path), "old songs");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 1)
      << "the temporary file is removed";

  if (geteuid() != 0) {  // root writes into read-only directories
    fs::create_directories(dir.Path / "ro");
    Put(dir / "ro/MODUSER.DAT", "old");
    // The old file stays writable, but no new entry can be made beside it, so replacing must fail
    // with 70.
    chmod((dir / "ro").c_str(), 0555);
    EXPECT_EQ(ErrorOf([&] { platform::ReplaceWhole(dir / "ro/MODUSER.DAT", "new"); }), 70);
    chmod((dir / "ro").c_str(), 0755);
    EXPECT_EQ(Get(dir / "ro/MODUSER.DAT"), "old");
  }
}

TEST(Writers, AppendLineAddsOneWholeLineAtTheEnd) {
  TempDir dir;
  const std::string path = dir / "KARVEL.ERR";
  platform::AppendLine(path, "one\r\n");
  platform::AppendLine(path, "two\r\n");
  EXPECT_EQ(Get(path), "one\r\ntwo\r\n");
  struct stat st {};
  stat(path.c_str(), &st);
  // The umask can only be read by setting it, so it is set to 0 for a moment and then put back.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
  EXPECT_EQ(ErrorOf([&] { platform::AppendLine(dir.Path.string(), "x"); }), 75);
}

TEST(RecordFiles, ReadAtFillsPastTheEndWithZeros) {
  TempDir dir;
  const std::string path = dir / "music.dat";
  Put(path, "0123456789");
  struct Case {
    uint64_t offset;
    size_t size;
    std::string bytes;
    size_t got;
  };
  // The result has the size asked for and got counts the bytes that came from the file: offset 8
  // and size 4 in a file of 10 bytes give "89", two zeros and a count of 2.
  const std::vector<Case> kCases = {
      {0, 4, "0123", 4},
      {8, 4, std::string("89\0\0", 4), 2},
      {10, 3, std::string(3, '\0'), 0},
      {1000000, 2, std::string(2, '\0'), 0},
      {3, 0, "", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.offset);
    // Starts at a value no case expects, so a call that leaves the count unset is noticed even
    // where 0 is right.
    size_t got = 99;
    EXPECT_EQ(platform::ReadAt(path, c.offset, c.size, &got), c.bytes);
    EXPECT_EQ(got, c.got);
  }
  EXPECT_EQ(platform::FileSize(path), 10u);
  // A missing file and a directory have size 0 without an error, so the size alone does not tell
  // them from an empty file. ReadAt does throw for a missing one.
  EXPECT_EQ(platform::FileSize(dir / "missing"), 0u);
  EXPECT_EQ(platform::FileSize(dir.Path.string()), 0u);
  EXPECT_EQ(ErrorOf([&] { platform::ReadAt(dir / "missing", 0, 4); }), 53);
  // The end of this range wraps round: UINT64_MAX - 1 plus 4 is 2 in 64 bits, which would look
  // like a range inside the file.
  EXPECT_EQ(ErrorOf([&] { platform::ReadAt(path, UINT64_MAX - 1, 4); }), 63);
  EXPECT_EQ(ErrorOf([&] { platform::ReadAt(path, 0, SIZE_MAX); }), 63);
}

TEST(RecordFiles, WriteAtNeverTruncates) {
  TempDir dir;
  const std::string path = dir / "USERS.SYS";
  Put(path, "AAAAAAAAAA");
  platform::WriteAt(path, 2, "bb");
  EXPECT_EQ(Get(path), "AAbbAAAAAA");
  platform::WriteAt(path, 12, "cc");  // past the end: a gap of zeros, then the bytes
  EXPECT_EQ(Get(path), std::string("AAbbAAAAAA\0\0cc", 14));
  platform::WriteAt(dir / "new.dat", 0, "n");
  EXPECT_EQ(Get(dir / "new.dat"), "n");
  // With false as the last argument a missing file is an error, and the attempt must not leave an
  // empty one behind.
  EXPECT_EQ(ErrorOf([&] { platform::WriteAt(dir / "absent.dat", 0, "x", false); }), 53);
  EXPECT_FALSE(fs::exists(dir.Path / "absent.dat"));
  EXPECT_EQ(ErrorOf([&] { platform::WriteAt(dir / "gone/x.dat", 0, "x"); }), 76);
  // Offset plus one byte wraps to 0 here; it has to be refused before a byte is written.
  EXPECT_EQ(ErrorOf([&] { platform::WriteAt(path, UINT64_MAX, "x"); }), 63);
}

}  // namespace
