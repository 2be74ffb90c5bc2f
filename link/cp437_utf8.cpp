// AppendUtf8: one table lookup a byte. The PC glyphs of bytes 1-31 are translated too,
// as the door's screen shows them, except the bytes a terminal obeys: NUL, BEL, BS, HT,
// LF, FF, CR, SI (the shift back to G0 after a tune) and ESC.
#include "link/cp437_utf8.h"

#include <array>
#include <string>

#include "platform/console/mirror.h"

namespace callerlink {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kMusicEnd = 0x0E;

struct Encoded {
  std::array<char, 3> Bytes{};
  uint8_t Length = 0;
};

constexpr bool KeptAsIs(int b) {
  return b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 || b == 15 ||
         b == kEsc || (b >= 0x20 && b < 0x7F);
}

// The console mirror's own CP437 glyphs, encoded once: every one fits three bytes.
std::array<Encoded, 256> MakeTable() {
  std::array<Encoded, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const std::string bytes =
        KeptAsIs(b) ? std::string(1, static_cast<char>(b))
                    : platform::Utf8(platform::Cp437ToUnicode(static_cast<uint8_t>(b)));
    table[b].Length = static_cast<uint8_t>(bytes.copy(table[b].Bytes.data(), 3));
  }
  return table;
}

// Made at the first UTF-8 caller's first send, never for a CP437 call.
const std::array<Encoded, 256>& Table() {
  static const std::array<Encoded, 256> table = MakeTable();
  return table;
}

}  // namespace

void AppendUtf8(Utf8Output& at, std::string_view cp437, std::string& out) {
  const std::array<Encoded, 256>& table = Table();
  for (const char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    switch (at.Stage) {
      case Utf8Stage::Text:
        if (b == kEsc) {
          at.Stage = Utf8Stage::Escape;
          out.push_back(c);
        } else {
          const Encoded& e = table[b];
          out.append(e.Bytes.data(), e.Length);
        }
        continue;
      case Utf8Stage::Escape:
        // ESC [ opens a control sequence; ESC and intermediates wait for their final byte.
        if (b == '[')
          at.Stage = Utf8Stage::Csi;
        else if (b != kEsc && (b < 0x20 || b > 0x2F))
          at.Stage = Utf8Stage::Text;
        break;
      case Utf8Stage::Csi:
      case Utf8Stage::CsiParameters:
        if (b >= 0x20 && b <= 0x3F) {
          at.Stage = Utf8Stage::CsiParameters;
        } else if (b >= 0x40 && b <= 0x7E) {
          // ESC [ M, ESC [ N and CTerm's ESC [ |, with no parameter, open ANSI music.
          const bool music = at.Stage == Utf8Stage::Csi && (b == 'M' || b == 'N' || b == '|');
          at.Stage = music ? Utf8Stage::Music : Utf8Stage::Text;
        } else if (b == kEsc) {
          at.Stage = Utf8Stage::Escape;
        } else if (b == 0x18 || b == 0x1A) {
          at.Stage = Utf8Stage::Text;  // CAN and SUB cancel a sequence
        }
        break;
      case Utf8Stage::Music:
        if (b == kMusicEnd) at.Stage = Utf8Stage::Text;
        break;
    }
    out.push_back(c);
  }
}

}  // namespace callerlink
