/*
 * Compares the 80 x 25 cell model with a record of what a terminal shows and produces the bytes
 * that close the gap. ChangedCells finds the differing spans, RenderChanges turns them into cursor
 * moves, colour sequences and UTF-8 glyphs, and UpdateMirror joins the two and then records the
 * model as shown. That record assumes the returned bytes reach the terminal, complete and in
 * order; otherwise later differences are taken against a screen that isn't there. RunsOf and
 * PutRuns carry the same spans as cell data to another model.
 */
#include "platform/console/mirror.h"

#include <algorithm>

namespace platform {

namespace {

// The PC glyphs of bytes 0-31 (0 shows as a blank).
constexpr char16_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by byte - 128: byte 0xC4 takes entry 68, 0x2500, the horizontal line.
constexpr char16_t kHighGlyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The PC has blue in bit 0 and red in bit 2, ANSI the reverse, so 1 becomes 4 and 3 becomes 6,
// while 2 stays.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Outside 0-255, so it equals no cell's attribute and the first cell drawn gets a colour sequence.
constexpr int kNoAttr = -1;

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// The leading 0 resets the terminal, so the result doesn't depend on earlier colours. Attribute
// 0x1E (bright 6 on 1) gives ESC [0;93;44m.
void AppendSgr(std::string& out, uint8_t attr) {
  int fore = attr & 7;
  bool bright = (attr & 8) != 0;
  int back = (attr >> 4) & 7;
  out += "\x1b[0;";
  AppendNumber(out, (bright ? 90 : 30) + kPcToAnsi[fore]);
  out += ';';
  AppendNumber(out, 40 + kPcToAnsi[back]);
  if (attr & 0x80) out += ";5";
  out += 'm';
}

void AppendMove(std::string& out, int row, int col) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, col);
  out += 'H';
}

// Cells [first, last] of one row, with a colour sequence wherever the attribute changes.
void AppendCells(std::string& out, const ScreenModel& model, int row, int first, int last,
                 int& current_attr) {
  for (int c = first; c <= last; ++c) {
    Cell cell = CellAt(model, row, c);
    // current_attr outlives the call, so a span that starts in the colour of the previous one
    // sends no sequence.
    if (cell.Attr != current_attr) {
      AppendSgr(out, cell.Attr);
      current_attr = cell.Attr;
    }
    out += Utf8(Cp437ToUnicode(cell.Char));
  }
}

// On a terminal of 24 rows a model cursor in row 25 is shown in row 24.
int ShownRow(const Mirror& shown, const ScreenModel& model) {
  return std::min(model.Row, shown.Rows);
}
int ShownCol(const Mirror& shown, const ScreenModel& model) {
  return std::min(model.Col, shown.Cols);
}

}  // namespace

std::vector<ChangedSpan> ChangedCells(const Mirror& shown, const ScreenModel& model) {
  const int rows = std::min(shown.Rows, kScreenRows);
  const int cols = std::min(shown.Cols, kScreenCols);
  // Both arrays keep 80 cells to a row even when the terminal is narrower. An invalid mirror
  // matches nowhere, so each row becomes one full span.
  auto same = [&](int row, int col) {
    const int i = (row - 1) * kScreenCols + (col - 1);
    return shown.Valid && shown.Cells[i] == model.Cells[i];
  };
  std::vector<ChangedSpan> spans;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      if (same(r, c)) continue;
      // If columns 3, 4 and 6 differ, the spans are 3-4 and 6-6.
      int last = c;
      while (last < cols && !same(r, last + 1)) ++last;
      spans.push_back({r, c, last});
      c = last;
    }
  }
  return spans;
}

std::vector<CellRun> RunsOf(const ScreenModel& model, const std::vector<ChangedSpan>& spans) {
  std::vector<CellRun> runs;
  runs.reserve(spans.size());
  for (const ChangedSpan& span : spans) {
    CellRun run{span.Row, span.First, {}};
    for (int c = span.First; c <= span.Last; ++c) run.Cells.push_back(CellAt(model, span.Row, c));
    runs.push_back(std::move(run));
  }
  return runs;
}

// Only cells are written; the copy's cursor and current attribute stay as they were.
void PutRuns(ScreenModel& model, const std::vector<CellRun>& runs) {
  for (const CellRun& run : runs)
    for (size_t i = 0; i < run.Cells.size(); ++i)
      PutCell(model, run.Row, run.First + static_cast<int>(i), run.Cells[i]);
}

std::string RenderChanges(const Mirror& shown, const ScreenModel& model,
                          const std::vector<ChangedSpan>& spans) {
  std::string out;
  const bool drew = !spans.empty();
  if (drew) out += "\x1b[?25l";  // no cursor flicker across the update
  // The mirror doesn't record the terminal's current colour, so each update starts with it
  // unknown.
  int current = kNoAttr;
  for (const ChangedSpan& span : spans) {
    AppendMove(out, span.Row, span.First);
    AppendCells(out, model, span.Row, span.First, span.Last, current);
  }
  const int row = ShownRow(shown, model);
  const int col = ShownCol(shown, model);
  // Drawing leaves the terminal's cursor after the last cell drawn, so it is put back even if the
  // model's cursor never moved.
  if (drew || row != shown.Row || col != shown.Col) AppendMove(out, row, col);
  if (drew || model.CursorVisible != shown.CursorVisible)
    out += model.CursorVisible ? "\x1b[?25h" : "\x1b[?25l";
  return out;
}

std::string UpdateMirror(Mirror& shown, const ScreenModel& model,
                         std::string_view clearing_prefix) {
  std::string out(clearing_prefix);
  if (!out.empty()) {
    // The recorded cells are gone after a clear, and position 0 matches no 1-based cursor
    // position.
    shown.Valid = false;
    shown.Row = shown.Col = 0;
  }
  // The comparison has to come before shown takes over the model's cells, or nothing would differ.
  out += RenderChanges(shown, model, ChangedCells(shown, model));
  if (out.empty()) return out;
  // Cells outside the terminal's size are recorded though not drawn. When Rows or Cols grow, Valid
  // must be cleared or a clearing prefix given, or those cells stay undrawn until they change.
  shown.Cells = model.Cells;
  shown.Valid = true;
  shown.Row = ShownRow(shown, model);
  shown.Col = ShownCol(shown, model);
  shown.CursorVisible = model.CursorVisible;
  return out;
}

// No cursor move comes first and no reset at the end: the last cell's colour stays in force.
std::string RenderCellsUtf8(const ScreenModel& model, int row) {
  std::string out;
  int current = kNoAttr;
  AppendCells(out, model, row, 1, kScreenCols, current);
  return out;
}

char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 32) return kLowGlyphs[byte];
  if (byte == 127) return 0x2302;
  if (byte >= 128) return kHighGlyphs[byte - 128];
  return byte;
}

std::string Utf8(char32_t cp) {
  std::string out;
  // Surrogates and values past the Unicode range have no UTF-8 form and become the replacement
  // character.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // 0x2500 becomes E2 94 80: the top 4 bits, then two groups of 6.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

}  // namespace platform
