#include "songs/song_text.h"

#include <gtest/gtest.h>

namespace songs {
namespace {

// A hint as text with a colour letter per character: the colour number in hex.
std::string Show(const std::vector<HintPiece>& pieces) {
  std::string out;
  for (const HintPiece& p : pieces) {
    out += p.Character;
    out += "0123456789ABCDEF"[p.Colour & 15];
  }
  return out;
}

TEST(ReadableMusic, TheSequenceWrittenOutAndItsEndMarkerAsTheNoteGlyph) {
  struct Case {
    std::string field;
    std::string want;
  };
  const Case kCases[] = {
      {BuildMusicField("T120L8O3CDE"), "ESC[MF T120L8O3CDE\x0e"},
      {BuildMusicField(""), "ESC[MF \x0e"},
      {std::string("\x1b[MBCDE\x0e") + std::string(70, ' '), "ESC[MBCDE\x0e"},  // not as typed
      {std::string("\x1b[MF") + std::string(75, 'C'), "ESC[MF " + std::string(75, 'C')},  // open
      {std::string("\x1b[MFC\x07\x7f\x0e") + std::string(79, '\0'), "ESC[MF C^G^?\x0e"},
      {std::string(79, '\0'), ""},  // a record past the end of the file
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(ReadableMusic(c.field), c.want);
  }
}

TEST(Hints, ColoursPerCharacterAndHint) {
  struct Case {
    const char* answer;
    const char* guess;
    int hint;
    const char* want;
  };
  constexpr Case kCases[] = {
      {"AB C", "AB C", 1, "*3*3 2*3"},  // the first hint compares nothing
      {"YELLOW SUBMARINE", "yellow submarinx", 2, "YCECLCLCOCWC 3SCUCBCMCACRCICNC*3"},
      {"YELLOW SUBMARINE", "yellow submarinx", 3, "YCECLCLCOCWC 2SCUCBCMCACRCICNC*3"},
      {"AB", "ABCDEF", 2, "ACBC"},              // a longer guess uncovers nothing beyond
      {"ABCD", "A", 2, "AC*3*3*3"},             // a shorter one leaves the rest hidden
      {"R2-D2", "r2_d3", 3, "RC2C*3DC*3"},      // digits and punctuation count as letters
      {"\xE9T\xC9", "\xC9t\xE9", 2, "*3TC*3"},  // only a-z are folded
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(Show(HintPieces(c.answer, c.guess, c.hint)), c.want);
  }
  // A record read past the end: 79 zero bytes, 79 stars.
  EXPECT_EQ(Show(HintPieces(std::string(79, '\0'), "", 1)), [] {
    std::string s;
    for (int i = 0; i < 79; ++i) s += "*3";
    return s;
  }());
}

TEST(Answers, ComparedWholeWithOnlyLettersFolded) {
  struct Case {
    const char* reply;
    bool right;
  };
  constexpr Case kCases[] = {{"YELLOW SUBMARINE", true},
                             {"yellow submarine", true},
                             {"Yellow Submarine", true},
                             {" yellow submarine", false},
                             {"yellow  submarine", false},
                             {"yellow submarine ", false},
                             {"yellow submarin", false},
                             {"", false},
                             {"-1", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(AnswerMatches(c.reply, "YELLOW SUBMARINE"), c.right);
  }
  SongRecord song = MakeSong("clue", "CDE", "YELLOW SUBMARINE");
  EXPECT_EQ(AnswerText(song), "YELLOW SUBMARINE");
  EXPECT_FALSE(AnswerMatches(std::string(10240, 'A'), AnswerText(song)));
}

// The clue from the column after "CLUE   : ": the field's padding would run past column
// 80 and wrap onto the next row; the shown text ends at column 80 at the latest.
TEST(Clue, ShownWithoutItsPaddingAndNeverPastTheRow) {
  struct Case {
    std::string name, field;
    size_t columns;
    std::string shown;
  };
  const std::string x71(71, 'x');
  const auto field = [](std::string text) { return text + std::string(79 - text.size(), ' '); };
  const Case kCases[] = {
      {"padding dropped", field("A yellow boat under the sea"), 71, "A yellow boat under the sea"},
      {"71 characters reach column 80", field(x71), 71, x71},
      {"79 characters cut at column 80", std::string(79, 'y'), 71, std::string(71, 'y')},
      {"colour codes take no column", field("^" + std::string(68, 'r') + "^ yy"), 71,
       "^" + std::string(68, 'r') + "^ yy"},
      {"a blank field shows nothing", std::string(79, ' '), 71, ""},
      {"blanks inside stay", field("two  blanks"), 71, "two  blanks"},
      {"the zero bytes of a record past the end, cut", std::string(79, '\0'), 71,
       std::string(71, '\0')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShownClue(c.field, c.columns), c.shown);
  }
}

TEST(Tune, PlayTextIsTheNotesBetweenEscBracketMAndByte14) {
  EXPECT_EQ(PlayText(BuildMusicField("T120O3CDE")), "FT120O3CDE");
  // Notes that filled the field lose nothing, though no byte 14 closes them.
  const std::string full = "\x1b[MF" + std::string(75, 'C');
  EXPECT_EQ(PlayText(full), "F" + std::string(75, 'C'));
  EXPECT_EQ(PlayText("\x1b["), "");
  EXPECT_EQ(PlayText(std::string(79, ' ')), "");
}

TEST(Tune, SentAsStoredClosedAndWithCtermsIntroducer) {
  const std::string stored = BuildMusicField("T120O3CDE");
  EXPECT_EQ(TuneBytes(stored, false, 71), stored);
  EXPECT_EQ(TuneBytes(stored, true, 71), "\x1b[|" + stored.substr(3));

  // An old record whose notes filled the field: byte 14 goes after the notes.
  const std::string full = "\x1b[MF" + std::string(75, 'C');
  const std::string closed = full + "\x0e";
  EXPECT_EQ(TuneBytes(full, false, 71), closed);
  EXPECT_EQ(TuneBytes(full, true, 71), "\x1b[|" + closed.substr(3));
  // ... and before the blanks when some follow, as many as fit after "MUSIC  : ".
  const std::string padded = "\x1b[MFCDE" + std::string(72, ' ');
  EXPECT_EQ(TuneBytes(padded, false, 71), "\x1b[MFCDE\x0e" + std::string(71, ' '));
  EXPECT_EQ(TuneBytes(padded, false, 72), "\x1b[MFCDE\x0e" + std::string(72, ' '));
  // A tune of one note leaves 73 blanks in its field: the two that would wrap stay back.
  EXPECT_EQ(TuneBytes(BuildMusicField("C"), true, 71), "\x1b[|FC\x0e" + std::string(71, ' '));
  // Every introducer of the field is CTerm's; notes that name no introducer stay.
  EXPECT_EQ(TuneBytes("\x1b[MFC\x0e\x1b[MBD\x0e", true, 71), "\x1b[|FC\x0e\x1b[|BD\x0e");
  EXPECT_EQ(TuneBytes("T120CDE", true, 71), "T120CDE");

  EXPECT_TRUE(MusicClosed("no music here"));
  EXPECT_TRUE(MusicClosed("\x1b[MFCDE\x0e"));
  EXPECT_FALSE(MusicClosed("\x1b[MFCDE\x0e\x1b[NCDE"));
  EXPECT_FALSE(MusicClosed("\x1b[M"));
  EXPECT_FALSE(MusicClosed("\x1b[|FCDE"));
  EXPECT_TRUE(MusicClosed("\x1b[|FCDE\x0e"));
}

}  // namespace
}  // namespace songs
