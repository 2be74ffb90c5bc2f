/*
 * Checks the song pack in the source tree and the parser that reads it. Each song goes from text
 * through ParseSongPack into a record by MakeSong, and its notes and answer are then read back
 * from that record, so a song cut short on the way shows up. Broken blocks must give an error that
 * names the trouble.
 */
#include "game/song_pack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "game/song_record.h"
#include "game/song_text.h"
#include "platform/sound.h"

namespace game {
namespace {

// Found through the source directory, whatever the working directory. A missing file yields an
// empty text, which the count of songs then catches.
std::string PackText() {
  std::ifstream in(std::string(MELODARC_SOURCE_DIR) + "/data/songs.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SongPack, EverySongFitsParsesAndCanBeAnswered) {
  const SongPack pack = ParseSongPack(PackText());
  ASSERT_EQ(pack.Error, "");
  EXPECT_GE(pack.Songs.size(), 40u);
  std::set<std::string> titles;
  for (const PackSong& song : pack.Songs) {
    SCOPED_TRACE(song.Title);
    EXPECT_LE(song.Clue.size(), kFieldSize);
    EXPECT_LE(song.Notes.size(), kMaxNotes);
    EXPECT_LE(song.Title.size(), kFieldSize);
    EXPECT_TRUE(titles.insert(song.Title).second) << "twice in the pack";
    for (char c : song.Title) EXPECT_FALSE(c >= 'a' && c <= 'z');
    // What is stored is what plays: the field holds every note and byte 14.
    const SongRecord record = MakeSong(song.Clue, song.Notes, song.Title);
    // PlayText puts an F before the notes: CDE comes back as FCDE.
    EXPECT_EQ(PlayText(record.Music), "F" + song.Notes);
    EXPECT_TRUE(MusicClosed(record.Music));
    EXPECT_TRUE(HoldsSong(record));
    EXPECT_TRUE(AnswerMatches(song.Title, AnswerText(record)));
    platform::MusicState state;
    const auto tones = platform::ParseMusic(state, PlayText(record.Music));
    int sounding = 0;
    double total_ms = 0;
    for (const platform::Tone& t : tones) {
      // Rests have frequency 0: they add to the length but not to the count of notes.
      if (t.FrequencyHz > 0) ++sounding;
      total_ms += t.DurationMs;
    }
    EXPECT_GE(sounding, 5);
    EXPECT_GT(total_ms, 1500);
    EXPECT_LT(total_ms, 20000);
  }
  const std::string bytes = SongPackBytes(pack);
  EXPECT_EQ(bytes.size(), pack.Songs.size() * kRecordSize);
}

TEST(SongPack, RejectsBrokenBlocks) {
  struct Case {
    std::string text;
    const char* error_part;
  };
  // The last two texts are one character over the limit, 75 notes against 74 and 80 letters
  // against 79.
  const Case kCases[] = {
      {"clue: c\nnotes: CDE\n", "needs clue:, notes: and title:"},
      {"clue: c\nnotes: CDE\ntitle: T\ntitle: U\n", "given twice"},
      {"clue: c\nnotez: CDE\ntitle: T\n", "expected clue:"},
      {"clue: c\nnotes: " + std::string(75, 'C') + "\ntitle: T\n", "notes longer than 74"},
      {"clue: " + std::string(80, 'c') + "\nnotes: C\ntitle: T\n", "clue longer than 79"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_NE(ParseSongPack(c.text).Error.find(c.error_part), std::string::npos)
        << ParseSongPack(c.text).Error;
  }
  // A comment, a blank line and CR LF endings are accepted, and no CR may stay on the notes.
  const SongPack ok = ParseSongPack("# pack\r\n\r\nclue: c\r\nnotes: CDE\r\ntitle: T\r\n");
  ASSERT_EQ(ok.Error, "");
  ASSERT_EQ(ok.Songs.size(), 1u);
  EXPECT_EQ(ok.Songs[0].Notes, "CDE");
}

}  // namespace
}  // namespace game
