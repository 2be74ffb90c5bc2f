/*
 * Checks what the export, import and check tools do with song files, on strings of bytes alone.
 * SongsFromBytes turns records into songs and names what the text cannot give back, SongPackText
 * and ReadSongPack go through the text, and SongPackBytes makes records again. CheckSongBytes
 * lists faults, while SongWarningsOfBytes lists what is allowed but worth telling, and the last
 * test keeps the two apart.
 */
#include "songs/song_tools.h"

#include <gtest/gtest.h>

#include <optional>

#include "songs/song_check.h"
#include "songs/song_pack.h"
#include "songs/song_record.h"

namespace songs {
namespace {

// Puts the music into its field as given, where MakeSong would add ESC [MF and byte 14. That is
// how the cases below get tunes with a wrong beginning or no end marker.
std::string Record(std::string_view clue, std::string_view music, std::string_view answer) {
  return FieldText(clue) + FieldText(music) + FieldText(answer);
}

// The round trip of export and import without the files: a record the tools would
// write comes back byte for byte through the text.
TEST(SongTools, RecordsToTextAndBackByteForByte) {
  // The four records hold what the text could easily lose: code page 437 bytes, blanks at either
  // end, quotes, a tune that fills its 74 places, colour-code characters and lower case.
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
  // In the last case the cut at 200 leaves 42 bytes of the answer, which begins at 158. The "T" is
  // still there, so the record holds a song and is named for its zero bytes, not as empty.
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
  // 237 + 2 bytes: the whole record is exported without a fault, and the remainder is reported on
  // its own, without a record number.
  EXPECT_EQ(SongsFromBytes(SongBytes(MakeSong("c", "C", "T")) + "xy").Faults,
            std::vector<std::string>{"the last 2 bytes are no whole record; left out"});
}

TEST(SongTools, CheckNamesEveryFaultOfTheFile) {
  const std::string good = SongBytes(MakeSong("c", "CDE", "T"));
  EXPECT_EQ(CheckSongBytes(""),
            std::vector<std::string>{"no record holds a song: callers are told there are none"});
  // The first record is good, so the faults must carry the number 2. The title's byte \x82 is
  // shown in the message as UTF-8.
  EXPECT_EQ(CheckSongBytes(good + SongBytes(MakeSong("c\x1b[2J", "CDE", "CAF\x82"))),
            (std::vector<std::string>{"record 2: clue: column 2: a control character (byte 27)",
                                      "record 2: title: column 4: '\xC3\xA9' cannot be typed by a "
                                      "caller"}));
  std::string many;
  // One record more than can be drawn, 32767 in all. The surplus gives a single message for the
  // file, not one for each record.
  for (int i = 0; i < kMaxSongs + 1; ++i) many += good;
  EXPECT_EQ(CheckSongBytes(many),
            std::vector<std::string>{"the records after 32766 are never drawn"});
}

// A clue is shown after "CLUE   : " up to column 80: one that takes more than 71 columns
// is stored whole but cut on the caller's screen, which the tools and the editor warn of.
TEST(SongTools, AClueLongerThanTheRowIsWarnedOfNotRefused) {
  const std::string warned = "clue: 72 characters; a caller sees the first 71 (the row ends at "
                             "column 80)";
  struct Case {
    const char* what;
    std::string clue;
    std::optional<std::string> warning;
  };
  // The width on the screen decides, not the stored length: 71 characters with four blanks after
  // them are 75 bytes, and the clue with colour codes has 73, yet neither is warned of.
  const Case kCases[] = {
      {"71 characters", std::string(71, 'x'), std::nullopt},
      {"72 characters", std::string(72, 'x'), warned},
      {"71 and trailing blanks", std::string(71, 'x') + "    ", std::nullopt},
      {"colour codes take no column", "^" + std::string(71, 'r') + "^", std::nullopt},
      {"79 characters", std::string(79, 'x'),
       "clue: 79 characters; a caller sees the first 71 (the row ends at column 80)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ClueCutWarning(c.clue), c.warning);
    // The clue under test is in the second record, so the warning has to name record 2 and not
    // simply the first.
    const std::string file =
        SongBytes(MakeSong("c", "CDE", "T")) + SongBytes(MakeSong(c.clue, "CDE", "T"));
    EXPECT_EQ(CheckSongBytes(file), std::vector<std::string>{}) << "a warning is no fault";
    const std::vector<std::string> warnings = SongWarningsOfBytes(file);
    EXPECT_EQ(warnings, c.warning ? std::vector<std::string>{"record 2: warning: " + *c.warning}
                                  : std::vector<std::string>{});
    // The same clue by way of the text: the warning stands beside the song, which is still
    // accepted, whereas an error would leave it out.
    const SongPack pack = ReadSongPack("clue: " + c.clue + "\nnotes: CDE\ntitle: T\n");
    EXPECT_EQ(pack.Errors.size(), 0u);
    EXPECT_EQ(pack.Songs.size(), 1u);
    ASSERT_EQ(pack.Warnings.size(), c.warning ? 1u : 0u);
    if (c.warning) {
      EXPECT_EQ(pack.Warnings[0].Line, 1);
    }
  }
}

}  // namespace
}  // namespace songs
