// One song, played through a headless door with the answers typed on the local
// keyboard: the outcome, the winnings and the hints as the screen shows them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/game.h"
#include "platform/clock.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen_model.h"
#include "platform/exits.h"
#include "songs/song_record.h"
#include "tests/game/local_game.h"

namespace game {
namespace {

struct SongTable : testing_support::LocalGame {
  explicit SongTable(const std::string& song_bytes) : LocalGame(song_bytes) {
    g.Wager = 10;
    g.Winnings = 5;
  }
  // The row that starts with text, the last one when several do.
  int RowOf(std::string_view text) const {
    int found = 0;
    for (int row = 1; row <= 23; ++row)
      if (platform::RowText(d.Io.Console.Model, row).rfind(text, 0) == 0) found = row;
    return found;
  }
};

const std::string kSubmarine = songs::SongBytes(
    songs::MakeSong("A yellow boat under the sea", "T120O3CDEFG", "YELLOW SUBMARINE"));

TEST(PlaySong, OutcomesAndWinnings) {
  struct Case {
    const char* keys;
    double winnings;
    const char* shown;
  };
  constexpr Case kCases[] = {
      {"yellow submarine\r", 15, "That's Right!"},
      {"wrong\rn", -5, "Want to Try Again"},
      {"wrong\ryYELLOW SUBMARINE\r", 15, "That's Right!"},
      {"wrong\rxwrong\rN", -5, "Want a Final Try"},
      {"wrong\r\rwrong\ryYellow Submarine\r", 15, "That's Right!"},
      {"a\rya\rya\r", -5, "Sorry... that was incorrect."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    SongTable t(kSubmarine);
    t.Type(c.keys);
    EXPECT_TRUE(PlaySong(t.d, t.g));
    EXPECT_EQ(t.g.Winnings, c.winnings);
    EXPECT_NE(t.Screen().find(c.shown), std::string::npos) << t.Screen();
  }
  SongTable t(kSubmarine);
  t.Type("yellow submarine\r");
  PlaySong(t.d, t.g);
  EXPECT_EQ(t.RowOf("You're winnings today is  5 Credits!"), 5) << t.Screen();
  EXPECT_EQ(t.RowOf("CLUE   : A yellow boat under the sea"), 8);
  EXPECT_EQ(t.RowOf("HINT   : ****** *********"), 10);
}

TEST(PlaySong, SecondHintUncoversTheLettersInPlace) {
  SongTable t(kSubmarine);
  t.Type("yellow submarinx\ry YELLOW SUBMARINE\ryx\r");
  PlaySong(t.d, t.g);
  EXPECT_EQ(t.g.Winnings, -5);
  const int row = t.RowOf("HINT   : YELLOW SUBMARIN*");
  ASSERT_GT(row, 0) << t.Screen();
  const auto fore = [&](int col) {
    return platform::CellAt(t.d.Io.Console.Model, row, col).Attr & 15;
  };
  EXPECT_EQ(fore(1), 11);   // the label
  EXPECT_EQ(fore(10), 12);  // Y
  EXPECT_EQ(fore(16), 3);   // the blank
  EXPECT_EQ(fore(24), 12);  // N
  EXPECT_EQ(fore(25), 3);   // the star
  // The third hint compares with the second answer, which had a blank in front: only
  // the second L stands in its place.
  EXPECT_GT(t.RowOf("HINT   : ***L** *********"), row) << t.Screen();
}

TEST(PlaySong, NoSongInTheFileLeavesWinningsAlone) {
  const std::string blank_and_zero = songs::SongBytes(songs::SongRecord{}) + std::string(237, '\0');
  for (const std::string& bytes : {std::string(), blank_and_zero}) {
    SongTable t(bytes);
    EXPECT_FALSE(PlaySong(t.d, t.g));
    EXPECT_EQ(t.g.Winnings, 5);
  }
}

}  // namespace
}  // namespace game
