/*
 * Follows music text on its way to sound: ParseMusic turns notes into tones, RenderTones turns
 * tones into samples, and PlayMusic goes from notes to a WAV file, while MusicFaults names what
 * would not be played as written. MusicState holds octave, tempo, length and mode from one tune to
 * the next, so table cases start with a fresh one and the tests of carried-over state depend on
 * their order. The written file is read back by a small reader here, and its pitch is measured
 * from the samples.
 */
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using platform::MusicState;
using platform::Tone;

// Notes are numbered in semitones with 34 at 440 Hz, twelve to the octave. C of octave o is 12 * o
// + 1, so O3C is 37, 440 * 2^(3/12) or about 523.25 Hz, and O4C is 49.
double NoteHz(int k) { return 440.0 * std::pow(2.0, (k - 34) / 12.0); }

TEST(ParseMusic, PitchesAndDurations) {
  struct Case {
    const char* notes;
    // duration_ms is the note with its closing pause and sound_ms the part of it that is heard; a
    // rest has a duration and no sound.
    double hz, duration_ms, sound_ms;
  };
  // Defaults T120 O4 L4 MN: a quarter note lasts 500 ms and sounds 7/8 of it.
  const Case kCases[] = {
      {"O2A", 440, 500, 437.5},
      {"o2 a", 440, 500, 437.5},
      {"A", 1760, 500, 437.5},
      {"O3C", NoteHz(37), 500, 437.5},
      {"O3C#", NoteHz(38), 500, 437.5},
      {"O3C+", NoteHz(38), 500, 437.5},
      {"O3D-", NoteHz(38), 500, 437.5},
      {"O3B#", NoteHz(49), 500, 437.5},  // a sharp B is the next octave's C
      {"O0C-", NoteHz(0), 500, 437.5},
      {"N34", 440, 500, 437.5},
      {"C8", NoteHz(49), 250, 218.75},
      {"C8.", NoteHz(49), 375, 328.125},
      {"C.8", NoteHz(49), 375, 328.125},  // length and dots in any order
      {"C#.8", NoteHz(49 + 1), 375, 328.125},
      {"C8..", NoteHz(49), 562.5, 492.1875},
      {"T60C", NoteHz(49), 1000, 875},
      {"O4L16C", NoteHz(49), 125, 109.375},
      {"MLC", NoteHz(49), 500, 500},
      {"MSC", NoteHz(49), 500, 375},
      {"T10C", NoteHz(49), 240000.0 / (32 * 4), 240000.0 / (32 * 4) * 7 / 8},  // T clamps to 32
      {"T999C", NoteHz(49), 240000.0 / (255 * 4), 240000.0 / (255 * 4) * 7 / 8},
      {"O4L0C", NoteHz(49), 2000, 1750},  // L clamps to 1
      {"O4L99C", NoteHz(49), 240000.0 / (120 * 64), 240000.0 / (120 * 64) * 7 / 8},
      {"O9C", NoteHz(73), 500, 437.5},  // O clamps to 6
      {"N99", NoteHz(84), 500, 437.5},  // N clamps to 84
      {"C99", NoteHz(49), 240000.0 / (120 * 64), 240000.0 / (120 * 64) * 7 / 8},
      {"P8", 0, 250, 0},
      {"N0", 0, 500, 0},
      {"X?!\x0e\x1b"
       "1C",
       NoteHz(49), 500, 437.5},  // unknown bytes are skipped
  };
  // A note lasts 240000 / (tempo * length) ms, 500 for T120 and L4. Each dot multiplies by 1.5, so
  // C8 goes from 250 to 375 and, with two dots, to 562.5. Legato sounds for all of it and staccato
  // for three quarters.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.notes);
    MusicState state;
    const std::vector<Tone> tones = platform::ParseMusic(state, c.notes);
    // Commands and skipped bytes make no tone, so one is left in each case; the assertion also
    // guards the tones[0] below.
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_NEAR(tones[0].FrequencyHz, c.hz, 1e-6);
    EXPECT_NEAR(tones[0].DurationMs, c.duration_ms, 1e-6);
    EXPECT_NEAR(tones[0].SoundMs, c.sound_ms, 1e-6);
  }
}

TEST(ParseMusic, OctaveStepsAndStateCarryOverBetweenTunes) {
  MusicState state;
  std::vector<Tone> tones =
      platform::ParseMusic(state, "T240 L8 O2 A > A < < A <<<< A >>>>>>>>> A");
  ASSERT_EQ(tones.size(), 5u);
  // T240 and L8 give 125 ms a note. The octaves run 2, 3, 1, then four steps down stop at 0, where
  // A is note 10, and nine up stop at 6, where A is note 82.
  const double want[] = {440, 880, 220, NoteHz(10), NoteHz(82)};  // octave held in 0-6
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(tones[i].FrequencyHz, want[i], 1e-6) << i;
  EXPECT_NEAR(tones[0].DurationMs, 125, 1e-9);
  EXPECT_EQ(state.Octave, 6);

  // The next tune starts where this one left off: tempo, length and octave.
  tones = platform::ParseMusic(state, "MS A");
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].FrequencyHz, NoteHz(82), 1e-6);
  EXPECT_NEAR(tones[0].DurationMs, 125, 1e-9);
  // Three quarters of the 125 ms that are still in force from the first tune.
  EXPECT_NEAR(tones[0].SoundMs, 93.75, 1e-9);
  EXPECT_EQ(state.Mode, 2);
  EXPECT_TRUE(platform::ParseMusic(state, "").empty());
  EXPECT_TRUE(platform::ParseMusic(state, std::string(79, '\0')).empty());
}

TEST(ParseMusic, LetterRightAtTheStartCompletesAnMCommand) {
  struct Case {
    const char* notes;
    // 0 is normal, 1 legato and 2 staccato. The MN case starts from 1, because from 0 a return to
    // normal would look the same as no change.
    int mode_before;
    size_t tones;
    int mode_after;
  };
  const Case kCases[] = {
      {"FO2A", 0, 1, 0},                       // ESC [MF: the F is foreground music, not a note
      {"F O2A", 0, 1, 0}, {" FO2A", 0, 1, 0},  // blanks before it do not matter
      {"BO2A", 0, 1, 0},  {"LO2A", 0, 1, 1},   // ML legato
      {"SO2A", 0, 1, 2},                       // MS staccato
      {"NO2A", 1, 1, 0},                       // MN
      {"N34", 1, 1, 1},                        // N with a number is a note number
      {"O2AF", 0, 2, 0},                       // an F later on is a note
      {"O2A L", 0, 1, 0},                      // and a later L without a number is nothing
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.notes);
    MusicState state;
    state.Mode = c.mode_before;
    const std::vector<Tone> tones = platform::ParseMusic(state, c.notes);
    ASSERT_EQ(tones.size(), c.tones);
    // The first tone is A of octave 2 or note 34 in every case, both 440 Hz. A leading letter
    // played as a note would show in the count of tones.
    EXPECT_NEAR(tones[0].FrequencyHz, 440, 1e-6);
    EXPECT_EQ(state.Mode, c.mode_after);
  }
  MusicState state;
  // The F at the start is taken as a command, and the four C's are then played normal, legato,
  // staccato and normal again.
  const std::vector<Tone> tones = platform::ParseMusic(state, "FO3CMLCMSCMNC");
  ASSERT_EQ(tones.size(), 4u);
  EXPECT_NEAR(tones[0].SoundMs, 437.5, 1e-9);
  EXPECT_NEAR(tones[1].SoundMs, 500, 1e-9);
  EXPECT_NEAR(tones[2].SoundMs, 375, 1e-9);
  EXPECT_NEAR(tones[3].SoundMs, 437.5, 1e-9);
}

TEST(ParseMusic, HostileTuneIsBoundedToAMinute) {
  MusicState state;
  std::string notes = "T32L1";
  // At T32 a whole note lasts 7500 ms and with two dots 16875. Three of them make 50625 ms and a
  // fourth would pass the minute, so a total above 59000 means that the last note is shortened and
  // not left out.
  for (int i = 0; i < 100000; ++i) notes += "C..";
  const std::vector<Tone> tones = platform::ParseMusic(state, notes);
  double total = 0;
  for (const Tone& t : tones) total += t.DurationMs;
  EXPECT_LE(total, 60000 + 1e-6);
  EXPECT_GT(total, 59000);
  EXPECT_LE(platform::RenderTones(tones, platform::kSampleRate).size(),
            static_cast<size_t>(platform::kSampleRate) * 60);
  MusicState other;
  // The number is too large for any integer type, yet it must end at the upper limit of 255 and
  // not wrap to some other tempo.
  EXPECT_EQ(platform::ParseMusic(other, "T99999999999999999999C").size(), 1u);
  EXPECT_EQ(other.Tempo, 255);
}

// What the player would not play as written: the check a song's notes must pass.
TEST(MusicFaults, EveryByteSkippedOrValueClampedIsNamed) {
  struct Case {
    const char* notes;
    std::vector<std::pair<size_t, std::string>> want;
  };
  // Positions count bytes from 0, the leading F included, and a value out of range is named at its
  // command letter. Blanks are no fault. In the last case a whole note takes 7.5 seconds, so eight
  // fill the minute and the tune has more.
  const Case kCases[] = {
      {"FT120O3L8CDE.F#G-4 A+B16 N40 P8 MLC MSC MNC < > <", {}},
      {"Fcdefgab", {}},  // letters in either case
      {"hello world!!",
       {{0, "'h' is not part of the music language"},
        {2, "L needs a number"},
        {3, "L needs a number"},
        {4, "O needs a number"},
        {6, "'w' is not part of the music language"},
        {7, "O needs a number"},
        {8, "'r' is not part of the music language"},
        {9, "L needs a number"},
        {11, "'!' is not part of the music language"},
        {12, "'!' is not part of the music language"}}},
      {"FT300C", {{1, "T300 is out of range (32-255)"}}},
      {"FO7C0", {{1, "O7 is out of range (0-6)"}, {3, "C0 is out of range (1-64)"}}},
      {"FL65N85P0",
       {{1, "L65 is out of range (1-64)"},
        {4, "N85 is out of range (0-84)"},
        {7, "P0 is out of range (1-64)"}}},
      {"FMXC",
       {{1, "M needs F, B, N, L or S after it"}, {2, "'X' is not part of the music language"}}},
      {"FC\x0e"
       "3",
       {{2, "byte 14 is not part of the music language"},
        {3, "'3' is not part of the music language"}}},
      {"FT32L1C1C1C1C1C1C1C1C1C1", {{24, "the tune lasts over a minute"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.notes);
    std::vector<std::pair<size_t, std::string>> got;
    for (const platform::MusicFault& f : platform::MusicFaults(c.notes))
      got.emplace_back(f.At, f.What);
    EXPECT_EQ(got, c.want);
  }
  // The faults come from the player's own reading: what it plays is unchanged.
  MusicState state;
  EXPECT_EQ(platform::ParseMusic(state, "hello world!!").size(), 2u);  // E and D
}

// The zeros stay when ReadWav does not accept the header, so the check for Format 1 stops the test
// on a missing or broken file.
struct Wav {
  uint16_t Format = 0, Channels = 0, Bits = 0;
  uint32_t Rate = 0, RiffSize = 0, DataSize = 0;
  std::vector<int16_t> Samples;
  size_t FileSize = 0;
};

uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  // Goes from the last byte to the first, as the lowest comes first in the file: 0x10 0x27 gives
  // 0x2710, or 10000. The cast keeps a byte above 0x7F from being extended with its sign. The
  // caller makes sure that the bytes are there.
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

Wav ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b(std::istreambuf_iterator<char>(in), {});
  Wav w;
  w.FileSize = b.size();
  // Accepts only the plain layout with the data chunk at offset 36 and samples from 44. The length
  // is tested first, so the fixed offsets below stay inside the string.
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
      b.compare(36, 4, "data") != 0)
    return w;
  w.RiffSize = Le(b, 4, 4);
  w.Format = static_cast<uint16_t>(Le(b, 20, 2));
  w.Channels = static_cast<uint16_t>(Le(b, 22, 2));
  w.Rate = Le(b, 24, 4);
  w.Bits = static_cast<uint16_t>(Le(b, 34, 2));
  w.DataSize = Le(b, 40, 4);
  // Reads to the end of the file and not to DataSize, so that the tests can compare the two. An
  // odd last byte is left out.
  for (size_t at = 44; at + 1 < b.size(); at += 2)
    w.Samples.push_back(static_cast<int16_t>(Le(b, at, 2)));
  return w;
}

// Frequency from the sign changes of the samples in [from, to).
double MeasuredHz(const std::vector<int16_t>& s, size_t from, size_t to, int rate) {
  int changes = 0, last = 0;
  size_t first = 0, final_change = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) {
    const int sign = s[i] > 0 ? 1 : s[i] < 0 ? -1 : 0;
    if (sign == 0) continue;
    if (last != 0 && sign != last) {
      if (changes == 0) first = i;
      final_change = i;
      ++changes;
    }
    last = sign;
  }
  // With one change or none there is no distance to divide by; silence therefore measures as 0 Hz.
  if (changes < 2) return 0;
  return (changes - 1) / 2.0 * rate / static_cast<double>(final_change - first);
}

TEST(PlayMusic, WritesAValidWavOfTheTunesPlayedSoFar) {
  testing_support::TempDir dir;
  platform::TonePlayer player;
  player.WavPath = dir / "tone.wav";
  const int rate = platform::kSampleRate;

  platform::PlayMusic(player, "FT120O2L4A");  // 500 ms, 437.5 ms sounding at 440 Hz
  Wav wav = ReadWav(player.WavPath);
  ASSERT_EQ(wav.Format, 1);
  EXPECT_EQ(wav.Channels, 1);
  EXPECT_EQ(wav.Bits, 16);
  EXPECT_EQ(wav.Rate, static_cast<uint32_t>(rate));
  EXPECT_EQ(wav.DataSize, wav.Samples.size() * 2);
  // The RIFF size leaves out the first eight bytes, its tag and the size itself.
  EXPECT_EQ(wav.RiffSize, wav.FileSize - 8);
  EXPECT_NEAR(static_cast<double>(wav.Samples.size()), rate * 0.5, 2);
  EXPECT_NEAR(MeasuredHz(wav.Samples, 0, rate * 0.4375, rate), 440, 440 * 0.01);
  // The last eighth of a normal note is silent.
  for (size_t i = static_cast<size_t>(rate * 0.44); i < wav.Samples.size(); ++i)
    ASSERT_EQ(wav.Samples[i], 0) << i;

  // A second tune is appended, and the octave set before still holds.
  platform::PlayMusic(player, ">A");
  wav = ReadWav(player.WavPath);
  // The sizes in the header have to grow with each tune, or a reader would stop after the first.
  EXPECT_EQ(wav.DataSize, wav.Samples.size() * 2);
  EXPECT_NEAR(static_cast<double>(wav.Samples.size()), rate * 1.0, 4);
  // Tempo and length hold as well, so both tunes last 500 ms and the second begins at the middle.
  // Measuring 0.4 seconds from there stays inside the 437.5 ms that sound.
  const size_t second = wav.Samples.size() / 2;
  EXPECT_NEAR(MeasuredHz(wav.Samples, second, second + rate * 0.4, rate), 880, 880 * 0.01);

  // A tune of nothing playable changes nothing and never throws.
  platform::PlayMusic(player, std::string(79, '\0'));
  EXPECT_EQ(ReadWav(player.WavPath).Samples.size(), wav.Samples.size());
}

TEST(PlayMusic, NeverFails) {
  testing_support::TempDir dir;
  platform::TonePlayer to_nowhere;
  to_nowhere.WavPath = dir / "missing-dir/tone.wav";
  platform::PlayMusic(to_nowhere, "CDE");  // cannot write: silently nothing
  EXPECT_FALSE(std::ifstream(to_nowhere.WavPath).good());

  platform::TonePlayer silent;
  // Set beforehand, this player has no device and no WAV path, and the call must still return
  // normally.
  silent.NoDevice = true;
  platform::PlayMusic(silent, "CDE");
  EXPECT_TRUE(silent.NoDevice);
  EXPECT_EQ(silent.State.Octave, 4);
}

TEST(RenderTones, RampsAndRests) {
  const int rate = 8000;
  // At 8 samples a millisecond the tones take 800, 400 and 800 samples. The last one sounds for 50
  // of its 100 ms, so it is silent from sample 1600 on.
  const std::vector<Tone> tones = {{500, 100, 100}, {0, 50, 0}, {500, 100, 50}};
  const std::vector<int16_t> s = platform::RenderTones(tones, rate);
  ASSERT_EQ(s.size(), 2000u);
  EXPECT_EQ(s[0], 0);                                            // starts from silence
  // The limit is well below the peak demanded further down, so a tone cut off at full strength
  // would fail in most phases of its wave.
  EXPECT_LT(std::abs(s[799]), 3000);                             // and ramps down at the end
  for (size_t i = 800; i < 1200; ++i) ASSERT_EQ(s[i], 0) << i;   // the rest
  for (size_t i = 1600; i < 2000; ++i) ASSERT_EQ(s[i], 0) << i;  // unsounded half
  int peak = 0;
  for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_GT(peak, 5000);
  EXPECT_NEAR(MeasuredHz(s, 0, 800, rate), 500, 5);
  // No number, a negative and an endless duration, and a pitch far above what the rate can carry:
  // whatever samples come of them must be silent.
  const std::vector<Tone> broken = {{NAN, 10, 10}, {440, -5, 3}, {440, INFINITY, 1}, {1e9, 10, 10}};
  for (int16_t v : platform::RenderTones(broken, rate)) ASSERT_EQ(v, 0);
}

}  // namespace
