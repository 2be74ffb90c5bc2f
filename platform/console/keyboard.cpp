// Terminal key sequences (xterm, the Linux console, screen and tmux) to PC key texts.
#include "platform/console/keyboard.h"

#include <algorithm>
#include <optional>

#include "platform/numbers.h"

namespace platform {

namespace {

constexpr char kEsc = 27;
constexpr size_t kMaxPending = 32;  // no key sequence is longer; more is garbage
constexpr size_t kMaxKeys = 256;    // like the PC's key buffer, a full queue drops keys

// PC scan codes of the extended keys.
constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D, kHome = 0x47, kEnd = 0x4F,
                  kInsert = 0x52, kDelete = 0x53, kPageUp = 0x49, kPageDown = 0x51, kF1 = 0x3B,
                  kF11 = 0x85, kF12 = 0x86;

// Alt + letter: the scan code of the letter's key on the PC keyboard, A to Z.
constexpr uint8_t kAltScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                  0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                  0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

std::string Extended(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

std::optional<std::string> AltLetter(uint8_t letter) {
  if (letter >= 'a' && letter <= 'z') return Extended(kAltScan[letter - 'a']);
  if (letter >= 'A' && letter <= 'Z') return Extended(kAltScan[letter - 'A']);
  return std::nullopt;
}

// The key of a final letter shared by the CSI and SS3 forms.
std::optional<std::string> LetterKey(char final_byte) {
  switch (final_byte) {
    case 'A':
      return Extended(kUp);
    case 'B':
      return Extended(kDown);
    case 'C':
      return Extended(kRight);
    case 'D':
      return Extended(kLeft);
    case 'H':
      return Extended(kHome);
    case 'F':
      return Extended(kEnd);
    case 'P':
      return Extended(kF1);
    case 'Q':
      return Extended(kF1 + 1);
    case 'R':
      return Extended(kF1 + 2);
    case 'S':
      return Extended(kF1 + 3);
    default:
      return std::nullopt;
  }
}

// ESC [ n ~ in the VT220 numbering that xterm, rxvt and the Linux console share.
std::optional<std::string> TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return Extended(kHome);
    case 2:
      return Extended(kInsert);
    case 3:
      return Extended(kDelete);
    case 4:
    case 8:
      return Extended(kEnd);
    case 5:
      return Extended(kPageUp);
    case 6:
      return Extended(kPageDown);
    case 23:
      return Extended(kF11);
    case 24:
      return Extended(kF12);
    default:
      break;
  }
  if (n >= 11 && n <= 15) return Extended(static_cast<uint8_t>(kF1 + n - 11));      // F1-F5
  if (n >= 17 && n <= 21) return Extended(static_cast<uint8_t>(kF1 + 5 + n - 17));  // F6-F10
  return std::nullopt;
}

// One decoding step over the front of the pending bytes.
struct Step {
  enum Kind { NeedMore, Done } What = NeedMore;
  size_t Used = 0;                 // bytes consumed (Done)
  std::optional<std::string> Key;  // the key, or none when the bytes are swallowed
};

Step Done(size_t used, std::optional<std::string> key) {
  return Step{Step::Done, used, std::move(key)};
}

// ESC [ ...: parameters and intermediates, then a final byte. Only the first
// parameter names the key; the rest (ESC [ 1 ; 5 A) are modifiers and ignored.
Step DecodeCsi(std::string_view p) {
  if (p.size() < 3) return Step{};
  if (p[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A .. E
    if (p.size() < 4) return Step{};
    char k = p[3];
    if (k >= 'A' && k <= 'E') return Done(4, Extended(static_cast<uint8_t>(kF1 + k - 'A')));
    return Done(4, std::nullopt);
  }
  int first = -1;
  bool first_done = false, foreign = false;
  for (size_t i = 2; i < p.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(p[i]);
    if (IsDigit(p[i])) {
      if (!first_done) first = std::min(9999, (first < 0 ? 0 : first * 10) + (b - '0'));
    } else if (b == ';' || b == ':') {
      first_done = true;
    } else if (b >= 0x20 && b <= 0x3F) {
      foreign = true;  // private markers (mouse, focus) and intermediates: no key of ours
    } else if (b >= 0x40 && b <= 0x7E) {
      if (foreign) return Done(i + 1, std::nullopt);
      if (b == '~') return Done(i + 1, TildeKey(first));
      if (first > 1) return Done(i + 1, std::nullopt);
      return Done(i + 1, LetterKey(static_cast<char>(b)));
    } else {
      return Done(i, std::nullopt);  // broken off: drop what came, decode the byte anew
    }
  }
  return Step{};
}

// ESC O [modifier digits] final.
Step DecodeSs3(std::string_view p) {
  for (size_t i = 2; i < p.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(p[i]);
    if (IsDigit(p[i]) || b == ';') continue;
    if (b >= 0x40 && b <= 0x7E) return Done(i + 1, LetterKey(static_cast<char>(b)));
    return Done(i, std::nullopt);
  }
  return Step{};
}

Step DecodeUtf8(std::string_view p) {
  uint8_t lead = static_cast<uint8_t>(p[0]);
  size_t length = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  if (lead > 0xF7 || length == 1) return Done(1, std::nullopt);
  for (size_t i = 1; i < length; ++i) {
    if (i >= p.size()) return Step{};
    if ((static_cast<uint8_t>(p[i]) & 0xC0) != 0x80) return Done(i, std::nullopt);
  }
  if (length == 2) {
    // A meta letter sent as UTF-8: the letter with bit 7 set, U+00C1..U+00FA.
    uint8_t code = static_cast<uint8_t>(((lead & 0x1F) << 6) | (p[1] & 0x3F));
    if (code >= 0x80) return Done(2, AltLetter(static_cast<uint8_t>(code & 0x7F)));
  }
  return Done(length, std::nullopt);
}

Step Decode(std::string_view p, bool& last_was_cr) {
  uint8_t b = static_cast<uint8_t>(p[0]);
  bool after_cr = last_was_cr;
  last_was_cr = false;
  if (b == kEsc) {
    if (p.size() < 2) return Step{};
    char next = p[1];
    if (next == '[') return DecodeCsi(p);
    if (next == 'O') return p.size() < 3 ? Step{} : DecodeSs3(p);
    if (next == kEsc) return Done(1, std::string(1, kEsc));
    auto alt = AltLetter(static_cast<uint8_t>(next));
    return Done(2, alt);
  }
  if (b >= 0x80) return DecodeUtf8(p);
  if (b == 127 || b == 8) return Done(1, std::string(1, '\b'));
  if (b == 13) {
    last_was_cr = true;
    return Done(1, std::string(1, '\r'));
  }
  if (b == 10) return Done(1, after_cr ? std::nullopt : std::optional<std::string>("\r"));
  if (b == 0) return Done(1, std::nullopt);  // would read as the start of an extended key
  return Done(1, std::string(1, static_cast<char>(b)));
}

void Drain(KeyDecoder& decoder, int64_t now_ms) {
  std::string_view rest = decoder.Pending;
  size_t used_total = 0;
  while (!rest.empty()) {
    bool cr = decoder.LastWasCr;
    Step step = Decode(rest, cr);
    if (step.What == Step::NeedMore) break;
    decoder.LastWasCr = cr;
    if (step.Key && decoder.Keys.size() < kMaxKeys) decoder.Keys.push_back(*step.Key);
    rest.remove_prefix(step.Used);
    used_total += step.Used;
  }
  decoder.Pending.erase(0, used_total);
  if (used_total > 0) decoder.PendingSinceMs = now_ms;
  if (decoder.Pending.size() > kMaxPending) {
    // No key is this long: drop it, and its remaining parameter bytes up to the final.
    decoder.SkippingSequence = decoder.Pending.size() > 1 && decoder.Pending[1] == '[';
    decoder.Pending.clear();
  }
}

}  // namespace

void FeedKeyBytes(KeyDecoder& decoder, std::string_view bytes, int64_t now_ms) {
  // A sequence left unfinished long enough is no longer waiting for these bytes.
  ExpireKeys(decoder, now_ms);
  decoder.LastWasCr = false;  // only a LF in the same read as its CR is swallowed
  for (char c : bytes) {
    uint8_t b = static_cast<uint8_t>(c);
    if (decoder.SkippingSequence) {
      if (b >= 0x20 && b <= 0x3F) continue;
      decoder.SkippingSequence = false;
      if (b >= 0x40 && b <= 0x7E) continue;
    }
    if (decoder.Pending.empty()) decoder.PendingSinceMs = now_ms;
    decoder.Pending.push_back(c);
    Drain(decoder, now_ms);
  }
}

void ExpireKeys(KeyDecoder& decoder, int64_t now_ms) {
  if (now_ms - decoder.PendingSinceMs < kEscapeWaitMs) return;
  decoder.SkippingSequence = false;
  if (decoder.Pending.empty()) return;
  const std::string& p = decoder.Pending;
  if (p == std::string(1, kEsc))
    decoder.Keys.push_back(std::string(1, kEsc));
  else if (p == "\x1bO")
    decoder.Keys.push_back(Extended(kAltScan['O' - 'A']));  // Alt-O, not the start of SS3
  // Anything else unfinished (half a sequence, half a UTF-8 character) is dropped.
  decoder.Pending.clear();
  decoder.LastWasCr = false;
}

std::string TakeKey(KeyDecoder& decoder) {
  if (decoder.Keys.empty()) return {};
  std::string key = std::move(decoder.Keys.front());
  decoder.Keys.pop_front();
  return key;
}

bool KeyQueued(const KeyDecoder& decoder, std::string_view key) {
  return std::find(decoder.Keys.begin(), decoder.Keys.end(), key) != decoder.Keys.end();
}

int64_t KeyDeadlineMs(const KeyDecoder& decoder) {
  return decoder.Pending.empty() ? -1 : decoder.PendingSinceMs + kEscapeWaitMs;
}

}  // namespace platform
