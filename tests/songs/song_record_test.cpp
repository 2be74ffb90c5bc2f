/*
 * Checks the 237-byte record itself: three fields of 79 bytes for clue, music and answer, built by
 * MakeSong and turned to bytes and back. It also covers the counting of a trailing part and the
 * test for whether a record holds a song at all.
 */
#include "songs/song_record.h"

#include <gtest/gtest.h>

namespace songs {
namespace {

TEST(SongRecord, MusicFieldAlwaysClosedByByte14) {
  struct Case {
    size_t notes;
    size_t kept;
  };
  // 79 bytes less four for ESC [MF and one for byte 14 leave room for 74 notes.
  for (const Case c : {Case{0, 0}, Case{10, 10}, Case{74, 74}, Case{75, 74}, Case{200, 74}}) {
    SCOPED_TRACE(c.notes);
    const std::string field = BuildMusicField(std::string(c.notes, 'C'));
    ASSERT_EQ(field.size(), kFieldSize);
    EXPECT_EQ(field.substr(0, 4), "\x1b[MF");
    EXPECT_EQ(field.substr(4, c.kept), std::string(c.kept, 'C'));
    EXPECT_EQ(field[4 + c.kept], kMusicEnd);
    // With 74 notes the search starts at 79, the field's end, and finds nothing.
    EXPECT_EQ(field.find_first_not_of(' ', 5 + c.kept), std::string::npos);
  }
}

TEST(SongRecord, BytesRoundTripAndShortReadsFillWithZero) {
  const SongRecord song = MakeSong("a clue", "CDE", std::string(100, 'X'));
  const std::string bytes = SongBytes(song);
  ASSERT_EQ(bytes.size(), kRecordSize);
  EXPECT_EQ(bytes.substr(0, 7), "a clue ");
  EXPECT_EQ(bytes.substr(158), std::string(79, 'X'));  // answer cut at 79
  const SongRecord back = SongFromBytes(bytes);
  EXPECT_EQ(SongBytes(back), bytes);

  // 100 bytes are the clue's 79 and 21 of the music, so 58 bytes of music and the whole answer
  // become zeros.
  const SongRecord part = SongFromBytes(bytes.substr(0, 100));
  EXPECT_EQ(part.Clue, song.Clue);
  EXPECT_EQ(part.Music.substr(0, 21), song.Music.substr(0, 21));
  EXPECT_EQ(part.Music.substr(21), std::string(58, '\0'));
  EXPECT_EQ(part.Answer, std::string(79, '\0'));
  EXPECT_FALSE(HoldsSong(part));
  EXPECT_EQ(SongFromBytes("").Clue, std::string(79, '\0'));
}

TEST(SongRecord, CountsRoundTrailingPartsAtHalfARecord) {
  struct Case {
    uint64_t size;
    int64_t editor;
  };
  // Half a record is 118.5 bytes, so 118 rounds down and 119 up.
  constexpr Case kCases[] = {{0, 0},       {118, 0},           {119, 1},          {237, 1},
                             {237 * 5, 5}, {237 * 5 + 118, 5}, {237 * 5 + 119, 6}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(EditorCount(c.size), c.editor);
  }
}

TEST(SongRecord, OnlyAnAnswerWithTextHoldsASong) {
  SongRecord song;
  EXPECT_FALSE(HoldsSong(song));  // all blanks
  song.Answer = std::string(79, '\0');
  EXPECT_FALSE(HoldsSong(song));
  song.Answer[3] = ' ';
  EXPECT_FALSE(HoldsSong(song));
  song.Answer[78] = 'A';
  EXPECT_TRUE(HoldsSong(song));
}

}  // namespace
}  // namespace songs
