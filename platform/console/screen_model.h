// The PC's 80 x 25 text screen as the door sees it: code page 437 cells with PC
// attributes, driven by the byte stream the door writes, interpreted as the PC's ANSI
// driver did. Rows 1-23 scroll; rows 24-25 hold the sysop status bar. Pure: bytes in,
// cells out.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kScreenCells = kScreenRows * kScreenCols;

struct Cell {
  uint8_t Char = ' ';
  uint8_t Attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  bool operator==(const Cell&) const = default;
};

// Low byte the character, high byte the attribute; element 0 is row 1, column 1.
using CellCopy = std::array<uint16_t, kScreenCells>;

enum class ParseState : uint8_t { Text, Escape, Csi, Music };

struct ScreenModel {
  std::array<Cell, kScreenCells> Cells{};
  int Row = 1, Col = 1;  // 1-based cursor
  uint8_t Attr = 0x07;
  bool Bold = false, BlinkOn = false, Reverse = false;
  int Fore = 7, Back = 0;  // PC colour numbers 0-7 before bold
  int WindowTop = 1, WindowBottom = 23;
  bool WrapPending = false;
  bool CursorVisible = true;
  int SavedRow = 1, SavedCol = 1;
  int Bells = 0;  // BEL bytes seen (the local console does not beep the caller)

  ParseState State = ParseState::Text;
  std::string Sequence;                // parameters of the escape sequence being parsed
  std::string Music;                   // notes of the music sequence being collected
  std::vector<std::string> MusicDone;  // finished music sequences for the tone player
};

// Interprets the bytes: text, CR, LF, BS, TAB, BEL, FF (clear), ESC sequences
// (H f A B C D s u J K L M m, ESC 7 / ESC 8), deferred wrap after column 80, scrolling
// within the window. ESC [ M (no number) or ESC [ N opens an ANSI music sequence that
// runs to byte 14, and so does CTerm's ESC [ |; CSI = ... M does nothing.
void FeedBytes(ScreenModel& model, std::string_view bytes);
std::vector<std::string> TakeMusic(ScreenModel& model);

Cell CellAt(const ScreenModel& model, int row, int col);  // outside the screen: blank
void PutCell(ScreenModel& model, int row, int col, Cell cell);
CellCopy CopyCells(const ScreenModel& model);
void PlaceCursor(ScreenModel& model, int row, int col);  // clamped to 1..25, 1..80
void SetWindow(ScreenModel& model, int top, int bottom);
void SetAttribute(ScreenModel& model, uint8_t attr);
void ClearModel(ScreenModel& model);  // whole screen in the current attribute, cursor home
std::string RowText(const ScreenModel& model, int row);  // 80 CP437 bytes

}  // namespace platform
