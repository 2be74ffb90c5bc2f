// melodarc-sound: plays one of the door's local tunes through ALSA's default device.
// The door is a static program, which cannot load libasound; it starts this one for
// each tune and writes the samples on its standard input: 16-bit little-endian mono PCM
// at the rate given as the only argument. Exit status 0 when the tune was played to its
// end, 1 when there is no sound device or it failed, 2 on a wrong command line.
#include <alsa/asoundlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// ALSA prints its own complaints on stderr, which may be the sysop's screen.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Reads whole frames from standard input: false at the end of the tune or on an error.
bool ReadFrames(std::vector<uint8_t>& bytes, std::vector<int16_t>& frames) {
  frames.clear();
  while (frames.empty()) {
    uint8_t chunk[8192];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes.insert(bytes.end(), chunk, chunk + got);
    const size_t whole = bytes.size() / 2;
    for (size_t i = 0; i < whole; ++i)
      frames.push_back(static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(whole * 2));
  }
  return true;
}

bool Play(snd_pcm_t* pcm) {
  std::vector<uint8_t> bytes;
  std::vector<int16_t> frames;
  int retries = 0;
  while (ReadFrames(bytes, frames)) {
    size_t done = 0;
    while (done < frames.size()) {
      const snd_pcm_sframes_t wrote =
          snd_pcm_writei(pcm, frames.data() + done, frames.size() - done);
      if (wrote >= 0) {
        done += static_cast<size_t>(wrote);
        continue;
      }
      // An underrun or a suspend is recovered a few times; anything else ends the sound.
      if (++retries > 8 || snd_pcm_recover(pcm, static_cast<int>(wrote), 1) < 0) return false;
    }
  }
  return snd_pcm_drain(pcm) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  char* end = nullptr;
  const long rate = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || rate < 8000 || rate > 192000) return 2;
  snd_lib_error_set_handler(SilentAlsaError);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return 1;
  bool ok = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                               static_cast<unsigned>(rate), 1, 100000) >= 0;
  if (ok) ok = Play(pcm);
  snd_pcm_close(pcm);
  return ok ? 0 : 1;
}
