// The piano roll against the tone player's own reading of the same notes: every note
// it sounds is written at the moment it starts, within the roll's columns, higher notes
// higher on the roll.
#include "game/piano_roll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "platform/numbers.h"
#include "songs/song_record.h"

namespace game {
namespace {

std::string Field(std::string_view notes) { return songs::MakeSong("", notes, "").Music; }

constexpr char kLower = '\xDC', kUpper = '\xDF', kMiddle = '\xFE';

// How high a block write stands on a roll of rows rows: 0 the lowest half row.
int Height(const RollWrite& w, int rows) {
  return 2 * (rows - 1 - w.Row) + (w.Text.front() == kUpper ? 1 : 0);
}

std::vector<RollWrite> Blocks(const PianoRoll& roll, int rows) {
  std::vector<RollWrite> blocks;
  for (const RollWrite& w : roll.Writes)
    if (w.Row < rows && w.Text.find_first_not_of(' ') != std::string::npos) blocks.push_back(w);
  return blocks;
}

TEST(PianoRoll, EveryNoteAtTheTonePlayersTimeInOrderOfPitch) {
  constexpr const char* kTunes[] = {
      "T120L4CCGGAAG2",       // quarters and a half
      "T60L8C.P8>C<<C",       // a dotted note, a rest, octaves up and down
      "T150L8O3EDCDEEE4",     // repeated notes
      "MLT90O2L16CDEFGAB>C",  // legato, sixteenths, an octave's climb
      "MST200N20N0N40L2N60",  // note numbers, N0 a rest, staccato
      "T255L64CDEFGABCDEFGABCDEFGABCDEFGABCDEFGABCDEFGABCDEFGABCDEFGABCDEFGAB",  // more than fit
      "O4C#D-E+F#G#A#B",                                                         // sharps and flats
  };
  for (const char* notes : kTunes) {
    SCOPED_TRACE(notes);
    struct Shape {
      int16_t rows, columns;
    };
    // A roll of three rows narrower than the notes still writes each of them.
    for (const Shape shape : {Shape{1, 71}, Shape{3, 71}, Shape{3, 12}}) {
      const int16_t rows = shape.rows;
      SCOPED_TRACE(testing::Message() << rows << " rows, " << shape.columns << " columns");
      platform::MusicState player_state, roll_state;
      const std::vector<platform::Tone> tones = platform::ParseMusic(player_state, notes);
      const PianoRoll roll =
          MakePianoRoll(Field(notes), roll_state, {.Rows = rows, .Columns = shape.columns});
      std::vector<int64_t> starts;
      std::vector<int> pitches;
      double at = 0;
      for (const platform::Tone& t : tones) {
        if (t.FrequencyHz != 0) {
          starts.push_back(platform::RoundHalfAway(at));
          pitches.push_back(t.NoteNumber);
        }
        at += t.DurationMs;
      }
      EXPECT_EQ(roll.TotalMs, platform::RoundHalfAway(at));
      EXPECT_EQ(roll.Notes, starts.size());
      const std::vector<RollWrite> blocks = Blocks(roll, rows);
      // Up to six pitches stand on six levels apart; more share levels, never out of order.
      const size_t distinct = std::set<int>(pitches.begin(), pitches.end()).size();
      ASSERT_EQ(blocks.size(), starts.size());
      for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].AtMs, starts[i]) << i;
        EXPECT_LE(blocks[i].Column + blocks[i].Text.size(), static_cast<size_t>(shape.columns))
            << i;
        for (size_t j = 0; j < blocks.size(); ++j)
          if (pitches[i] < pitches[j] && rows > 1) {
            if (distinct <= 6)
              EXPECT_LT(Height(blocks[i], rows), Height(blocks[j], rows)) << i << " " << j;
            else
              EXPECT_LE(Height(blocks[i], rows), Height(blocks[j], rows)) << i << " " << j;
          }
      }
      EXPECT_EQ(player_state.Tempo, roll_state.Tempo);  // the state carries on alike
      EXPECT_EQ(player_state.Octave, roll_state.Octave);
      EXPECT_EQ(player_state.Length, roll_state.Length);
    }
  }
}

TEST(PianoRoll, TimeRunsLeftToRightByLength) {
  // Each note's columns as many times the shortest note's as it is longer.
  struct Case {
    const char* notes;
    std::vector<size_t> lengths;  // of the sounding notes, in shortest notes
  };
  const Case kCases[] = {
      {"T120L4CCGGAAG2", {1, 1, 1, 1, 1, 1, 2}},
      {"T120L8C.C16C4P8C", {3, 1, 4, 2}},  // the rest takes its columns, unwritten
      {"T90L16CL2DL8E.", {1, 8, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.notes);
    platform::MusicState state;
    const PianoRoll roll = MakePianoRoll(Field(c.notes), state, {.Rows = 3, .Columns = 71});
    ASSERT_EQ(roll.Writes.size(), c.lengths.size());
    const size_t unit =
        roll.Writes[std::min_element(c.lengths.begin(), c.lengths.end()) - c.lengths.begin()]
            .Text.size();
    EXPECT_GE(unit, 2u);
    int16_t last = -1;
    for (size_t i = 0; i < roll.Writes.size(); ++i) {
      const RollWrite& w = roll.Writes[i];
      EXPECT_GT(w.Column, last);
      last = w.Column;
      EXPECT_EQ(w.Text.size(), c.lengths[i] * unit) << i;
      // A note leaves its last column blank: repeated notes stand apart.
      EXPECT_EQ(w.Text.back(), ' ');
      EXPECT_NE(w.Text.front(), ' ');
    }
  }
}

TEST(PianoRoll, OneRowFollowsOnWithoutGapsInThreeLevels) {
  platform::MusicState state;
  const PianoRoll roll = MakePianoRoll(Field("T120L8CP8EG>C<C"), state, {.Rows = 1, .Columns = 40});
  std::string row;
  for (const RollWrite& w : roll.Writes) {
    EXPECT_EQ(w.Row, 0);
    EXPECT_EQ(static_cast<size_t>(w.Column), row.size());  // written on from the cursor
    row += w.Text;
  }
  EXPECT_LE(row.size(), 40u);
  EXPECT_EQ(row.find_first_not_of(std::string(" ") + kLower + kMiddle + kUpper), std::string::npos);
  EXPECT_EQ(row.front(), kLower);                  // the lowest C
  EXPECT_NE(row.find(kUpper), std::string::npos);  // the high C
}

TEST(PianoRoll, NamesUnderTheBlocks) {
  struct Case {
    const char* notes;
    const char* names;
  };
  constexpr Case kCases[] = {
      {"T120L4CCGGAAG2", "C C G G A A G-"},
      {"T120L8C#D-EP8F+4", "C# C# E F#-"},  // D- is C#; the rest shows no name
      {"N13N14", "C C#"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.notes);
    platform::MusicState state;
    const PianoRoll roll =
        MakePianoRoll(Field(c.notes), state, {.Rows = 3, .Columns = 71, .Names = true});
    std::string row;
    for (const RollWrite& w : roll.Writes) {
      if (w.Row != 3) continue;
      EXPECT_EQ(static_cast<size_t>(w.Column), row.size());
      row += w.Text;
    }
    // The names as words, a held note's dashes shortened to one.
    std::istringstream words(row);
    std::string shown, word;
    while (words >> word) {
      if (word.size() > 1 && word.back() == '-') word = word.substr(0, word.find('-')) + "-";
      shown += (shown.empty() ? "" : " ") + word;
    }
    EXPECT_EQ(shown, c.names);
  }
}

TEST(PianoRoll, NoteNames) {
  const std::map<int, std::string> kNames = {{1, "C"},  {2, "C#"}, {12, "B"},
                                             {13, "C"}, {34, "A"}, {84, "B"}};
  for (const auto& [number, name] : kNames) EXPECT_EQ(NoteName(number), name) << number;
}

}  // namespace
}  // namespace game
