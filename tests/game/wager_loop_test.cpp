// The loop of wagers through a headless door, typed on the local keyboard, to the
// finish: what MODUSER.DAT holds at the end.
#include <gtest/gtest.h>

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

using testing_support::Get;

struct Session : testing_support::LocalGame {
  Session(const std::string& song_bytes, double start_credits) : LocalGame(song_bytes) {
    g.StartCredits = start_credits;
  }
  // Runs the loop on the typed keys until the door ends; false if it never did.
  bool Play(std::string_view keys) {
    Type(keys);
    try {
      WagerLoop(d, g);
    } catch (const platform::ProgramEnd&) {
      return true;
    }
    return false;
  }
};

const std::string kSong = songs::SongBytes(songs::MakeSong("clue", "CDE", "TUNE"));

TEST(WagerLoop, WinsLossesAndRefusalsReachModUser) {
  struct Case {
    const char* keys;
    const char* mod_user;
  };
  constexpr Case kCases[] = {
      {"0\r", " 0\r\n"},
      {"abc\r", " 0\r\n"},
      {"10\rtune\ry20\rtune\rn", " 30\r\n"},
      {"500\r\r-5\r\r12abc\rtune\rn", " 12\r\n"},  // refusals change nothing
      {"100\rx\rny5\r\r0\r", "-100\r\n"},          // all lost: no wager is left
      {"2.5\rx\rnx\ry0\r", "-2.5\r\n"},            // another key at "another one" asks again
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    Session run(kSong, 100);
    ASSERT_TRUE(run.Play(c.keys));
    EXPECT_EQ(Get(run.Dir / "MODUSER.DAT"), c.mod_user);
  }
}

TEST(WagerLoop, AnEndDuringASongKeepsTheValueFromBeforeIt) {
  Session run(kSong, 100);
  // Won 10, then the caller's time runs out in the middle of the next song, at its
  // "try again" question: the BBS is told of the first song only.
  run.d.Caller.MinutesLeft = run.d.Caller.MinutesRemaining = 4;
  ASSERT_TRUE(run.Play("10\rtune\ry20\rx\r"));
  EXPECT_EQ(Get(run.Dir / "MODUSER.DAT"), " 10\r\n");
  EXPECT_EQ(run.d.End.How, door::CallEnd::TimeUsedUp);
}

TEST(WagerLoop, ASettledSongReachesModUserBeforeTheNextPrompt) {
  // The sysop's F8 at the question after a song, or at the song's last line: the song's
  // credits are the BBS's already.
  struct Case {
    const char* keys;
    const char* mod_user;
    int32_t played, named;
  };
  constexpr Case kCases[] = {
      {"10\rtune\r\x1b[19~", " 10\r\n", 1, 1},           // won, F8 at "another one?"
      {"10\rtune\ry20\rx\rn\x1b[19~", "-10\r\n", 2, 1},  // given up after a wrong answer
      {"10\rx\ryx\ryx\r\x1b[19~", "-10\r\n", 1, 0},      // three wrong answers
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    Session run(kSong, 100);
    ASSERT_TRUE(run.Play(c.keys));
    EXPECT_EQ(Get(run.Dir / "MODUSER.DAT"), c.mod_user);
    EXPECT_EQ(run.d.End.How, door::CallEnd::SysopExit);
    EXPECT_EQ(run.g.SongsPlayed, c.played);
    EXPECT_EQ(run.g.SongsNamed, c.named);
  }
}

TEST(WagerLoop, NoSongsEndsBeforeAnyWager) {
  Session run(std::string(237 * 2, ' '), 100);
  ASSERT_TRUE(run.Play("\r"));
  EXPECT_EQ(Get(run.Dir / "MODUSER.DAT"), " 0\r\n");
  EXPECT_EQ(run.g.Winnings, 0);
}

}  // namespace
}  // namespace game
