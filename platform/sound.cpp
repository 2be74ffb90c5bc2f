/*
 * Turns music text into tones, tones into square-wave samples, and samples into the bytes of a WAV
 * file. Parse reads the text once through Reader and updates the caller's MusicState as commands
 * arrive; Emitter refers to that same state, so each new note takes the tempo and mode in force at
 * that point. Playing and fault checking share Parse, which keeps the reported faults in step with
 * what is played. RenderTones relies on no earlier check: it bounds the tones' times and
 * frequencies again itself.
 */
#include "platform/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/files/files.h"
#include "platform/numbers.h"

namespace platform {

namespace {

// Hostile or broken tunes stay bounded: one tune never sounds longer than this.
constexpr double kMaxTuneMs = 60000;
// Capping after each digit keeps the next step at 1000009 or less, well inside an int. The cap
// also lies above every command's upper limit, so a capped number is still reported as out of
// range.
constexpr int kMaxNumber = 100000;  // digits beyond this add nothing
constexpr int kMaxDots = 8;
constexpr int kMaxAccidentals = 12;

struct Reader {
  std::string_view Text;
  size_t At = 0;
  std::vector<MusicFault>* Faults = nullptr;  // where the tune is not played as written

  void Fault(size_t at, std::string what) {
    if (Faults) Faults->push_back({at, std::move(what)});
  }
  // A number of a command, clamped into its range; a clamped one is a fault.
  int InRange(int value, int low, int high, size_t at, char command) {
    const int kept = std::clamp(value, low, high);
    if (kept != value)
      Fault(at, std::string(1, command) + std::to_string(value) + " is out of range (" +
                    std::to_string(low) + "-" + std::to_string(high) + ")");
    return kept;
  }
  // A command that takes a number and has none is skipped.
  int NumberOf(char command, size_t at) {
    const int number = Number();
    if (number < 0) Fault(at, std::string(1, command) + " needs a number");
    return number;
  }

  void SkipBlanks() {
    while (At < Text.size() && (Text[At] == ' ' || Text[At] == '\t')) ++At;
  }
  bool AtEnd() const { return At >= Text.size(); }
  // Moves At past blanks even when the caller only wants a look. The '\0' given at the end can
  // also be a real zero byte in the text; only AtEnd tells the two apart.
  char Peek() {
    SkipBlanks();
    return AtEnd() ? '\0' : UpperCaseLetter(Text[At]);
  }
  bool NextIsDigit() { return IsDigit(Peek()); }
  // A run of digits (blanks before it allowed), or -1 when none follows.
  int Number() {
    if (!NextIsDigit()) return -1;
    int value = 0;
    // Reads Text directly rather than through Peek, so a blank ends the number: "1 2" gives 1.
    while (!AtEnd() && IsDigit(Text[At])) {
      value = std::min(kMaxNumber, value * 10 + (Text[At] - '0'));
      ++At;
    }
    return value;
  }
  // Consumes every dot but counts only up to the cap, so surplus dots are not left behind as stray
  // bytes.
  int Dots() {
    int dots = 0;
    while (Peek() == '.') ++At, dots = std::min(kMaxDots, dots + 1);
    return dots;
  }
};

int SemitoneOf(char note) {
  switch (note) {
    case 'C':
      return 0;
    case 'D':
      return 2;
    case 'E':
      return 4;
    case 'F':
      return 5;
    case 'G':
      return 7;
    case 'A':
      return 9;
    default:
      return 11;  // B
  }
}

// Equal temperament, A of octave 2 (note 34) at 440 Hz: 440 x 2^(k/12) for k semitones
// above it, from the twelve ratios of an octave and whole octaves.
double FrequencyOf(int note_number) {
  static constexpr double kSemitoneRatios[12] = {
      1.0,
      1.0594630943592953,
      1.122462048309373,
      1.189207115002721,
      1.2599210498948732,
      1.3348398541700344,
      1.4142135623730951,
      1.4983070768766815,
      1.5874010519681994,
      1.681792830507429,
      1.7817974362806785,
      1.8877486253633868,
  };
  int octaves = (note_number - 34) / 12;
  int semitones = (note_number - 34) % 12;
  // Division truncates toward zero, so notes below 34 can leave a negative remainder. Note 1 gives
  // -2 octaves and -9 semitones, corrected to -3 and 3: 440 x 1.1892 / 8 is about 65.4 Hz.
  if (semitones < 0) {  // below the A: the octave under it, and the semitones up from there
    semitones += 12;
    --octaves;
  }
  double frequency = 440.0 * kSemitoneRatios[semitones];
  for (; octaves > 0; --octaves) frequency *= 2;
  for (; octaves < 0; ++octaves) frequency /= 2;
  return frequency;
}

struct Emitter {
  const MusicState& State;
  std::vector<Tone>& Out;
  double TotalMs = 0;

  void Add(int note_number, int length, int dots, bool rest) {
    // Once the minute is used up, notes add nothing, but Parse goes on reading so that later
    // commands still change the state.
    if (TotalMs >= kMaxTuneMs) return;
    // A whole note is four beats of 60000 / Tempo ms. Tempo 120 and length 4 give 500 ms, and each
    // dot multiplies that by 1.5: 750, then 1125. Tempo and length must not be 0, which the clamps
    // in Parse ensure.
    double duration = 240000.0 / (State.Tempo * length);
    for (int i = 0; i < dots; ++i) duration *= 1.5;
    // The note that crosses the limit is shortened to the time left, before its sounding part is
    // worked out.
    duration = std::min(duration, kMaxTuneMs - TotalMs);
    TotalMs += duration;
    double sound = 0;
    if (!rest) {
      switch (State.Mode) {
        case 1:
          sound = duration;
          break;
        case 2:
          sound = duration * 3 / 4;
          break;
        default:
          sound = duration * 7 / 8;
          break;
      }
    }
    Out.push_back(
        Tone{rest ? 0.0 : FrequencyOf(note_number), duration, sound, rest ? 0 : note_number});
  }
};

// The letter after an M (or standing for one at the start of the notes).
bool ApplyMode(MusicState& state, char letter) {
  switch (letter) {
    case 'F':  // music in the foreground: the player always plays it through
    case 'B':
      return true;
    case 'N':
      state.Mode = 0;
      return true;
    case 'L':
      state.Mode = 1;
      return true;
    case 'S':
      state.Mode = 2;
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

std::string Shown(char c) {
  // Without the unsigned cast, bytes above 127 would show as negative numbers where char is
  // signed.
  const auto byte = static_cast<unsigned char>(c);
  if (byte > 32 && byte < 127) return std::string("'") + c + "'";
  return "byte " + std::to_string(byte);
}

std::vector<Tone> Parse(MusicState& state, std::string_view notes,
                        std::vector<MusicFault>* faults) {
  std::vector<Tone> tones;
  // The state comes from the caller, so it is forced into range before use; a tempo or length of 0
  // would make Emitter divide by zero.
  state.Tempo = std::clamp(state.Tempo, 32, 255);
  state.Octave = std::clamp(state.Octave, 0, 6);
  state.Length = std::clamp(state.Length, 1, 64);
  state.Mode = std::clamp(state.Mode, 0, 2);
  Emitter emit{state, tones};
  Reader in{notes, 0, faults};

  // ESC [ M opens the sequence; its next letter is the M command's second letter.
  {
    const char first = in.Peek();
    // At the very start F and B are modes, not notes: "FC" plays only the C.
    if (first == 'F' || first == 'B' || first == 'L' || first == 'S') {
      ++in.At;
      ApplyMode(state, first);
    } else if (first == 'N') {
      const size_t at = in.At++;
      if (in.NextIsDigit())
        in.At = at;  // N with a number is a note number
      else
        ApplyMode(state, 'N');
    }
  }

  while (!in.AtEnd()) {
    const char command = in.Peek();
    // Peek may have skipped trailing blanks up to the end. Going on would move At past the text
    // and read notes[at] outside it.
    if (in.AtEnd()) break;
    const size_t at = in.At++;
    switch (command) {
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G': {
        int semitone = SemitoneOf(command);
        int accidentals = 0, length = -1, dots = 0;
        // Accidentals, dots and one length are taken in any order. A second number ends the note:
        // in "C4 8" the 8 goes back to the main loop, which reports it as a stray digit.
        for (;;) {
          const char next = in.Peek();
          if (next == '#' || next == '+') {
            ++in.At, accidentals = std::min(kMaxAccidentals, accidentals + 1);
          } else if (next == '-') {
            ++in.At, accidentals = std::max(-kMaxAccidentals, accidentals - 1);
          } else if (next == '.') {
            dots = std::min(kMaxDots, dots + in.Dots());
          } else if (IsDigit(next) && length < 0) {
            length = in.InRange(in.Number(), 1, 64, at, command);
          } else {
            break;
          }
        }
        semitone += accidentals;
        // C of octave 4 is 12 x 4 + 0 + 1 = 49. Accidentals may cross the octave: B# there is 48 +
        // 12 + 1 = 61, the same as C of octave 5.
        const int note_number = 12 * state.Octave + semitone + 1;
        emit.Add(note_number, length < 0 ? state.Length : length, dots, false);
        break;
      }
      case 'N': {
        const int number = in.NumberOf('N', at);
        // Must come before InRange, which would clamp the -1 to 0 and turn a bare N into a rest.
        if (number < 0) break;
        const int note_number = in.InRange(number, 0, 84, at, 'N');
        const int dots = in.Dots();
        emit.Add(note_number, state.Length, dots, note_number == 0);
        break;
      }
      case 'P': {
        const int number = in.NumberOf('P', at);
        if (number < 0) break;
        const int length = in.InRange(number, 1, 64, at, 'P');
        const int dots = in.Dots();
        emit.Add(0, length, dots, true);
        break;
      }
      case 'L': {
        const int number = in.NumberOf('L', at);
        if (number >= 0) state.Length = in.InRange(number, 1, 64, at, 'L');
        break;
      }
      case 'O': {
        const int number = in.NumberOf('O', at);
        if (number >= 0) state.Octave = in.InRange(number, 0, 6, at, 'O');
        break;
      }
      case 'T': {
        const int number = in.NumberOf('T', at);
        if (number >= 0) state.Tempo = in.InRange(number, 32, 255, at, 'T');
        break;
      }
      case '<':
        // At the lowest or highest octave a further step is ignored without a fault, unlike an O
        // number out of range.
        state.Octave = std::max(0, state.Octave - 1);
        break;
      case '>':
        state.Octave = std::min(6, state.Octave + 1);
        break;
      case 'M':
        // A letter that is no mode is not consumed, so it is read next as a command: "MC" gives a
        // fault and then plays the C.
        if (ApplyMode(state, in.Peek()))
          ++in.At;
        else
          in.Fault(at, "M needs F, B, N, L or S after it");
        break;
      default:  // X, stray digits, byte 14 and anything else: skipped
        in.Fault(at, Shown(notes[at]) + " is not part of the music language");
        break;
    }
  }
  if (emit.TotalMs >= kMaxTuneMs) in.Fault(notes.size(), "the tune lasts over a minute");
  return tones;
}

}  // namespace

std::vector<Tone> ParseMusic(MusicState& state, std::string_view notes) {
  return Parse(state, notes, nullptr);
}

std::vector<MusicFault> MusicFaults(std::string_view notes) {
  std::vector<MusicFault> faults;
  MusicState fresh;
  Parse(fresh, notes, &faults);
  return faults;
}

std::vector<int16_t> RenderTones(const std::vector<Tone>& tones, int sample_rate) {
  std::vector<int16_t> samples;
  // A rate outside 1 to 192000 gives no samples at all, not an error.
  if (sample_rate <= 0 || sample_rate > 192000) return samples;
  constexpr double kAmplitude = 0.3 * 32767;
  const double rate = sample_rate;
  // Ramps of 2 ms at each edge keep the square wave from clicking.
  const size_t ramp = static_cast<size_t>(rate * 0.002) + 1;
  const size_t max_samples = static_cast<size_t>(rate * kMaxTuneMs / 1000);
  for (const Tone& tone : tones) {
    if (samples.size() >= max_samples) break;
    const double duration = std::isfinite(tone.DurationMs) ? tone.DurationMs : 0;
    const double sound = std::isfinite(tone.SoundMs) ? tone.SoundMs : 0;
    size_t total =
        duration > 0
            ? static_cast<size_t>(RoundHalfAway(std::min(duration, kMaxTuneMs) * rate / 1000))
            : 0;
    // The minute applies to all the tones together, so each gets at most the room left: at 22050
    // Hz the whole buffer stops at 1323000 samples.
    total = std::min(total, max_samples - samples.size());
    size_t sounding =
        sound > 0 ? static_cast<size_t>(RoundHalfAway(std::min(sound, kMaxTuneMs) * rate / 1000))
                  : 0;
    // Keeps the sound inside its note. In normal mode 500 ms at 22050 Hz is 11025 samples, of
    // which 437.5 ms, or 9647, sound; the rest stay zero as the gap before the next note.
    sounding = std::min(sounding, total);
    const double frequency = tone.FrequencyHz;
    // A square wave needs at least two samples a cycle. Anything else, rests included, becomes
    // silence of the same length, so the timing holds. It also keeps step under 0.5, so a single
    // subtraction is enough to wrap the phase.
    const bool audible = std::isfinite(frequency) && frequency > 0 && frequency < rate / 2;
    double phase = 0;
    const double step = audible ? frequency / rate : 0;
    for (size_t i = 0; i < total; ++i) {
      double value = 0;
      if (audible && i < sounding) {
        value = phase < 0.5 ? kAmplitude : -kAmplitude;
        // Distance to the nearer end of the sounding part. The first and last samples are scaled
        // to 0, and in a tone shorter than two ramps the slopes meet in the middle below full
        // level. The test i < sounding keeps this unsigned subtraction from wrapping.
        const size_t from_edge = std::min(i, sounding - 1 - i);
        if (from_edge < ramp) value *= static_cast<double>(from_edge) / ramp;
        phase += step;
        if (phase >= 1) phase -= 1;
      }
      samples.push_back(static_cast<int16_t>(RoundHalfAway(value)));
    }
  }
  return samples;
}

void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sample_rate) {
  // The RIFF size is this count plus 36 and must fit in 32 bits. Clearing the lowest bit keeps
  // whole two-byte samples; samples beyond the limit are dropped.
  const uint32_t data_bytes =
      static_cast<uint32_t>(std::min<size_t>(samples.size() * 2, 0xFFFFFFFFu - 36) & ~size_t{1});
  std::string file;
  file.reserve(44 + data_bytes);
  // WAV numbers are little-endian; shifting the bytes out gives that order on any host.
  auto put32 = [&file](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto put16 = [&file](uint16_t v) {
    file.push_back(static_cast<char>(v & 0xFF));
    file.push_back(static_cast<char>(v >> 8));
  };
  const uint32_t rate = sample_rate > 0 ? static_cast<uint32_t>(sample_rate) : 0;
  file += "RIFF";
  // The 36 bytes are "WAVE" (4), the format chunk with its header (24) and the data chunk's header
  // (8).
  put32(36 + data_bytes);
  file += "WAVEfmt ";
  put32(16);  // format chunk size
  put16(1);   // PCM
  put16(1);   // mono
  put32(rate);
  put32(rate * 2);  // bytes a second
  put16(2);         // bytes a frame
  put16(16);        // bits a sample
  file += "data";
  put32(data_bytes);
  // Counts from data_bytes, not samples.size(), so the contents match the sizes in the header when
  // the data was cut.
  for (size_t i = 0; i < data_bytes / 2; ++i) put16(static_cast<uint16_t>(samples[i]));
  ReplaceWhole(path, file);
}

}  // namespace platform
