// A tune for the eye: the notes as the local tone player reads them, laid out as a piano
// roll of code page 437 half blocks, time left to right and pitch up and down, each
// note's cells written at the moment the note would start to sound.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sound.h"

namespace game {

struct RollShape {
  int16_t Rows = 3;      // rows of blocks, two pitch levels a row (one row: three levels)
  int16_t Columns = 71;  // the width the whole tune takes
  bool Names = false;    // a row of note names under the blocks
};

struct RollWrite {
  int64_t AtMs = 0;    // from the start of the tune
  int16_t Row = 0;     // 0: the roll's top row; Rows: the names' row
  int16_t Column = 0;  // 0: the roll's first column
  std::string Text;    // code page 437
  int16_t Colour = 14;
};

struct PianoRoll {
  std::vector<RollWrite> Writes;  // in the order of AtMs; each note's block write first
  int64_t TotalMs = 0;            // when the last note has ended
  size_t Notes = 0;               // sounding notes (rests not counted)
};

// "C", "C#" ... "B" for the tone player's note number (C of octave 0 is 1).
std::string NoteName(int note_number);

// The roll of a Music field (the notes between ESC [ M and byte 14) read from state,
// which carries on to the next tune as the tone player's does. Every note the player
// would sound has a write of its own (in a roll of one row, of the notes that would
// share a column only the first); each write stays within shape.Columns, and in one row
// of blocks, as in the names' row, the writes follow on from column 0 without a gap, so
// that they can be sent without moving the cursor.
PianoRoll MakePianoRoll(std::string_view music_field, platform::MusicState& state,
                        const RollShape& shape);

}  // namespace game
