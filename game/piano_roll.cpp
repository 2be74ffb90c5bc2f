#include "game/piano_roll.h"

#include <algorithm>
#include <array>

#include "platform/numbers.h"
#include "songs/song_text.h"

namespace game {

namespace {

constexpr char kLowerHalf = '\xDC';  // the lower level of a row
constexpr char kUpperHalf = '\xDF';  // the upper level
constexpr char kMiddle = '\xFE';     // the middle level of a roll of one row
constexpr int16_t kBlockColour = 14;
constexpr int16_t kNameColour = 11;

bool IsRest(const platform::Tone& tone) { return tone.FrequencyHz == 0; }

// Each sounding note's level, 0 the lowest. Up to as many different pitches as there are
// levels keep their order one level apart (equal pitches on one level, the contour kept
// whatever the intervals); more are placed by their semitones between the lowest and the
// highest.
std::vector<int> Levels(const std::vector<platform::Tone>& tones, int levels) {
  std::vector<int> pitches;
  for (const platform::Tone& t : tones)
    if (!IsRest(t)) pitches.push_back(t.NoteNumber);
  std::sort(pitches.begin(), pitches.end());
  pitches.erase(std::unique(pitches.begin(), pitches.end()), pitches.end());
  std::vector<int> out;
  for (const platform::Tone& t : tones) {
    if (IsRest(t) || pitches.empty()) {
      out.push_back(-1);
      continue;
    }
    const int distinct = static_cast<int>(pitches.size());
    if (distinct == 1) {
      out.push_back((levels - 1) / 2);
    } else if (distinct <= levels) {
      const int rank = static_cast<int>(
          std::lower_bound(pitches.begin(), pitches.end(), t.NoteNumber) - pitches.begin());
      out.push_back(static_cast<int>(
          platform::RoundHalfAway(static_cast<double>(rank) * (levels - 1) / (distinct - 1))));
    } else {
      const double span = pitches.back() - pitches.front();
      out.push_back(static_cast<int>(
          platform::RoundHalfAway((t.NoteNumber - pitches.front()) * (levels - 1) / span)));
    }
  }
  return out;
}

// The first column of each tone and, last, where the roll ends. The shortest tone takes
// as many columns as the whole tune leaves it, the same for each, and every other tone
// as many more as it lasts longer, so that equal lengths look equal; a tune too long for
// that gives every tone one column and shares the rest out by time.
std::vector<int> Columns(const std::vector<platform::Tone>& tones, double total_ms, int width) {
  const int count = static_cast<int>(tones.size());
  double shortest = 0;
  for (const platform::Tone& t : tones)
    if (t.DurationMs > 0 && (shortest == 0 || t.DurationMs < shortest)) shortest = t.DurationMs;
  const int per_shortest = shortest > 0 ? static_cast<int>(width / (total_ms / shortest)) : 0;
  std::vector<int> starts;
  double at = 0;
  for (int i = 0; i < count; ++i) {
    if (per_shortest >= 1) {
      starts.push_back(static_cast<int>(platform::RoundHalfAway(at / shortest * per_shortest)));
    } else if (count > width) {
      starts.push_back(i * width / count);
    } else {
      const double share = total_ms > 0 ? at * (width - count) / total_ms : 0;
      starts.push_back(i + static_cast<int>(share));  // share is never negative
    }
    at += tones[static_cast<size_t>(i)].DurationMs;
  }
  starts.push_back(per_shortest >= 1 ? std::min(width, static_cast<int>(platform::RoundHalfAway(
                                                           total_ms / shortest * per_shortest)))
                                     : width);
  return starts;
}

}  // namespace

std::string NoteName(int note_number) {
  static constexpr std::array<const char*, 12> kNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                         "F#", "G",  "G#", "A",  "A#", "B"};
  const int index = ((note_number - 1) % 12 + 12) % 12;
  return kNames[static_cast<size_t>(index)];
}

PianoRoll MakePianoRoll(std::string_view music_field, platform::MusicState& state,
                        const RollShape& shape) {
  PianoRoll roll;
  const std::vector<platform::Tone> tones =
      platform::ParseMusic(state, songs::PlayText(music_field));
  const int rows = std::max<int>(1, shape.Rows);
  const int width = std::max<int>(1, shape.Columns);
  const int levels = rows == 1 ? 3 : 2 * rows;
  double total_ms = 0;
  for (const platform::Tone& t : tones) total_ms += t.DurationMs;
  const std::vector<int> level = Levels(tones, levels);
  const std::vector<int> column = Columns(tones, total_ms, width);
  double shortest = 0;
  for (const platform::Tone& t : tones)
    if (!IsRest(t) && (shortest == 0 || t.DurationMs < shortest)) shortest = t.DurationMs;

  double at = 0;
  for (size_t i = 0; i < tones.size(); ++i) {
    const platform::Tone& tone = tones[i];
    const auto start = platform::RoundHalfAway(at);
    at += tone.DurationMs;
    const int from = column[i];
    const int cells = std::max(0, column[i + 1] - from);
    if (cells == 0 && rows == 1) continue;  // a tune of more notes than columns
    const int shown = std::max(1, cells);
    // A note that does not sound its whole length leaves its last column blank, so that
    // repeated notes stand apart.
    const int drawn = (shown >= 2 && tone.SoundMs < tone.DurationMs) ? shown - 1 : shown;
    const bool rest = IsRest(tone);
    if (!rest) ++roll.Notes;
    const auto col = static_cast<int16_t>(std::min(from, width - 1));
    if (rows == 1) {
      const char glyph = rest ? ' ' : std::array{kLowerHalf, kMiddle, kUpperHalf}[level[i]];
      roll.Writes.push_back(
          {start, 0, col,
           std::string(static_cast<size_t>(rest ? 0 : drawn), glyph) +
               std::string(static_cast<size_t>(rest ? cells : cells - drawn), ' '),
           kBlockColour});
    } else if (!rest) {
      const auto row = static_cast<int16_t>(rows - 1 - level[i] / 2);
      const char glyph = level[i] % 2 == 0 ? kLowerHalf : kUpperHalf;
      std::string text(static_cast<size_t>(drawn), glyph);
      text.resize(static_cast<size_t>(std::min(shown, width - col)), ' ');
      roll.Writes.push_back({start, row, col, std::move(text), kBlockColour});
    }
    if (shape.Names && cells > 0) {
      std::string name = rest ? "" : NoteName(tone.NoteNumber);
      if (!rest && tone.DurationMs > shortest * 1.001 && static_cast<int>(name.size()) < drawn)
        name.resize(static_cast<size_t>(drawn), '-');  // held longer than the shortest note
      name.resize(static_cast<size_t>(cells), ' ');
      roll.Writes.push_back({start, static_cast<int16_t>(rows), col, std::move(name), kNameColour});
    }
  }
  roll.TotalMs = platform::RoundHalfAway(total_ms);
  return roll;
}

}  // namespace game
