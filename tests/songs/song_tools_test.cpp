#include "songs/song_tools.h"

#include <gtest/gtest.h>

#include "songs/song_check.h"
#include "songs/song_record.h"

namespace songs {
namespace {

std::string Record(std::string_view clue, std::string_view music, std::string_view answer) {
  return FieldText(clue) + FieldText(music) + FieldText(answer);
}

// The round trip of export and import without the files: a record the tools would
// write comes back byte for byte through the text.
TEST(SongTools, RecordsToTextAndBackByteForByte) {
  const std::string bytes = SongBytes(MakeSong("A caf\x82 \xae\xaf", "T120L8O3CDE", "CAFE")) +
                            SongBytes(MakeSong("  blanks first", "CDE  ", " TITLE")) +
                            SongBytes(MakeSong("\"q\"", std::string(74, 'C'), "\"")) +
                            SongBytes(MakeSong("@X@ ^Y^ {Z{", "mlt200cde", "lower case"));
  const ExportedSongs exported = SongsFromBytes(bytes);
  EXPECT_EQ(exported.Faults, std::vector<std::string>{});
  const SongPack back = ReadSongPack(SongPackText(exported.Songs));
  EXPECT_TRUE(back.Errors.empty());
  EXPECT_EQ(SongPackBytes(back.Songs), bytes);
  EXPECT_EQ(CheckSongBytes(bytes), std::vector<std::string>{});
}

TEST(SongTools, RecordsTheTextCannotGiveBackAreNamed) {
  struct Case {
    std::string record;
    std::string fault;
  };
  const Case kCases[] = {
      {std::string(237, ' '), "holds no song (the draw skips it); left out"},
      {std::string(237, '\0'), "holds no song (the draw skips it); left out"},
      {Record("c", "\x1b[MF" + std::string(75, 'C'), "T"),
       "the tune has no end marker (byte 14); the text does not give it back as stored"},
      {Record("c", "\x1b[MBCDE\x0e", "T"),
       "the tune does not begin with ESC [MF; the text does not give it back as stored"},
      {Record("c", "\x1b[MFCDE\x0e  X", "T"),
       "the tune has bytes after its end marker; the text does not give it back as stored"},
      {Record("c", "\x1b[MFCDE\x0e", "T").substr(0, 200) + std::string(37, '\0'),
       "holds zero bytes; the text does not give it back as stored"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fault);
    const ExportedSongs exported = SongsFromBytes(c.record);
    EXPECT_EQ(exported.Faults, std::vector<std::string>{"record 1: " + c.fault});
  }
  EXPECT_EQ(SongsFromBytes(SongBytes(MakeSong("c", "C", "T")) + "xy").Faults,
            std::vector<std::string>{"the last 2 bytes are no whole record; left out"});
}

TEST(SongTools, CheckNamesEveryFaultOfTheFile) {
  const std::string good = SongBytes(MakeSong("c", "CDE", "T"));
  EXPECT_EQ(CheckSongBytes(""),
            std::vector<std::string>{"no record holds a song: callers are told there are none"});
  EXPECT_EQ(CheckSongBytes(good + SongBytes(MakeSong("c\x1b[2J", "CDE", "CAF\x82"))),
            (std::vector<std::string>{"record 2: clue: column 2: a control character (byte 27)",
                                      "record 2: title: column 4: '\xC3\xA9' cannot be typed by a "
                                      "caller"}));
  std::string many;
  for (int i = 0; i < kMaxSongs + 1; ++i) many += good;
  EXPECT_EQ(CheckSongBytes(many),
            std::vector<std::string>{"the records after 32766 are never drawn"});
}

}  // namespace
}  // namespace songs
