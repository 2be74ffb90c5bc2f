// The local tone player: the music macro language of ANSI music (BASIC's PLAY), parsed
// into notes, rendered as 16-bit mono PCM and played through ALSA, or written to the
// WAV file KARVEL_WAV names. Silent without a sound device; never fails a call.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct MusicState {  // carries over from one tune to the next, as on a terminal
  int Tempo = 120;   // T 32-255
  int Octave = 4;    // O 0-6
  int Length = 4;    // L 1-64
  int Mode = 0;      // 0 normal 7/8, 1 legato, 2 staccato 3/4
};

struct Tone {
  double FrequencyHz = 0;  // 0 for a rest
  double DurationMs = 0;   // the whole note's time
  double SoundMs = 0;      // the part that sounds
  int NoteNumber = 0;      // 1-84 as the N command numbers them (C of octave 0 is 1); 0: a rest
};

// One tune gives at most a minute of tones; the rest of it still sets the state.
std::vector<Tone> ParseMusic(MusicState& state, std::string_view notes);

// Where the player does not play a tune as written (from the default state): a byte it
// skips, a command without its number, a number it clamps, a minute's end. At is the
// offset in notes.
struct MusicFault {
  size_t At = 0;
  std::string What;
};
std::vector<MusicFault> MusicFaults(std::string_view notes);
std::vector<int16_t> RenderTones(const std::vector<Tone>& tones, int sample_rate);
// The whole file replaced at once; throws TrappedError when it cannot be written.
void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sample_rate);

struct TonePlayer {
  MusicState State;
  std::string WavPath;              // KARVEL_WAV: write here instead of playing
  std::vector<int16_t> WavSamples;  // everything played so far, for the WAV file
  bool NoDevice = false;            // ALSA failed once: stay silent
};

constexpr int kSampleRate = 22050;
// Never throws. The WAV file of one run keeps at most ten minutes of sound.
void PlayMusic(TonePlayer& player, std::string_view notes);

}  // namespace platform
