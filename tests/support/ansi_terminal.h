// A caller's ANSI terminal for the tests: 80 columns of 24 or 25 rows, fed the bytes
// the door sends, showing what a real one shows. It knows only what ANSI.SYS and the
// VT100 family agree on and the door may send: cursor position (H, f), erase in display
// (J 0-2; ESC[2J leaves the cursor where it is, as xterm does) and in line (K 0-2), colours
// (m: 0, 1, 5, 22, 25, 30-37, 39, 40-47, 49), CR, LF (the whole screen scrolls at its
// last row), BS (never back past column 1; from the pending wrap after column 80 to
// column 79, as a VT100 does), BEL, the wrap deferred after column 80; NUL and DEL show
// nothing. An ANSI music sequence (ESC [ M or ESC [ N up to byte 14) is played, not
// shown, and SyncTERM's music switch (ESC [ = n M) does nothing. Every other sequence or
// control byte is kept in Unknown, so that a test can insist that none came.
#pragma once
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "context/screen_state.h"
#include "platform/console/screen_model.h"

namespace testing_support {

struct TerminalCell {
  uint8_t Char = ' ';
  int Fore = 7, Back = 0;  // PC colour numbers 0-7
  bool Bold = false, Blink = false;
};

struct AnsiTerminal {
  static constexpr int kCols = 80;
  int Rows = 25;
  std::vector<TerminalCell> Cells = std::vector<TerminalCell>(static_cast<size_t>(Rows * kCols));
  int Row = 1, Col = 1;
  bool WrapPending = false;
  TerminalCell Pen;  // the colours of the next character and of erased cells
  int Scrolls = 0;   // lines the whole screen moved up
  int Bells = 0;
  std::vector<std::string> Unknown;

  explicit AnsiTerminal(int rows = 25) : Rows(rows) {
    Cells.assign(static_cast<size_t>(Rows * kCols), TerminalCell{});
  }

  TerminalCell& At(int row, int col) {
    return Cells[static_cast<size_t>((row - 1) * kCols + (col - 1))];
  }
  const TerminalCell& At(int row, int col) const {
    return Cells[static_cast<size_t>((row - 1) * kCols + (col - 1))];
  }
  std::string RowText(int row) const {
    std::string text;
    for (int c = 1; c <= kCols; ++c) text.push_back(static_cast<char>(At(row, c).Char));
    return text;
  }

  void Feed(std::string_view bytes) {
    for (char ch : bytes) FeedByte(static_cast<uint8_t>(ch));
  }

 private:
  enum class State { Text, Escape, Csi, Music };
  State state_ = State::Text;
  std::string sequence_;

  static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

  TerminalCell Erased() const { return {' ', Pen.Fore, Pen.Back, false, false}; }

  void Erase(int row, int first, int last) {
    for (int c = first; c <= last; ++c) At(row, c) = Erased();
  }

  void LineFeed() {
    WrapPending = false;
    if (Row < Rows) {
      ++Row;
      return;
    }
    std::copy(Cells.begin() + kCols, Cells.end(), Cells.begin());
    Erase(Rows, 1, kCols);
    ++Scrolls;
  }

  void Put(uint8_t ch) {
    if (WrapPending) {
      Col = 1;
      LineFeed();
    }
    TerminalCell cell = Pen;
    cell.Char = ch;
    At(Row, Col) = cell;
    if (Col == kCols)
      WrapPending = true;
    else
      ++Col;
  }

  void Graphic(const std::vector<int>& params) {
    for (int p : params) {
      if (p == 0) {
        Pen = TerminalCell{};
      } else if (p == 1) {
        Pen.Bold = true;
      } else if (p == 5) {
        Pen.Blink = true;
      } else if (p == 22) {
        Pen.Bold = false;
      } else if (p == 25) {
        Pen.Blink = false;
      } else if (p >= 30 && p <= 37) {
        Pen.Fore = kAnsiToPc[p - 30];
      } else if (p == 39) {
        Pen.Fore = 7;
      } else if (p >= 40 && p <= 47) {
        Pen.Back = kAnsiToPc[p - 40];
      } else if (p == 49) {
        Pen.Back = 0;
      } else {
        Unknown.push_back("SGR " + std::to_string(p));
      }
    }
  }

  static std::vector<int> Params(const std::string& text) {
    std::vector<int> out(1, 0);
    for (char c : text) {
      if (c == ';')
        out.push_back(0);
      else
        out.back() = std::min(9999, out.back() * 10 + (c - '0'));
    }
    return out;
  }

  void Dispatch(char final_byte) {
    state_ = State::Text;
    if ((final_byte == 'M' || final_byte == 'N') && sequence_.empty()) {
      state_ = State::Music;
      return;
    }
    if (final_byte == 'M' && sequence_.size() > 1 && sequence_[0] == '=') return;
    if (sequence_.find_first_not_of("0123456789;") != std::string::npos) {
      Unknown.push_back("ESC[" + sequence_ + final_byte);
      return;
    }
    const std::vector<int> p = Params(sequence_);
    switch (final_byte) {
      case 'H':
      case 'f':
        Row = std::clamp(p[0] < 1 ? 1 : p[0], 1, Rows);
        Col = std::clamp(p.size() > 1 && p[1] > 0 ? p[1] : 1, 1, kCols);
        WrapPending = false;
        break;
      case 'J':
        if (p[0] == 0) {
          Erase(Row, Col, kCols);
          for (int r = Row + 1; r <= Rows; ++r) Erase(r, 1, kCols);
        } else if (p[0] == 1) {
          for (int r = 1; r < Row; ++r) Erase(r, 1, kCols);
          Erase(Row, 1, Col);
        } else if (p[0] == 2) {
          for (int r = 1; r <= Rows; ++r) Erase(r, 1, kCols);
        }
        break;
      case 'K':
        if (p[0] == 0)
          Erase(Row, Col, kCols);
        else if (p[0] == 1)
          Erase(Row, 1, Col);
        else if (p[0] == 2)
          Erase(Row, 1, kCols);
        break;
      case 'm':
        Graphic(p);
        break;
      default:
        Unknown.push_back("ESC[" + sequence_ + final_byte);
        break;
    }
  }

  void FeedByte(uint8_t b) {
    switch (state_) {
      case State::Text:
        if (b == 27) {
          state_ = State::Escape;
        } else if (b == 13) {
          Col = 1;
          WrapPending = false;
        } else if (b == 10) {
          LineFeed();
        } else if (b == 8) {
          WrapPending = false;
          if (Col > 1) --Col;
        } else if (b == 7) {
          ++Bells;
        } else if (b == 0 || b == 127) {
        } else if (b < 32) {
          Unknown.push_back("control " + std::to_string(b));
        } else {
          Put(b);
        }
        return;
      case State::Escape:
        if (b == '[') {
          state_ = State::Csi;
          sequence_.clear();
        } else {
          Unknown.push_back(std::string("ESC ") + static_cast<char>(b));
          state_ = State::Text;
        }
        return;
      case State::Csi:
        if (b >= 0x20 && b <= 0x3F)
          sequence_.push_back(static_cast<char>(b));
        else if (b >= 0x40 && b <= 0x7E)
          Dispatch(static_cast<char>(b));
        else {
          Unknown.push_back("ESC[" + sequence_ + " broken by " + std::to_string(b));
          state_ = State::Text;
        }
        return;
      case State::Music:
        if (b == 14) state_ = State::Text;
        return;
    }
  }
};

// The PC attribute a terminal cell shows: bits 0-3 foreground, 4-6 background, 7 blink.
inline uint8_t PcAttribute(const TerminalCell& cell) {
  return static_cast<uint8_t>((cell.Fore & 7) | (cell.Bold ? 8 : 0) | ((cell.Back & 7) << 4) |
                              (cell.Blink ? 0x80 : 0));
}

// Rows 1-23 of the door's screen model against the caller's terminal: every character,
// the background of every cell, and the foreground and blink of every cell that shows
// a character (a blank shows no foreground). A monochrome caller gets no colours: its
// terminal shows every character in its own one colour, where the door's screen shows
// bright white, so only characters and backgrounds count. Empty when they agree.
inline std::string ScreenDifferences(const platform::ScreenModel& model,
                                     const AnsiTerminal& terminal, bool monochrome = false) {
  std::ostringstream out;
  for (int r = 1; r <= 23; ++r) {
    std::string marks(AnsiTerminal::kCols, ' ');
    std::ostringstream first;  // the colours of the first cell that differs
    bool differs = false;
    for (int c = 1; c <= AnsiTerminal::kCols; ++c) {
      const platform::Cell door = platform::CellAt(model, r, c);
      const TerminalCell& shown = terminal.At(r, c);
      const uint8_t door_char = door.Char == 0 ? ' ' : door.Char;
      const uint8_t shown_attr = PcAttribute(shown);
      const bool blank = door_char == ' ';
      const uint8_t care = blank || monochrome ? 0x70 : 0xFF;
      if (door_char != shown.Char || ((door.Attr ^ shown_attr) & care) != 0) {
        marks[static_cast<size_t>(c - 1)] = '^';
        if (!differs)
          first << "  column " << c << ": door's attribute " << int{door.Attr} << ", caller's "
                << int{shown_attr} << "\n";
        differs = true;
      }
    }
    if (!differs) continue;
    out << "row " << r << "\n  door   |" << platform::RowText(model, r) << "|\n  caller |"
        << terminal.RowText(r) << "|\n          " << marks << "\n"
        << first.str();
  }
  return out.str();
}

// The caller's cursor where the door's tracked cursor says (a pending wrap stands on
// column 80).
inline std::string CursorDifference(const screen::CursorState& door, const AnsiTerminal& terminal) {
  if (door.CursorRow == terminal.Row && door.CursorCol == terminal.Col) return {};
  std::ostringstream out;
  out << "door's cursor " << door.CursorRow << "," << door.CursorCol << ", caller's "
      << terminal.Row << "," << terminal.Col << (terminal.WrapPending ? " (wrap pending)" : "");
  return out.str();
}

}  // namespace testing_support
