// The 8 x 8 character bitmaps of a PC console font (PSF), indexed by code page 437 byte.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

using Glyph = std::array<uint8_t, 8>;  // row 0 first, most significant bit leftmost
using Font8x8 = std::array<Glyph, 256>;

// Debian's console-setup-linux Uni2-VGA8.psf.gz (PSF1 or PSF2, gzip or plain),
// mapped to code page 437 through the font's Unicode table. nullopt without the font.
std::optional<Font8x8> LoadPcFont(const std::string& path = {});
std::string DefaultFontPath();

}  // namespace platform
