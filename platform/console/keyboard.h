// The sysop terminal's keys decoded into PC key texts: a plain key as its character,
// an extended key as character 0 followed by the PC scan code, Esc alone as 27.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace platform {

struct KeyDecoder {
  std::string Pending;         // bytes of a sequence not yet complete
  int64_t PendingSinceMs = 0;  // when Pending began (Esc alone after 50 ms)
  std::deque<std::string> Keys;
  bool LastWasCr = false;         // a LF right after CR is the same ENTER
  bool SkippingSequence = false;  // the rest of an overlong sequence is being dropped
};

constexpr int64_t kEscapeWaitMs = 50;
// F8 (scan code 0x42), the sysop's key that ends a call: every wait acts on it at once.
constexpr std::string_view kF8Key("\0\x42", 2);

// Feeds terminal bytes; finished keys are queued in decoder.Keys.
void FeedKeyBytes(KeyDecoder& decoder, std::string_view bytes, int64_t now_ms);
// A lone Esc (or an unfinished sequence) older than kEscapeWaitMs becomes keys.
void ExpireKeys(KeyDecoder& decoder, int64_t now_ms);
// The next key, or "" when none waits.
std::string TakeKey(KeyDecoder& decoder);
// True when key (a key text: "\0\x42" is F8) waits in the queue.
bool KeyQueued(const KeyDecoder& decoder, std::string_view key);
// When ExpireKeys has to run next, or -1 when nothing is pending.
int64_t KeyDeadlineMs(const KeyDecoder& decoder);

}  // namespace platform
