/*
 * Runs the song file and the editor's rules against real files in temporary directories. Records
 * are 237 bytes each and numbered from 1, and most checks compare whole file contents or sizes.
 * Deleting takes two steps: WithoutRecord builds the new contents in memory, then ReplaceSongFile
 * puts them in place of the old file. The tests close a SongFile before the file is rewritten and
 * open it again to see the new contents.
 */
#include "game/song_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "game/editor_rules.h"
#include "platform/exits.h"
#include "tests/game/local_game.h"

namespace game {
namespace {

using testing_support::Slurp;
using testing_support::Spit;

// Makes one record for each letter, alike but for the answer, so a string stands for a file:
// "ABCDE" is five records, 1185 bytes, and "ACDE" the same file without its second.
std::string Songs(std::string_view answers) {
  std::string bytes;
  for (char c : answers) bytes += SongBytes(MakeSong("clue", "CDE", std::string(1, c)));
  return bytes;
}

TEST(SongFile, MovedItStaysOpenOnceAndClosesWithItsLastOwner) {
  testing_support::TempDir dir;
  Spit(dir / "music.dat", Songs("AB"));
  SongFile first;
  OpenSongFile(first, dir / "music.dat");
  // The bare number is kept because the object gives it up when moved from; the system can still
  // be asked about it later.
  const int fd = first.Fd.Get();
  SongFile moved(std::move(first));
  EXPECT_FALSE(first.Fd.IsOpen());
  EXPECT_EQ(SongFileSize(first), 0u);  // a moved-from file reads as none
  EXPECT_EQ(ReadSong(moved, 2).Answer.substr(0, 1), "B");
  SongFile assigned;
  OpenSongFile(assigned, dir / "music.dat");
  const int replaced = assigned.Fd.Get();
  // The assignment has two duties: close the file held until now and take over the other's
  // descriptor, the same number and not a duplicate.
  assigned = std::move(moved);
  EXPECT_EQ(assigned.Fd.Get(), fd);
  // F_GETFD fails on a closed descriptor. Open no file between the closing and this check: the
  // system may hand out the same number again, and it would then look open.
  EXPECT_LT(fcntl(replaced, F_GETFD), 0) << "the file it held before is closed";
  EXPECT_EQ(SongFileSize(assigned), 2 * 237u);
  { const SongFile last = std::move(assigned); }
  EXPECT_LT(fcntl(fd, F_GETFD), 0);
}

TEST(SongFile, RecordsAtTheirOffsetsAndPastTheEndAsZeros) {
  testing_support::TempDir dir;
  SongFile file;
  OpenSongFile(file, dir / "music.dat");  // created empty
  EXPECT_EQ(SongFileSize(file), 0u);
  WriteSong(file, 1, MakeSong("first", "CDE", "ONE"));
  EXPECT_EQ(SongFileSize(file), 237u);
  // Record 3 starts at 2 * 237 = 474 and ends at 711, so bytes 237 to 473 are a gap that nothing
  // wrote.
  WriteSong(file, 3, MakeSong("third", "EFG", "THREE"));
  EXPECT_EQ(SongFileSize(file), 3 * 237u);

  // Starts as true so that the first read has to set it to false itself.
  bool eof = true;
  EXPECT_EQ(ReadSong(file, 1, &eof).Answer, FieldText("ONE"));
  EXPECT_FALSE(eof);
  EXPECT_EQ(ReadSong(file, 3, &eof).Clue, FieldText("third"));
  EXPECT_FALSE(eof);
  EXPECT_FALSE(HoldsSong(ReadSong(file, 2)));  // skipped by the write: zero bytes
  const SongRecord past = ReadSong(file, 9, &eof);
  EXPECT_TRUE(eof);
  EXPECT_EQ(SongBytes(past), std::string(237, '\0'));
  CloseSongFile(file);

  // The file now has 711 + 4 = 715 bytes, so record 4 begins at 711 with four bytes of its own.
  Spit(dir / "music.dat", Slurp(dir / "music.dat") + "PART");  // a partial record
  OpenSongFile(file, dir / "music.dat");
  // A cut record is not refused: the bytes present are returned, zeros follow them, and eof is set
  // as for a read wholly past the end.
  const SongRecord part = ReadSong(file, 4, &eof);
  EXPECT_TRUE(eof);
  EXPECT_EQ(part.Clue.substr(0, 5), std::string("PART") + '\0');
}

TEST(SongFile, FoundInAnyLetterCaseAndCreatedLowerCase) {
  testing_support::TempDir dir;
  EXPECT_EQ(SongFilePath(dir.Path.string()), dir / "music.dat");
  for (const char* name : {"MUSIC.DAT", "music.DAT", "Music.Dat"}) {
    SCOPED_TRACE(name);
    Spit(dir / name, "x");
    EXPECT_EQ(SongFilePath(dir.Path.string()), dir / name);
    // Removed each time so that the next spelling is the one file there is to find.
    std::filesystem::remove(dir / name);
  }
  Spit(dir / "MUSIC.DAT", "x");
  Spit(dir / "music.dat", "y");
  EXPECT_EQ(SongFilePath(dir.Path.string()), dir / "music.dat");  // the exact name first
}

TEST(SongFile, UnopenableFileIsATrappedFailure) {
  testing_support::TempDir dir;
  SongFile file;
  // Opening creates a missing file but not a missing directory, and a directory under the file's
  // name fails as well.
  EXPECT_THROW(OpenSongFile(file, dir / "no-such-dir/music.dat"), platform::TrappedError);
  std::filesystem::create_directory(dir / "adir");
  EXPECT_THROW(OpenSongFile(file, dir / "adir"), platform::TrappedError);
}

TEST(EditorDelete, RemovesOneRecordAndMovesTheRestUp) {
  const std::string five = Songs("ABCDE");
  struct Case {
    const char* reply;
    std::string want;
  };
  // A fraction is cut off, so "2.9" deletes record 2. Replies that name no record leave the
  // contents as they were; 1e30 fits no integer and must not end up as a valid number.
  const Case kCases[] = {{"2", Songs("ACDE")}, {"2.9", Songs("ACDE")}, {"1", Songs("BCDE")},
                         {"5", Songs("ABCD")}, {"abc", five},          {"6", five},
                         {"-3", five},         {"1e30", five}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(WithoutRecord(five, DeleteRecordNumber(c.reply)), c.want);
  }
  EXPECT_EQ(WithoutRecord(five + "tail", 2), Songs("ACDE"));  // the partial tail goes
}

TEST(EditorDelete, ReplacesTheFileWholeOrKeepsTheOld) {
  testing_support::TempDir dir;
  const std::string path = dir / "music.dat";
  Spit(path, Songs("ABCDE"));
  std::string message;
  ASSERT_TRUE(ReplaceSongFile(path, WithoutRecord(Slurp(path), 2), message)) << message;
  EXPECT_EQ(Slurp(path), Songs("ACDE"));
  EXPECT_FALSE(std::filesystem::exists(dir / "music.$$$"));

  // The temporary file cannot be made: the old file stays and the reason is given.
  std::filesystem::create_directory(dir / "music.$$$");
  // With an entry inside, the directory in the way cannot be removed by a plain delete, so making
  // the temporary file has to fail.
  std::filesystem::create_directory(dir.Path / "music.$$$" / "x");
  EXPECT_FALSE(ReplaceSongFile(path, Songs("A"), message));
  EXPECT_NE(message.find("music.$$$"), std::string::npos);
  EXPECT_EQ(Slurp(path), Songs("ACDE"));
  // A song file in a missing directory.
  EXPECT_FALSE(ReplaceSongFile(dir / "gone/music.dat", Songs("A"), message));
}

TEST(EditorDelete, FromTheLargestFileInUnderHalfASecond) {
  testing_support::TempDir dir;
  const std::string path = dir / "music.dat";
  std::string bytes;
  bytes.reserve(kMaxSongs * kRecordSize);
  for (int i = 0; i < kMaxSongs; ++i)
    bytes += SongBytes(MakeSong("clue", "CDE", "SONG " + std::to_string(i + 1)));
  Spit(path, bytes);
  // The clock starts once the file is written, so only opening, reading, deleting and replacing
  // count.
  const auto start = std::chrono::steady_clock::now();
  SongFile file;
  OpenSongFile(file, path);
  const std::string kept = WithoutRecord(ReadAllBytes(file), 100);
  CloseSongFile(file);
  std::string message;
  ASSERT_TRUE(ReplaceSongFile(path, kept, message)) << message;
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(500));
  OpenSongFile(file, path);
  EXPECT_EQ(EditorCount(SongFileSize(file)), kMaxSongs - 1);
  // With record 100 gone, the song once at 101 has moved up into its place.
  EXPECT_EQ(ReadSong(file, 100).Answer, FieldText("SONG 101"));
}

TEST(EditorRules, NumbersAndTexts) {
  EXPECT_EQ(ThereAreLine(0), "There are 0 Music Records.");
  EXPECT_EQ(ThereAreLine(5), "There are 5 Music Records.");
  struct Case {
    const char* reply;
    std::optional<int32_t> want;
  };
  // Stricter than deleting: a fraction gives no record here, though trailing letters are dropped,
  // so "4abc" is 4. The highest number taken is 32766.
  const Case kCases[] = {{"3", 3},    {" 12", 12},   {"32766", 32766}, {"32767", {}},
                         {"0", {}},   {"-1", {}},    {"abc", {}},      {"", {}},
                         {"2.5", {}}, {"1e400", {}}, {"4abc", 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(EditRecordNumber(c.reply), c.want);
  }
  EXPECT_EQ(EnterAnotherChoice("y"), AnotherReply::Again);
  EXPECT_EQ(EnterAnotherChoice(""), AnotherReply::Menu);
  EXPECT_EQ(EnterAnotherChoice("n"), AnotherReply::Menu);
  // The whole reply counts, not its first letter: "yes" is neither "y" nor "n".
  EXPECT_EQ(EnterAnotherChoice("yes"), AnotherReply::End);
}

}  // namespace
}  // namespace game
