// PSF1 and PSF2 console fonts (gzip or plain) read into code page 437 order through
// the font's Unicode table.
#include "platform/console/font.h"

#include <zlib.h>

#include <map>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/exits.h"
#include "platform/files/open_file.h"

namespace platform {

namespace {

constexpr size_t kMaxFontBytes = 1 << 20;  // real console fonts are a few KiB

std::optional<std::string> ReadFontFile(const std::string& path) {
  OwnedFd fd;
  try {
    fd = OpenForReading(path);  // a regular file, opened as every file the door reads
  } catch (const TrappedError&) {
    return std::nullopt;
  }
  gzFile file = gzdopen(fd.Get(), "rb");  // reads plain files unchanged too
  if (!file) return std::nullopt;
  fd.Release();  // gzclose closes it
  std::string data;
  char buf[8192];
  while (data.size() <= kMaxFontBytes) {
    int n = gzread(file, buf, sizeof buf);
    if (n < 0) {
      gzclose(file);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  gzclose(file);
  if (data.size() > kMaxFontBytes) return std::nullopt;
  return data;
}

uint32_t Le32(std::string_view d, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(d[at + i]);
  return v;
}

struct PsfFont {
  size_t GlyphCount = 0, GlyphBytes = 0, Height = 0, Width = 8, GlyphsAt = 0;
  std::map<char32_t, size_t> GlyphOf;  // code point to glyph index
};

// One UTF-8 character at d[i]; advances i. Broken bytes give U+FFFD.
char32_t NextUtf8(std::string_view d, size_t& i) {
  uint8_t b = static_cast<uint8_t>(d[i++]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (b >= 0x80 && extra == 0) return 0xFFFD;
  char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= d.size() || (static_cast<uint8_t>(d[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<uint8_t>(d[i++]) & 0x3F);
  }
  return cp;
}

std::optional<PsfFont> ParsePsf(std::string_view d) {
  PsfFont f;
  bool has_table = false;
  bool psf2 = false;
  if (d.size() >= 4 && static_cast<uint8_t>(d[0]) == 0x36 && static_cast<uint8_t>(d[1]) == 0x04) {
    uint8_t mode = static_cast<uint8_t>(d[2]);
    f.GlyphCount = (mode & 0x01) ? 512 : 256;
    has_table = (mode & 0x06) != 0;
    f.Height = f.GlyphBytes = static_cast<uint8_t>(d[3]);
    f.GlyphsAt = 4;
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    f.GlyphsAt = Le32(d, 8);
    has_table = (Le32(d, 12) & 1) != 0;
    f.GlyphCount = Le32(d, 16);
    f.GlyphBytes = Le32(d, 20);
    f.Height = Le32(d, 24);
    f.Width = Le32(d, 28);
  } else {
    return std::nullopt;
  }
  // Only fonts of 8 x 8 cells, one byte a row, serve the banner.
  if (f.Width != 8 || f.Height != 8 || f.GlyphBytes != 8 || f.GlyphCount == 0 ||
      f.GlyphCount > 65536 || f.GlyphsAt > d.size() ||
      (d.size() - f.GlyphsAt) / f.GlyphBytes < f.GlyphCount)
    return std::nullopt;
  size_t at = f.GlyphsAt + f.GlyphCount * f.GlyphBytes;
  if (!has_table) {
    for (size_t g = 0; g < f.GlyphCount && g < 256; ++g)
      f.GlyphOf.emplace(Cp437ToUnicode(static_cast<uint8_t>(g)), g);
    return f;
  }
  // The table: per glyph its code points, then sequences (ignored), then a terminator.
  for (size_t g = 0; g < f.GlyphCount && at < d.size(); ++g) {
    bool in_sequence = false;
    if (psf2) {
      while (at < d.size()) {
        uint8_t b = static_cast<uint8_t>(d[at]);
        if (b == 0xFF) {
          ++at;
          break;
        }
        if (b == 0xFE) {
          in_sequence = true;
          ++at;
          continue;
        }
        char32_t cp = NextUtf8(d, at);
        if (!in_sequence) f.GlyphOf.emplace(cp, g);
      }
    } else {
      while (at + 1 < d.size()) {
        char32_t cp = static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8);
        at += 2;
        if (cp == 0xFFFF) break;
        if (cp == 0xFFFE) {
          in_sequence = true;
          continue;
        }
        if (!in_sequence) f.GlyphOf.emplace(cp, g);
      }
    }
  }
  return f;
}

}  // namespace

std::string DefaultFontPath() { return "/usr/share/consolefonts/Uni2-VGA8.psf.gz"; }

std::optional<Font8x8> LoadPcFont(const std::string& path) {
  auto data = ReadFontFile(path.empty() ? DefaultFontPath() : path);
  if (!data) return std::nullopt;
  auto font = ParsePsf(*data);
  if (!font) return std::nullopt;
  Font8x8 out{};
  for (int b = 0; b < 256; ++b) {
    char32_t cp = b == 0 ? U' ' : Cp437ToUnicode(static_cast<uint8_t>(b));
    auto it = font->GlyphOf.find(cp);
    if (it == font->GlyphOf.end()) continue;  // no such glyph: the cell stays blank
    size_t from = font->GlyphsAt + it->second * font->GlyphBytes;
    for (int r = 0; r < 8; ++r) out[b][r] = static_cast<uint8_t>((*data)[from + r]);
  }
  return out;
}

}  // namespace platform
