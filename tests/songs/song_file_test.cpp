/*
 * Checks a file of 237-byte song records from opening it to rewriting it, then the editor's rules
 * that turn a typed reply into a changed file. The file tests put bytes into a temporary directory
 * of their own, so they share no state and can run in any order. Records are read through an open
 * SongFile by a number counted from 1. Changes go through ChangeSongFile, which hands the present
 * bytes to a callback and writes what that returns, under a lock. The editor rules work on plain
 * strings of bytes and fit into such a callback.
 */
#include "songs/song_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/exits.h"
#include "songs/editor_rules.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace songs {
namespace {

using testing_support::Get;
using testing_support::Put;

// Makes one record per character of the argument, so "ABC" gives 3 * 237 = 711 bytes. Clue and
// notes are the same in each record, so comparing two results shows which records are there, and
// in what order, by their answers alone.
std::string Songs(std::string_view answers) {
  std::string bytes;
  for (char c : answers) bytes += SongBytes(MakeSong("clue", "CDE", std::string(1, c)));
  return bytes;
}

TEST(SongFile, MovedItStaysOpenOnceAndClosesWithItsLastOwner) {
  testing_support::TempDir dir;
  Put(dir / "music.dat", Songs("AB"));
  SongFile first;
  ASSERT_TRUE(OpenSongFile(first, dir / "music.dat"));
  // The descriptor's number is kept here because it is the one proof, after two moves, that the
  // same open file was handed on and not opened again.
  const int fd = first.Fd.Get();
  SongFile moved(std::move(first));
  EXPECT_FALSE(first.Fd.IsOpen());
  EXPECT_EQ(SongFileSize(first), 0u);  // a moved-from file reads as none
  EXPECT_EQ(ReadSong(moved, 2).Answer.substr(0, 1), "B");
  SongFile assigned;
  ASSERT_TRUE(OpenSongFile(assigned, dir / "music.dat"));
  // Noted before the assignment, since afterwards no object holds this number any more.
  const int replaced = assigned.Fd.Get();
  assigned = std::move(moved);
  EXPECT_EQ(assigned.Fd.Get(), fd);
  // F_GETFD fails on a number that is not open. Nothing may open a file between the assignment and
  // this check: the system could hand out the same number again and the check would fail.
  EXPECT_LT(fcntl(replaced, F_GETFD), 0) << "the file it held before is closed";
  EXPECT_EQ(SongFileSize(assigned), 2 * 237u);
  { const SongFile last = std::move(assigned); }
  // The block above moved the file into a local whose destructor ran at the closing brace, so the
  // last owner is gone and the descriptor with it.
  EXPECT_LT(fcntl(fd, F_GETFD), 0);
}

TEST(SongFile, RecordsAtTheirOffsetsAndPastTheEndAsZeros) {
  testing_support::TempDir dir;
  Put(dir / "music.dat", Songs("AB") + "PART");  // a partial record
  SongFile file;
  ASSERT_TRUE(OpenSongFile(file, dir / "music.dat"));
  // Starts as true so that the false after record 2 proves ReadSong sets the flag on a full read
  // too, and does not merely raise it at the end.
  bool eof = true;
  EXPECT_EQ(ReadSong(file, 2, &eof).Answer, FieldText("B"));
  EXPECT_FALSE(eof);
  // Record 3 begins at 2 * 237 = 474 and the file ends at 478, so four bytes are read and the rest
  // of the record is zeros.
  const SongRecord part = ReadSong(file, 3, &eof);
  EXPECT_TRUE(eof);
  EXPECT_EQ(part.Clue.substr(0, 5), std::string("PART") + '\0');
  // Record 9 would begin at 8 * 237 = 1896, far past the end: nothing is read, and the result is a
  // whole record of zeros, not an error.
  EXPECT_EQ(SongBytes(ReadSong(file, 9, &eof)), std::string(237, '\0'));
  EXPECT_TRUE(eof);
}

TEST(SongFile, OpenedForReadingOnlyAndNeverCreated) {
  testing_support::TempDir dir;
  SongFile file;
  EXPECT_FALSE(OpenSongFile(file, dir / "music.dat"));
  EXPECT_FALSE(std::filesystem::exists(dir / "music.dat"));
  EXPECT_TRUE(SongFileMissing(dir / "music.dat"));
  EXPECT_EQ(ReadSongFile(dir / "music.dat"), std::nullopt);
  Put(dir / "music.dat", Songs("A"));
  ASSERT_TRUE(OpenSongFile(file, dir / "music.dat"));
  // The access mode is a value within the flags, not a bit of its own. O_RDONLY is 0 on Linux, so
  // it has to be masked out and compared.
  EXPECT_EQ(fcntl(file.Fd.Get(), F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_FALSE(SongFileMissing(dir / "music.dat"));
}

TEST(SongFile, FoundInAnyLetterCaseAndCreatedLowerCase) {
  testing_support::TempDir dir;
  // With no file there in any letter case, the result is the lower-case name, the path a new file
  // would get.
  EXPECT_EQ(SongFilePath(dir.Path.string()), dir / "music.dat");
  for (const char* name : {"MUSIC.DAT", "music.DAT", "Music.Dat"}) {
    SCOPED_TRACE(name);
    Put(dir / name, "x");
    EXPECT_EQ(SongFilePath(dir.Path.string()), dir / name);
    // Each name must be gone before the next one is put there, or the lookup would have several
    // candidates.
    std::filesystem::remove(dir / name);
  }
  // Two names that differ in case alone are two files here, which takes a case-sensitive file
  // system.
  Put(dir / "MUSIC.DAT", "x");
  Put(dir / "music.dat", "y");
  EXPECT_EQ(SongFilePath(dir.Path.string()), dir / "music.dat");  // the exact name first
}

TEST(SongFile, WhatIsThereButCannotBeReadIsATrappedFailure) {
  testing_support::TempDir dir;
  SongFile file;
  EXPECT_FALSE(OpenSongFile(file, dir / "no-such-dir/music.dat"));  // missing, not a failure
  // A directory can be opened for reading on Linux, so a successful open() does not yet mean there
  // is a file to read records from.
  std::filesystem::create_directory(dir / "adir");
  EXPECT_THROW(OpenSongFile(file, dir / "adir"), platform::TrappedError);
  // A plain open() of a FIFO for reading waits until a writer comes. There is none here, so a
  // blocking open would stop the test run instead of failing it.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_THROW(OpenSongFile(file, dir / "fifo"), platform::TrappedError);  // and no hang
}

TEST(SongFile, AChangeReplacesTheFileWholeOrLeavesItAsItWas) {
  testing_support::TempDir dir;
  const std::string path = dir / "music.dat";
  // A missing file reaches the callback as an empty string, and Created tells this case from a
  // file that was there.
  SongChange change = ChangeSongFile(path, [](const std::string& now) {
    EXPECT_EQ(now, "");
    return std::optional(Songs("AB"));
  });
  EXPECT_TRUE(change.Created && change.Written);
  EXPECT_EQ(Get(path), Songs("AB"));
  // An empty optional means "leave it": nothing is written, but Before still gives the bytes that
  // were read.
  change = ChangeSongFile(path, [](const std::string&) { return std::optional<std::string>(); });
  EXPECT_FALSE(change.Created || change.Written);
  EXPECT_EQ(change.Before, Songs("AB"));
  // A change that cannot be written: the file stays, and no temporary file is left.
  const std::string gone = dir / "gone/music.dat";
  EXPECT_THROW(ChangeSongFile(gone, [](const std::string&) { return std::optional(Songs("A")); }),
               platform::TrappedError);
  EXPECT_EQ(Get(path), Songs("AB"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path))
    names.push_back(entry.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  // The lock file stays beside the song file after a change; a temporary file left behind would
  // show up as a third name.
  EXPECT_EQ(names, (std::vector<std::string>{"music.dat", "music.lck"}));
}

TEST(SongFile, TheLockIsHeldForTheWholeChange) {
  testing_support::TempDir dir;
  const std::string path = dir / "music.dat";
  // The lock is tested from inside the callback, the one point where the test runs while the
  // change is still under way.
  ChangeSongFile(path, [&](const std::string&) {
    // Another process asking for the lock now does not get it.
    const platform::OwnedFd other(open(SongLockPath(path).c_str(), O_RDONLY | O_CLOEXEC));
    // A flock() lock belongs to the open file, not to the process, so a second open() here
    // competes as another process would. Without LOCK_NB the call would wait for a lock its own
    // caller holds, and never return.
    EXPECT_NE(flock(other.Get(), LOCK_EX | LOCK_NB), 0);
    // Tells a held lock from a failed open(), which would make flock() fail with EBADF.
    EXPECT_EQ(errno, EWOULDBLOCK);
    return std::optional(Songs("A"));
  });
  const platform::OwnedFd after(open(SongLockPath(path).c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(flock(after.Get(), LOCK_EX | LOCK_NB), 0) << "released once the change is made";
}

TEST(EditorDelete, RemovesOneRecordAndMovesTheRestUp) {
  const std::string five = Songs("ABCDE");
  struct Case {
    const char* reply;
    std::string want;
  };
  // A fraction is dropped, so "2.9" removes record 2. Text, a negative number, a number past the
  // last record and one too large for an integer leave the bytes as they were.
  const Case kCases[] = {{"2", Songs("ACDE")}, {"2.9", Songs("ACDE")}, {"1", Songs("BCDE")},
                         {"5", Songs("ABCD")}, {"abc", five},          {"6", five},
                         {"-3", five},         {"1e30", five}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(WithoutRecord(five, DeleteRecordNumber(c.reply)), c.want);
  }
  // The input is 5 * 237 + 4 = 1189 bytes and the result 4 * 237 = 948.
  EXPECT_EQ(WithoutRecord(five + "tail", 2), Songs("ACDE"));  // the partial tail goes
}

TEST(EditorDelete, FromTheLargestFile) {
  testing_support::TempDir dir;
  const std::string path = dir / "music.dat";
  std::string bytes;
  bytes.reserve(kMaxSongs * kRecordSize);
  // Numbered titles make a shift by one record visible.
  for (int i = 0; i < kMaxSongs; ++i)
    bytes += SongBytes(MakeSong("clue", "CDE", "SONG " + std::to_string(i + 1)));
  Put(path, bytes);
  ChangeSongFile(path,
                 [](const std::string& now) { return std::optional(WithoutRecord(now, 100)); });
  SongFile file;
  ASSERT_TRUE(OpenSongFile(file, path));
  EXPECT_EQ(EditorCount(SongFileSize(file)), kMaxSongs - 1);
  // The old record 100 is gone, so the one after it has moved into its place.
  EXPECT_EQ(ReadSong(file, 100).Answer, FieldText("SONG 101"));
}

TEST(EditorRules, AddAndReplaceWorkOnWholeRecords) {
  const std::string three = Songs("ABC");
  const std::string d = SongBytes(MakeSong("clue", "CDE", "D"));
  EXPECT_EQ(WithSongAdded("", d), d);
  EXPECT_EQ(WithSongAdded(three, d), Songs("ABCD"));
  // A trailing part of a record: over half a record counts (filled with zero bytes), a
  // smaller one goes, as the editor counts records.
  EXPECT_EQ(WithSongAdded(three + std::string(100, 'x'), d), Songs("ABCD"));
  // 200 bytes are more than half of 237, so 37 zero bytes complete them as record 4 and the new
  // song becomes record 5. The 100 bytes above are less than half and are dropped, which makes the
  // new song record 4.
  EXPECT_EQ(WithSongAdded(three + std::string(200, 'x'), d),
            three + std::string(200, 'x') + std::string(37, '\0') + d);
  EXPECT_EQ(WithSongReplaced(three, 2, d), Songs("ADC"));
  EXPECT_EQ(WithSongReplaced(three, 3, d), Songs("ABD"));
  EXPECT_EQ(RecordBytes(three, 3), Songs("C"));
  EXPECT_EQ(RecordBytes(three, 4), std::string(237, '\0'));
}

TEST(EditorRules, NumbersAndTexts) {
  EXPECT_EQ(ThereAreLine(0), "There are 0 Music Records.");
  EXPECT_EQ(ThereAreLine(5), "There are 5 Music Records.");
  struct Case {
    const char* reply;
    std::optional<int32_t> want;
  };
  // The highest number is 32766. Unlike the reply to a delete, a fraction is refused here and not
  // cut, while text after a whole number is ignored, so "4abc" is 4.
  const Case kCases[] = {{"3", 3},    {" 12", 12},   {"32766", 32766}, {"32767", {}},
                         {"0", {}},   {"-1", {}},    {"abc", {}},      {"", {}},
                         {"2.5", {}}, {"1e400", {}}, {"4abc", 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(EditRecordNumber(c.reply), c.want);
  }
  for (const char* yes : {"Y", "y"}) EXPECT_TRUE(ConfirmsDelete(yes));
  // One letter is the whole confirmation: "yes" or a blank before the "y" does not delete.
  for (const char* no : {"", "n", "yes", " y"}) EXPECT_FALSE(ConfirmsDelete(no));
  EXPECT_EQ(EnterAnotherChoice("y"), AnotherReply::Again);
  EXPECT_EQ(EnterAnotherChoice(""), AnotherReply::Menu);
  EXPECT_EQ(EnterAnotherChoice("n"), AnotherReply::Menu);
  // "yes" is neither of the one-letter replies nor empty, so the question is put again instead of
  // being guessed at.
  EXPECT_EQ(EnterAnotherChoice("yes"), AnotherReply::AskAgain);
  struct Choice {
    const char* reply;
    MenuChoice want;
  };
  // Blanks around the digit are ignored, but the rest must be that digit alone: "12" is not taken
  // as 1, nor is the sequence an arrow key sends.
  const Choice kChoices[] = {{"1", MenuChoice::Add},      {" 2 ", MenuChoice::Edit},
                             {"3", MenuChoice::List},     {"4", MenuChoice::Delete},
                             {"5", MenuChoice::Quit},     {"", MenuChoice::Unknown},
                             {"6", MenuChoice::Unknown},  {"q", MenuChoice::Unknown},
                             {"12", MenuChoice::Unknown}, {"\x1b[A", MenuChoice::Unknown}};
  for (const Choice& c : kChoices) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(MenuChoiceOf(c.reply), c.want);
  }
}

}  // namespace
}  // namespace songs
