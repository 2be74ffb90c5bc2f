// Where rendered tunes go: the WAV file KARVEL_WAV names, or ALSA's default device by way
// of melodarc-sound, the program beside this one.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <string>

#include "platform/sound.h"

extern char** environ;

namespace platform {

namespace {

// The WAV file of one run holds at most this much; later tunes are not recorded.
constexpr size_t kMaxWavSamples = static_cast<size_t>(kSampleRate) * 60 * 10;

// The door is linked statically and cannot load libasound itself: a program of its own,
// installed beside this one, plays each tune. Its path comes from this program's own, never
// from the environment or the caller.
std::string SoundPlayerPath() {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof self) return {};
  const std::string program(self, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/') + 1) + "melodarc-sound";
}

bool WriteAll(int fd, const std::vector<int16_t>& samples) {
  std::vector<unsigned char> bytes;
  constexpr size_t kChunk = 8192;
  for (size_t at = 0; at < samples.size(); at += kChunk) {
    const size_t count = std::min(kChunk, samples.size() - at);
    bytes.resize(count * 2);
    for (size_t i = 0; i < count; ++i) {
      const auto sample = static_cast<uint16_t>(samples[at + i]);
      bytes[2 * i] = static_cast<unsigned char>(sample & 0xFF);
      bytes[2 * i + 1] = static_cast<unsigned char>(sample >> 8);
    }
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return false;  // EPIPE (SIGPIPE is ignored): the player has ended
      done += static_cast<size_t>(wrote);
    }
  }
  return true;
}

// The player gets the samples on its standard input and nothing else of this process: no
// link, no console (ALSA's complaints would land on the sysop's screen), default signals.
bool PlayThroughSoundPlayer(const std::vector<int16_t>& samples) {
  const std::string program = SoundPlayerPath();
  if (program.empty()) return false;
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const std::string rate = std::to_string(kSampleRate);
  char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(rate.c_str()),
                        nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipe_ends[0]);
  if (spawned != 0) {
    ::close(pipe_ends[1]);
    return false;
  }
  WriteAll(pipe_ends[1], samples);
  ::close(pipe_ends[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    if (!PlayThroughSoundPlayer(samples)) player.NoDevice = true;
  } catch (...) {
    // A sound failure never ends a call.
  }
}

}  // namespace platform
