// Where rendered tunes go: the WAV file KARVEL_WAV names, or ALSA's default device.
#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>

#include "platform/sound.h"

namespace platform {

namespace {

// The WAV file of one run holds at most this much; later tunes are not recorded.
constexpr size_t kMaxWavSamples = static_cast<size_t>(kSampleRate) * 60 * 10;

// ALSA prints its own complaints on stderr, which is the sysop's screen: keep it quiet.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// libasound is loaded at the first tune, not at start-up: a door serving a remote caller
// never plays locally and so never pays for it in start-up time or memory.
struct Alsa {
  decltype(&snd_lib_error_set_handler) ErrorHandler = nullptr;
  decltype(&snd_pcm_open) Open = nullptr;
  decltype(&snd_pcm_set_params) SetParams = nullptr;
  decltype(&snd_pcm_writei) Write = nullptr;
  decltype(&snd_pcm_recover) Recover = nullptr;
  decltype(&snd_pcm_drain) Drain = nullptr;
  decltype(&snd_pcm_close) Close = nullptr;
  decltype(&snd_config_update_free_global) FreeConfig = nullptr;
};

template <class F> bool Resolve(void* library, const char* name, F& into) {
  into = reinterpret_cast<F>(dlsym(library, name));
  return into != nullptr;
}

bool LoadAlsa(Alsa& alsa) {
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  return Resolve(library, "snd_lib_error_set_handler", alsa.ErrorHandler) &&
         Resolve(library, "snd_pcm_open", alsa.Open) &&
         Resolve(library, "snd_pcm_set_params", alsa.SetParams) &&
         Resolve(library, "snd_pcm_writei", alsa.Write) &&
         Resolve(library, "snd_pcm_recover", alsa.Recover) &&
         Resolve(library, "snd_pcm_drain", alsa.Drain) &&
         Resolve(library, "snd_pcm_close", alsa.Close) &&
         Resolve(library, "snd_config_update_free_global", alsa.FreeConfig);
}

bool PlayThroughAlsa(const std::vector<int16_t>& samples) {
  Alsa alsa;
  if (!LoadAlsa(alsa)) return false;
  alsa.ErrorHandler(SilentAlsaError);
  snd_pcm_t* pcm = nullptr;
  bool ok = alsa.Open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) >= 0;
  if (ok)
    ok = alsa.SetParams(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate,
                        1, 100000) >= 0;
  size_t done = 0;
  int retries = 0;
  while (ok && done < samples.size()) {
    const snd_pcm_sframes_t wrote = alsa.Write(pcm, samples.data() + done, samples.size() - done);
    if (wrote >= 0) {
      done += static_cast<size_t>(wrote);
      continue;
    }
    // An underrun or a suspend is recovered a few times; anything else ends the sound.
    ok = ++retries <= 8 && alsa.Recover(pcm, static_cast<int>(wrote), 1) >= 0;
  }
  if (ok) ok = alsa.Drain(pcm) >= 0;
  if (pcm != nullptr) alsa.Close(pcm);
  alsa.FreeConfig();  // ALSA's configuration cache, freed between tunes
  return ok;
}

}  // namespace

void PlayMusic(TonePlayer& player, std::string_view notes) {
  try {
    const std::vector<Tone> tones = ParseMusic(player.State, notes);
    if (tones.empty()) return;
    const std::vector<int16_t> samples = RenderTones(tones, kSampleRate);
    if (!player.WavPath.empty()) {
      const size_t room = kMaxWavSamples - std::min(kMaxWavSamples, player.WavSamples.size());
      if (room == 0) return;
      player.WavSamples.insert(player.WavSamples.end(), samples.begin(),
                               samples.begin() +
                                   static_cast<std::ptrdiff_t>(std::min(room, samples.size())));
      WriteWav(player.WavPath, player.WavSamples, kSampleRate);
      return;
    }
    if (player.NoDevice || samples.empty()) return;
    if (!PlayThroughAlsa(samples)) player.NoDevice = true;
  } catch (...) {
    // A sound failure never ends a call.
  }
}

}  // namespace platform
