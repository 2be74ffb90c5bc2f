// Writing text into the cells of the status bar, clipped to the 80 columns.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/status_line.h"

namespace screen {

// Writes text from column col of bar row 24 or 25; returns the column after it.
int64_t PutBarText(BarCells& cells, int row, int64_t col, std::string_view text, uint8_t attr);
// The node number field of row 24, column 1: yellow on red, at least two columns.
int64_t PutNodeField(BarCells& cells, int16_t node_number);
BarCells BlankBar();

}  // namespace screen
