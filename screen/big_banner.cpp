// BigBanner: giant letters on the local console from the 8 x 8 PC font.
#include "platform/console/font.h"
#include "screen/helpers.h"

namespace screen {

namespace {

constexpr uint8_t kFullBlock = 219;

}  // namespace

void BigBanner(DoorContext& d, std::string_view text, std::string_view fill, int16_t row,
               int16_t column, uint8_t attribute) {
  // The flag is set before the load, so a font that cannot be had is tried for once and not at
  // every banner.
  if (!d.Io.FontTried) {
    d.Io.FontTried = true;
    d.Io.Font = platform::LoadPcFont();
  }
  platform::ScreenModel& model = d.Io.Console.Model;
  // Cells off the screen are dropped one by one, so a banner may start above or left of it and
  // still show the part that fits.
  auto put = [&](int64_t r, int64_t c, uint8_t ch) {
    if (r < 1 || r > platform::kScreenRows || c < 1 || c > platform::kScreenCols) return;
    platform::PutCell(model, static_cast<int>(r), static_cast<int>(c), {ch, attribute});
  };

  if (!d.Io.Font) {
    // Without the font the text stands at its place in its colours.
    for (size_t i = 0; i < text.size() && column + static_cast<int64_t>(i) <= 80; ++i)
      put(row, column + static_cast<int64_t>(i), static_cast<uint8_t>(text[i]));
  } else {
    const uint8_t ink = fill.empty() ? kFullBlock : static_cast<uint8_t>(fill[0]);
    for (size_t i = 0; i < text.size(); ++i) {
      // Letters stand 8 columns apart: from column 1 the tenth starts at 73 and the eleventh at
      // 81, where the loop ends.
      const int64_t left = column + 8 * static_cast<int64_t>(i);
      if (left > platform::kScreenCols) break;
      // The cast keeps characters above 127 from becoming negative indexes.
      const platform::Glyph& glyph = (*d.Io.Font)[static_cast<uint8_t>(text[i])];
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          if (glyph[static_cast<size_t>(y)] & (0x80 >> x)) put(row + y, left + x, ink);
    }
  }
  platform::RefreshConsole(d.Io.Console);
}

}  // namespace screen
