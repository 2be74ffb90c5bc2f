// The PC ANSI driver as a pure interpreter over the 80 x 25 cell array.
#include "platform/console/screen_model.h"

#include <algorithm>
#include <utility>

#include "platform/numbers.h"

namespace platform {

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kMusicEnd = 14;    // byte 14 closes an ANSI music sequence
constexpr size_t kMaxSequence = 64;  // parameter bytes kept; the rest are dropped
constexpr size_t kMaxMusic = 4096;   // an unclosed music sequence ends here
// Sequences kept until TakeMusic; past this the oldest is dropped.
constexpr size_t kMaxMusicQueued = 64;

// ANSI colour order (black red green yellow blue magenta cyan white) to the PC's
// (black blue green cyan red magenta brown white); the mapping is its own inverse.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Row 2, column 1 is 80. Nothing is checked here, so callers must pass positions on the screen.
int Index(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }

// Fore and Back stay unswapped, so code 27 can undo reverse. Bold and blink aren't swapped: 7 on 0
// with bold and reverse gives 0x78.
void UpdateAttr(ScreenModel& m) {
  int fore = m.Reverse ? m.Back : m.Fore;
  int back = m.Reverse ? m.Fore : m.Back;
  int attr = (fore & 7) | (m.Bold ? 8 : 0) | ((back & 7) << 4) | (m.BlinkOn ? 0x80 : 0);
  m.Attr = static_cast<uint8_t>(attr);
}

// Blanks take the current attribute, so erasing under a coloured background paints that colour.
void BlankRows(ScreenModel& m, int first, int last) {
  for (int r = first; r <= last; ++r)
    for (int c = 1; c <= kScreenCols; ++c) m.Cells[Index(r, c)] = Cell{' ', m.Attr};
}

void BlankSpan(ScreenModel& m, int row, int first_col, int last_col) {
  for (int c = first_col; c <= last_col; ++c) m.Cells[Index(row, c)] = Cell{' ', m.Attr};
}

// Moves rows [top, bottom] up by n (n > 0) or down by -n, blanking what comes free.
void ScrollRows(ScreenModel& m, int top, int bottom, int n) {
  int height = bottom - top + 1;
  if (height <= 0 || n == 0) return;
  // A shift of the whole height or more keeps no row, and the copies below would run outside the
  // range.
  if (n >= height || -n >= height) {
    BlankRows(m, top, bottom);
    return;
  }
  auto row_begin = [&](int r) { return m.Cells.begin() + Index(r, 1); };
  auto end = row_begin(bottom) + kScreenCols;
  if (n > 0) {
    // Source and target overlap, so moving up copies from the front and moving down from the back;
    // the other way round would overwrite rows not yet copied.
    std::copy(row_begin(top + n), end, row_begin(top));
    BlankRows(m, bottom - n + 1, bottom);
  } else {
    int k = -n;
    // With rows 5-23 and n = -2, rows 5-21 land in 7-23 and rows 5-6 are blanked.
    std::copy_backward(row_begin(top), end - k * kScreenCols, end);
    BlankRows(m, top, top + k - 1);
  }
}

void LineFeed(ScreenModel& m) {
  m.WrapPending = false;
  // Only the window's last row scrolls. Below the window the cursor steps down to row 25 and stays
  // there, so the status rows never scroll. The column is kept.
  if (m.Row == m.WindowBottom)
    ScrollRows(m, m.WindowTop, m.WindowBottom, 1);
  else if (m.Row < kScreenRows)
    ++m.Row;
}

void PutChar(ScreenModel& m, uint8_t ch) {
  // The wrap waits for the next character: a line of exactly 80 followed by CR LF leaves no empty
  // row, and filling the window's last row doesn't scroll it at once.
  if (m.WrapPending) {
    m.Col = 1;
    LineFeed(m);
  }
  m.Cells[Index(m.Row, m.Col)] = Cell{ch, m.Attr};
  if (m.Col == kScreenCols)
    m.WrapPending = true;
  else
    ++m.Col;
}

void Control(ScreenModel& m, uint8_t ch) {
  switch (ch) {
    case 7:
      ++m.Bells;
      break;
    case 8:
      m.WrapPending = false;
      // Backspace moves without erasing and doesn't go back to the row above.
      if (m.Col > 1) --m.Col;
      break;
    case 9:
      m.WrapPending = false;
      // Stops are at 1, 9, 17 and so on: columns 1 and 8 go to 9, column 9 to 17, and 73 or more
      // to 80. No cells are written.
      m.Col = std::min(kScreenCols, ((m.Col - 1) / 8 + 1) * 8 + 1);
      break;
    case 10:
      LineFeed(m);
      break;
    case 12:
      ClearModel(m);
      break;
    case 13:
      m.WrapPending = false;
      m.Col = 1;
      break;
    default:
      break;
  }
}

// The numeric parameters of a CSI; empty ones count as 0, huge ones saturate.
std::vector<int> Params(std::string_view text) {
  // Starts with one 0, so p[0] exists even for an empty text; "3;;5" gives 3, 0, 5.
  std::vector<int> out(1, 0);
  for (char c : text) {
    if (c == ';') {
      if (out.size() < 32) out.push_back(0);
    } else if (IsDigit(c)) {
      int& v = out.back();
      v = std::min(9999, v * 10 + (c - '0'));
    }
  }
  return out;
}

// A missing or zero count means 1, so ESC [A moves up one row and ESC [H goes to 1,1.
int CountParam(const std::vector<int>& p, size_t i) {
  int v = i < p.size() ? p[i] : 0;
  return v < 1 ? 1 : v;
}

void SelectGraphic(ScreenModel& m, const std::vector<int>& params) {
  // Codes apply in order: 0;1;33 resets, sets bold, then takes PC colour 6, giving 0x0E. An empty
  // ESC [m arrives as a single 0 and resets.
  for (int p : params) {
    if (p == 0) {
      m.Fore = 7;
      m.Back = 0;
      m.Bold = m.BlinkOn = m.Reverse = false;
    } else if (p == 1) {
      m.Bold = true;
    } else if (p == 5) {
      m.BlinkOn = true;
    } else if (p == 7) {
      m.Reverse = true;
    } else if (p == 22) {
      m.Bold = false;
    } else if (p == 25) {
      m.BlinkOn = false;
    } else if (p == 27) {
      m.Reverse = false;
    } else if (p >= 30 && p <= 37) {
      m.Fore = kAnsiToPc[p - 30];
    } else if (p == 39) {
      m.Fore = 7;
    } else if (p >= 40 && p <= 47) {
      m.Back = kAnsiToPc[p - 40];
    } else if (p == 49) {
      m.Back = 0;
    }
  }
  UpdateAttr(m);
}

// Modes 0 and 1 both include the cursor's own cell and leave the cursor in place; unknown modes do
// nothing.
void EraseDisplay(ScreenModel& m, int mode) {
  if (mode == 0) {
    BlankSpan(m, m.Row, m.Col, kScreenCols);
    if (m.Row < kScreenRows) BlankRows(m, m.Row + 1, kScreenRows);
  } else if (mode == 1) {
    if (m.Row > 1) BlankRows(m, 1, m.Row - 1);
    BlankSpan(m, m.Row, 1, m.Col);
  } else if (mode == 2) {
    BlankRows(m, 1, kScreenRows);
    m.Row = m.Col = 1;  // the PC driver homes the cursor on a full erase
    m.WrapPending = false;
  }
}

void EraseLine(ScreenModel& m, int mode) {
  if (mode == 0)
    BlankSpan(m, m.Row, m.Col, kScreenCols);
  else if (mode == 1)
    BlankSpan(m, m.Row, 1, m.Col);
  else if (mode == 2)
    BlankSpan(m, m.Row, 1, kScreenCols);
}

// Insert (n > 0) or delete (n < 0) lines at the cursor row, inside the window only.
void ShiftLines(ScreenModel& m, int n) {
  if (m.Row < m.WindowTop || m.Row > m.WindowBottom) return;
  // ScrollRows counts upwards and inserting pushes down, hence the minus. Inserting 2 at row 10
  // with the window ending at 23 moves rows 10-21 to 12-23 and blanks 10-11.
  ScrollRows(m, m.Row, m.WindowBottom, -n);
  m.Col = 1;
  m.WrapPending = false;
}

void Dispatch(ScreenModel& m, char final_byte) {
  const std::string& seq = m.Sequence;
  // Bytes past the limit were dropped, so a full buffer can't be known to be complete; one of
  // exactly 64 is ignored too.
  bool overlong = seq.size() >= kMaxSequence;
  bool plain = seq.find_first_not_of("0123456789;") == std::string::npos;
  // Tested before the switch because the same letter with a number deletes lines there.
  if (final_byte == 'M' && seq.empty()) {
    m.State = ParseState::Music;
    m.Music.clear();
    return;
  }
  // ESC [ N, and CTerm's ESC [ | that plays in each of its music settings.
  if ((final_byte == 'N' || final_byte == '|') && seq.empty()) {
    m.State = ParseState::Music;
    m.Music.clear();
    return;
  }
  // Set before the early return, so an ignored sequence also goes back to text.
  m.State = ParseState::Text;
  // Private (ESC [ ? ... , ESC [ = ...) and overlong sequences are parsed and ignored.
  if (!plain || overlong) return;
  std::vector<int> p = Params(seq);
  switch (final_byte) {
    case 'H':
    case 'f':
      // Limits are those of the screen, not the window, so the cursor can be placed in rows 24-25.
      // The relative moves below stop at the edges and never scroll.
      PlaceCursor(m, CountParam(p, 0), CountParam(p, 1));
      break;
    case 'A':
      PlaceCursor(m, m.Row - CountParam(p, 0), m.Col);
      break;
    case 'B':
      PlaceCursor(m, m.Row + CountParam(p, 0), m.Col);
      break;
    case 'C':
      PlaceCursor(m, m.Row, m.Col + CountParam(p, 0));
      break;
    case 'D':
      PlaceCursor(m, m.Row, m.Col - CountParam(p, 0));
      break;
    case 's':
      // The same slot serves ESC 7 and ESC 8, and holds the position only, not the colours.
      m.SavedRow = m.Row;
      m.SavedCol = m.Col;
      break;
    case 'u':
      PlaceCursor(m, m.SavedRow, m.SavedCol);
      break;
    case 'J':
      EraseDisplay(m, p[0]);
      break;
    case 'K':
      EraseLine(m, p[0]);
      break;
    case 'L':
      ShiftLines(m, CountParam(p, 0));
      break;
    case 'M':
      ShiftLines(m, -CountParam(p, 0));
      break;
    case 'm':
      SelectGraphic(m, p);
      break;
    default:
      break;
  }
}

void FinishMusic(ScreenModel& m) {
  if (m.MusicDone.size() >= kMaxMusicQueued) m.MusicDone.erase(m.MusicDone.begin());
  m.MusicDone.push_back(std::move(m.Music));
  // A moved-from string has unspecified contents, so it is emptied before the next sequence
  // collects into it.
  m.Music.clear();
  m.State = ParseState::Text;
}

// All parser state lives in the model, so a sequence may be split anywhere between two FeedBytes
// calls.
void FeedByte(ScreenModel& m, uint8_t b) {
  switch (m.State) {
    case ParseState::Text:
      if (b == kEsc) {
        m.State = ParseState::Escape;
        m.Sequence.clear();
      } else if (b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13) {
        Control(m, b);
      } else {
        PutChar(m, b);  // every other byte, 0-31 included, is a PC glyph
      }
      return;
    case ParseState::Escape:
      if (b == '[' && m.Sequence.empty()) {
        m.State = ParseState::Csi;
      } else if (b == kEsc) {
        m.Sequence.clear();
      } else if (b >= 0x20 && b <= 0x2F) {
        // Kept so that the byte after it isn't taken for a command: the 8 in ESC ( 8 doesn't
        // restore the cursor.
        if (m.Sequence.size() < kMaxSequence) m.Sequence.push_back(static_cast<char>(b));
      } else {
        if (m.Sequence.empty() && b == '7') {
          m.SavedRow = m.Row;
          m.SavedCol = m.Col;
        } else if (m.Sequence.empty() && b == '8') {
          PlaceCursor(m, m.SavedRow, m.SavedCol);
        } else if (b < 0x20) {
          Control(m, b);  // a control inside an escape is carried out, the escape ends
        }
        m.State = ParseState::Text;
      }
      return;
    case ParseState::Csi:
      if (b >= 0x20 && b <= 0x3F) {
        if (m.Sequence.size() < kMaxSequence) m.Sequence.push_back(static_cast<char>(b));
      } else if (b >= 0x40 && b <= 0x7E) {
        Dispatch(m, static_cast<char>(b));
      } else if (b == kEsc) {
        m.State = ParseState::Escape;
        m.Sequence.clear();
      } else if (b == 0x18 || b == 0x1A) {
        m.State = ParseState::Text;  // CAN and SUB cancel a sequence
      } else if (b < 0x20) {
        // Unlike in the Escape state, the control is carried out and the sequence stays open: a LF
        // between its digits moves the cursor, and parsing goes on.
        Control(m, b);
      } else {
        m.State = ParseState::Text;  // a byte no sequence holds ends it unseen
      }
      return;
    case ParseState::Music:
      // ESC and control bytes are collected like notes here, so only byte 14 or the length limit
      // leads back to text.
      if (b == kMusicEnd) {
        FinishMusic(m);
      } else {
        m.Music.push_back(static_cast<char>(b));
        if (m.Music.size() >= kMaxMusic) FinishMusic(m);
      }
      return;
  }
}

}  // namespace

void FeedBytes(ScreenModel& model, std::string_view bytes) {
  for (char c : bytes) FeedByte(model, static_cast<uint8_t>(c));
}

std::vector<std::string> TakeMusic(ScreenModel& model) {
  std::vector<std::string> out;
  // The swap empties the queue, so each sequence is handed out once, oldest first.
  out.swap(model.MusicDone);
  return out;
}

Cell CellAt(const ScreenModel& model, int row, int col) {
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return Cell{};
  return model.Cells[Index(row, col)];
}

// Positions off the screen are ignored. The cursor and the current attribute play no part.
void PutCell(ScreenModel& model, int row, int col, Cell cell) {
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return;
  model.Cells[Index(row, col)] = cell;
}

CellCopy CopyCells(const ScreenModel& model) {
  CellCopy out{};
  for (int i = 0; i < kScreenCells; ++i)
    out[i] = static_cast<uint16_t>(model.Cells[i].Char | (model.Cells[i].Attr << 8));
  return out;
}

void PlaceCursor(ScreenModel& model, int row, int col) {
  model.Row = std::clamp(row, 1, kScreenRows);
  model.Col = std::clamp(col, 1, kScreenCols);
  // A wrap left pending would send the next character to the following row instead of the place
  // just set.
  model.WrapPending = false;
}

void SetWindow(ScreenModel& model, int top, int bottom) {
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, 1, kScreenRows);
  // Checked after clamping: 0 to 1 becomes 1 to 1 and is ignored, leaving the old window. The
  // cursor isn't moved into a new one.
  if (top >= bottom) return;
  model.WindowTop = top;
  model.WindowBottom = bottom;
}

// The parts are set along with the byte because the next colour sequence rebuilds Attr from them.
// Reverse goes off, as the byte already holds the colours as shown.
void SetAttribute(ScreenModel& model, uint8_t attr) {
  model.Attr = attr;
  model.Fore = attr & 7;
  model.Bold = (attr & 8) != 0;
  model.Back = (attr >> 4) & 7;
  model.BlinkOn = (attr & 0x80) != 0;
  model.Reverse = false;
}

// Window, colours, saved cursor and parser state are kept.
void ClearModel(ScreenModel& model) {
  BlankRows(model, 1, kScreenRows);
  model.Row = model.Col = 1;
  model.WrapPending = false;
}

// Characters come out as stored, so bytes below 32, even 0, can be among them.
std::string RowText(const ScreenModel& model, int row) {
  std::string out;
  for (int c = 1; c <= kScreenCols; ++c)
    out.push_back(static_cast<char>(CellAt(model, row, c).Char));
  return out;
}

}  // namespace platform
