/*
 * Checks the text form of the songs: reading it into a SongPack, writing it back, and converting
 * between UTF-8 in the text and code page 437 in the records. The pack that comes with the sources
 * is read first, and its songs are followed through to the stored record, the tones and the
 * accepted answer. Then come texts with faults, whose errors must match in line, wording and
 * order. The last tests go both ways, from songs to text and back, and over the single bytes of
 * the code page.
 */
#include "songs/song_pack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/sound.h"
#include "songs/song_record.h"
#include "songs/song_text.h"

namespace songs {
namespace {

// Binary mode hands the reader the line ends as they are in the file. If the file cannot be opened
// the result is an empty string, which then fails the check for at least 40 songs.
std::string PackText() {
  std::ifstream in(std::string(MELODARC_SOURCE_DIR) + "/data/songs.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Joins line number and message into one string per error, so a single comparison covers both,
// along with the order, and a failure prints them readably.
std::vector<std::string> Errors(const SongPack& pack) {
  std::vector<std::string> out;
  for (const PackError& e : pack.Errors) out.push_back(std::to_string(e.Line) + ": " + e.What);
  return out;
}

TEST(SongPack, EverySongOfTheBuildsPackFitsPlaysAndCanBeAnswered) {
  const SongPack pack = ReadSongPack(PackText());
  // Stops the test here on an error: songs with a fault are left out of the pack, so the loop
  // below would not see them.
  ASSERT_EQ(Errors(pack), std::vector<std::string>{});
  EXPECT_GE(pack.Songs.size(), 40u);
  std::set<std::string> titles;
  for (const PackSong& song : pack.Songs) {
    SCOPED_TRACE(song.Title);
    EXPECT_TRUE(titles.insert(song.Title).second) << "twice in the pack";
    for (char c : song.Title) EXPECT_FALSE(c >= 'a' && c <= 'z');
    // What is stored is what plays: the field holds every note and byte 14.
    const SongRecord record = MakeSong(song.Clue, song.Notes, song.Title);
    // The "F" is the last byte of the ESC [MF that opens the field. Notes cut to fit the field
    // would come back shorter than song.Notes and fail here.
    EXPECT_EQ(PlayText(record.Music), "F" + song.Notes);
    EXPECT_TRUE(MusicClosed(record.Music));
    EXPECT_TRUE(AnswerMatches(song.Title, AnswerText(record)));
    // A new state for each song, so that nothing set by one tune carries over to the next.
    platform::MusicState state;
    int sounding = 0;
    double total_ms = 0;
    for (const platform::Tone& t : platform::ParseMusic(state, PlayText(record.Music))) {
      // Tones without a frequency are silence: they add to the length but do not count as notes.
      if (t.FrequencyHz > 0) ++sounding;
      total_ms += t.DurationMs;
    }
    EXPECT_GE(sounding, 5);
    EXPECT_GT(total_ms, 1500);
    EXPECT_LT(total_ms, 20000);
  }
  EXPECT_EQ(SongPackBytes(pack.Songs).size(), pack.Songs.size() * kRecordSize);
}

// Every fault of a text is named with its line, and a song with any fault is left out.
TEST(SongPack, EveryBadSongIsReportedByLine) {
  struct Case {
    std::string text;
    std::vector<std::string> want;
  };
  // The 79-byte field loses four bytes to ESC [MF and one to byte 14, which leaves 74 for notes. A
  // fault within a line comes before the one for a missing line, which is reported under the
  // song's first line. In "hello world!!" columns 2 and 11 are not listed, because E and D are
  // notes.
  const Case kCases[] = {
      {"clue: c\nnotes: CDE\n", {"1: the song has no title: line"}},
      {"clue: c\nnotes: CDE\ntitle: T\ntitle: U\n", {"4: title: given twice in one song"}},
      {"clue: c\nnotez: CDE\ntitle: T\n",
       {"2: expected clue:, notes: or title:", "1: the song has no notes: line"}},
      {"clue: c\nnotes: " + std::string(75, 'C') + "\ntitle: T\n",
       {"2: notes: 75 characters; 74 fit before the end marker (byte 14)"}},
      {"clue: " + std::string(80, 'c') + "\nnotes: C\ntitle: T\n",
       {"1: clue: 80 characters; 79 fit"}},
      {"clue: c\nnotes: hello world!!\ntitle: T\n",
       {"2: notes: column 1: 'h' is not part of the music language",
        "2: notes: column 3: L needs a number", "2: notes: column 4: L needs a number",
        "2: notes: column 5: O needs a number",
        "2: notes: column 7: 'w' is not part of the music language",
        "2: notes: column 8: O needs a number",
        "2: notes: column 9: 'r' is not part of the music language",
        "2: notes: column 10: L needs a number",
        "2: notes: column 12: '!' is not part of the music language",
        "2: notes: column 13: '!' is not part of the music language"}},
      {"clue: c\nnotes: T120 P4\ntitle: T\n", {"2: notes: no note sounds"}},
      {"clue: c\nnotes: T999C\ntitle: T\n", {"2: notes: column 1: T999 is out of range (32-255)"}},
      {"clue: c\nnotes: C\ntitle: CAF\xC3\x89\n",
       {"3: title: column 4: '\xC3\x89' cannot be typed by a caller"}},
      {"clue:\nnotes: C\ntitle: \"  \"\n", {"1: clue: empty", "3: title: empty"}},
      {"clue: 5 \xE2\x82\xAC a ticket\nnotes: C\ntitle: T\n",
       {"1: clue: '\xE2\x82\xAC' has no code page 437 form"}},
      {"clue: caf\xE9\nnotes: C\ntitle: T\n", {"1: clue: column 4: not UTF-8 text"}},
      {"clue: a \xE2\x99\xAB in it\nnotes: C\ntitle: T\n",
       {"1: clue: column 3: a control character (byte 14)"}},
      // Two bad songs around a good one: both reported, the good one kept.
      {"clue: a\nnotes: CDE\ntitle: A\n\nclue: b\nnotes: Q\ntitle: B\n\n"
       "clue: c\nnotes: CDE\ntitle: C\n\n# no more\nclue: d\nnotes: CDE\n",
       {"6: notes: column 1: 'Q' is not part of the music language", "6: notes: no note sounds",
        "14: the song has no title: line"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const SongPack pack = ReadSongPack(c.text);
    EXPECT_EQ(Errors(pack), c.want);
  }
  // Takes the last case of the table by position, so a new case has to go before it.
  const SongPack mixed = ReadSongPack(kCases[std::size(kCases) - 1].text);
  ASSERT_EQ(mixed.Songs.size(), 2u);
  EXPECT_EQ(mixed.Songs[0].Title, "A");
  EXPECT_EQ(mixed.Songs[1].Title, "C");
  EXPECT_EQ(mixed.Songs[1].Line, 9);
}

TEST(SongPack, ReadsEveryLineEndAByteOrderMarkAndQuotedValues) {
  const SongPack pack =
      ReadSongPack("\xEF\xBB\xBF# pack\r\n\r\nClue:  \"  two blanks first\"\rnotes:\tCDE \r\n"
                   "TITLE: \"\"QUOTED\"\"\n\nclue: \"\nnotes: C\ntitle: X");
  ASSERT_EQ(Errors(pack), std::vector<std::string>{});
  ASSERT_EQ(pack.Songs.size(), 2u);
  EXPECT_EQ(pack.Songs[0].Clue, "  two blanks first");
  EXPECT_EQ(pack.Songs[0].Notes, "CDE");
  // One pair of quotes is taken off and the inner pair belongs to the title. The clue of the
  // second song is a single quote, which has no partner and stays.
  EXPECT_EQ(pack.Songs[0].Title, "\"QUOTED\"");
  EXPECT_EQ(pack.Songs[0].NotesLine, 4);
  EXPECT_EQ(pack.Songs[1].Clue, "\"");
}

TEST(SongPack, WrittenTextReadsBackAsTheSameSongs) {
  auto song = [](std::string clue, std::string notes, std::string title) {
    PackSong s;
    s.Clue = std::move(clue), s.Notes = std::move(notes), s.Title = std::move(title);
    return s;
  };
  // These values are in the records' code page, where \x82 is e with an acute accent. The second
  // and third songs have blanks at the ends or a leading quote, which would be lost on reading if
  // the writer did not add a pair of quotes.
  std::vector<PackSong> songs = {song("A caf\x82 in Z\x81rich", "T120L8O3CDE", "CAFE"),
                                 song("  leading blanks", "CDE ", " SPACED"),
                                 song("\"quoted\"", "C", "\"Q")};
  songs[0].Comments = {"record 1: a note for the sysop"};
  const std::string text = SongPackText(songs, {"header line", ""});
  EXPECT_EQ(text, "# header line\n#\n\n"
                  "# record 1: a note for the sysop\n"
                  "clue:  A caf\xC3\xA9 in Z\xC3\xBCrich\nnotes: T120L8O3CDE\ntitle: CAFE\n\n"
                  "clue:  \"  leading blanks\"\nnotes: \"CDE \"\ntitle: \" SPACED\"\n\n"
                  "clue:  \"\"quoted\"\"\nnotes: C\ntitle: \"\"Q\"\n");
  const SongPack back = ReadSongPack(text);
  ASSERT_EQ(Errors(back), std::vector<std::string>{});
  // The record bytes are compared, not the PackSong objects, since comments and line numbers are
  // not part of a record.
  EXPECT_EQ(SongPackBytes(back.Songs), SongPackBytes(songs));
}

TEST(SongPack, CodePage437AndUtf8BothWays) {
  std::string every;
  // The counter is an int because a char cannot reach 256 to end the loop. Byte 0 is left out.
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  std::string back, fault;
  ASSERT_TRUE(Utf8ToCp437(Cp437ToUtf8(every), back, fault)) << fault;
  EXPECT_EQ(back, every);
  EXPECT_EQ(Cp437ToUtf8("\x0e"), "\xE2\x99\xAB");  // the music-note glyph of byte 14
  // In turn: a sequence cut short, an overlong form of "/", a surrogate (U+D800) and a five-byte
  // form. None of them is valid UTF-8.
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Utf8ToCp437(bad, back, fault));
    EXPECT_EQ(fault, "column 1: not UTF-8 text");
  }
}

}  // namespace
}  // namespace songs
