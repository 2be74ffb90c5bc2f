/*
 * Places text in the status bar's cell array, one attribute per call, dropping what falls outside
 * the columns.
 */
#include "screen/bar_text.h"

namespace screen {

namespace {

constexpr uint8_t kBlackOnWhite = 0x70;
constexpr uint8_t kYellowOnRed = 0x4E;

}  // namespace

int64_t PutBarText(BarCells& cells, int row, int64_t col, std::string_view text, uint8_t attr) {
  // Row 24 uses the first 80 cells; any other row value lands in the second 80.
  const size_t base = row == 24 ? 0 : platform::kScreenCols;
  for (size_t i = 0; i < text.size(); ++i) {
    const int64_t at = col + static_cast<int64_t>(i);
    if (at > platform::kScreenCols) break;
    if (at < 1) continue;
    cells[base + static_cast<size_t>(at - 1)] = {static_cast<uint8_t>(text[i]), attr};
  }
  // Counts clipped characters too: five from column 78 return 83, though only three are stored.
  return col + static_cast<int64_t>(text.size());
}

int64_t PutNodeField(BarCells& cells, int16_t node_number) {
  std::string field = std::to_string(node_number);
  if (node_number < 10) field += ' ';
  return PutBarText(cells, 24, 1, field, kYellowOnRed);
}

BarCells BlankBar() {
  BarCells cells;
  cells.fill({' ', kBlackOnWhite});
  return cells;
}

}  // namespace screen
