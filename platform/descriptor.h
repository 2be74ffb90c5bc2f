// Descriptors: one owned (closed when its owner goes, moved and never copied), and all
// of a text written to one.
#pragma once
#include <string_view>

namespace platform {

class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : Held(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  OwnedFd(OwnedFd&& other) noexcept : Held(other.Release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  ~OwnedFd() { Reset(); }

  int Get() const { return Held; }
  bool IsOpen() const { return Held >= 0; }
  // Gives the descriptor up without closing it.
  int Release();
  // Closes the one held (if any) and holds fd instead.
  void Reset(int fd = -1);
  // Closes now: 0, or the errno of a close that failed (the descriptor is gone either
  // way; EINTR counts as closed).
  int Close();

 private:
  int Held = -1;
};

// Hands all of bytes to fd, finishing partial writes and retrying after EINTR; a
// non-blocking descriptor that is full is waited on until it has taken nothing for two
// seconds, or until wake_fd (when one is given: the signals') is readable. False on
// failure, with errno set (ENOSPC for a write that took nothing, EAGAIN for a reader
// that took nothing more, EINTR for a wait that wake_fd ended).
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes, int wake_fd = -1);

}  // namespace platform
