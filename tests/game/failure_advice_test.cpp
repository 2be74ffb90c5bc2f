// The game's words for its own failures, as the door tells the sysop: the directory of
// MODUSER.DAT, the song file, a title screen; the error closes the line as for any other.
#include "game/failure_advice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/error_lines.h"

namespace {

// Fills in one failure for the game's advice to work on. Number, line and path vary by case. The
// rest is fixed, and the expected texts below quote it word for word: node1.cfg, bbs and
// /srv/door, so a change here must be made there too.
door::FailureFacts Facts(int16_t number, int16_t line, std::string path = {}) {
  door::FailureFacts f;
  f.Number = number;
  f.Line = line;
  f.Path = std::move(path);
  f.ConfigPath = "node1.cfg";
  f.ConfigLines = 4;
  f.User = "bbs";
  // Paths without a directory, such as music.dat, are reported as lying in this one.
  f.WorkDir = "/srv/door";
  return f;
}

TEST(GameFailureAdvice, NamesTheGamesFileAndTheFix) {
  struct Case {
    const char* name;
    door::FailureFacts facts;
    // Pieces that must each occur somewhere in the advice. Neither their order nor the text
    // between them is checked.
    std::vector<std::string> words;
  };
  // The number alone does not choose the words, the line counts as well: 62 asks for one missing
  // line at kGameStart but for names and directory at kConfigFile. The path can decide too: 70 at
  // kGameScores means a file that may not be written when a path is given, and a lock held too
  // long when it is empty.
  const Case kCases[] = {
      {"configuration without the MODUSER.DAT line",
       Facts(62, lines::kGameStart),
       {"the configuration file node1.cfg ends after line 4: add line 5, the directory for "
        "MODUSER.DAT"}},
      {"configuration of fewer than 4 lines",
       Facts(62, lines::kConfigFile),
       {"the sysop's first and last name, then the MODUSER.DAT directory, one a line"}},
      {"MODUSER.DAT directory missing",
       Facts(76, lines::kGameModUser, "/srv/bbs/node1/MODUSER.DAT"),
       {"the MODUSER.DAT directory /srv/bbs/node1 (named in node1.cfg) does not exist",
        "mkdir -p /srv/bbs/node1"}},
      {"disk full under MODUSER.DAT",
       Facts(61, lines::kGameModUser, "/srv/bbs/node1/MODUSER.DAT"),
       {"the disk that holds /srv/bbs/node1 is full"}},
      {"song file closed to the door's user",
       Facts(70, lines::kGameSongFile, "music.dat"),
       {"user bbs may not open the song file music.dat in /srv/door", "chmod a+r music.dat"}},
      {"score file of another user, or in a directory the door's user may not write",
       Facts(70, lines::kGameScores, "melodarc.scores"),
       {"user bbs may not write melodarc.scores in /srv/door, so this call's game is not in "
        "the score file: give that user the directory and melodarc.scores and "
        "melodarc.scores.lock (chown bbs: /srv/door /srv/door/melodarc.scores "
        "/srv/door/melodarc.scores.lock)"}},
      {"score file's lock that cannot be made",
       Facts(70, lines::kGameScores, "melodarc.scores.lock"),
       {"user bbs may not write melodarc.scores.lock in /srv/door, so this call's game"}},
      {"score file's lock held too long",
       Facts(70, lines::kGameScores),
       {"the score file's lock melodarc.scores.lock in /srv/door was held by another process "
        "for more than two seconds, so this call's game is not in the score file",
        "fuser -v /srv/door/melodarc.scores.lock"}},
      {"disk full under the score file",
       Facts(61, lines::kGameScores, "melodarc.scores"),
       {"the disk that holds /srv/door is full, so this call's game is not in the score file"}},
      {"game log of another user",
       Facts(70, lines::kGameLog, "melodarc.log"),
       {"user bbs may not write melodarc.log in /srv/door, so this call's line in the game log "
        "is lost: give that user the directory and melodarc.log (chown bbs: /srv/door "
        "/srv/door/melodarc.log)"}},
      {"game log a FIFO",
       Facts(75, lines::kGameLog, "melodarc.log"),
       {"melodarc.log in /srv/door is no regular file (a directory, a FIFO or a device), so "
        "this call's line in the game log is lost: remove it"}},
      {"title screen unreadable",
       Facts(70, lines::kGameDisplay, "/srv/door/ansi.mus"),
       {"the title screen /srv/door/ansi.mus could not be read: let user bbs read it"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The game's function is handed to the door's, so the text checked is the whole line, the
    // door's ending included.
    const std::string advice = door::FailureAdvice(c.facts, &game::kFailureAdvice);
    for (const std::string& words : c.words)
      EXPECT_NE(advice.find(words), std::string::npos) << advice;
    // The ending must carry the line of this very failure, and nothing may follow it, whatever
    // words the game supplied.
    EXPECT_TRUE(advice.ends_with("in line " + std::to_string(c.facts.Line) + ")")) << advice;
  }
}

// Another stretch's failure is the door's to advise on.
TEST(GameFailureAdvice, NoWordsForTheDoorsStretches) {
  // Called directly, without the door's function around it, so that an empty string shows the game
  // itself has nothing to say.
  EXPECT_EQ(game::FailureAdvice(Facts(53, lines::kDoorSysRead, "/bbs/DOOR.SYS")), "");
  // A line of the game's is not enough: 62 at kGameStart has words in the table above, 53 at the
  // same line has none.
  EXPECT_EQ(game::FailureAdvice(Facts(53, lines::kGameStart)), "");
}

}  // namespace
