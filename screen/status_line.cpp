// DrawStatusLine: the status face of rows 24-25.
#include "screen/status_line.h"

#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "screen/bar_text.h"

namespace screen {

namespace {

constexpr uint8_t kBlackOnWhite = 0x70;
constexpr uint8_t kBlinkingBlackOnWhite = 0xF0;

// Halves towards minus infinity, where plain C++ division cuts towards zero: FloorHalf(-3) is -2,
// not -1. StatusFace meets negative values when the door's title is longer than 79 characters.
int64_t FloorHalf(int64_t value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

// A value wider than the field is kept whole rather than cut: 7 in width 3 becomes two spaces and
// the digit, 1234 in width 3 stays 1234.
std::string RightAligned(int64_t value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Minutes above 999 take four columns from 70, the rest three from 71.
void PutMinutes(BarCells& cells, int row, int16_t minutes) {
  // Both forms end in column 73, next to the fields that start at 74 and 75: 70 plus 4 digits, or
  // 71 plus 3.
  if (minutes > 999) {
    PutBarText(cells, row, 70, RightAligned(minutes, 4), kBlackOnWhite);
  } else {
    PutBarText(cells, row, 71, RightAligned(minutes, 3), kBlackOnWhite);
  }
}

}  // namespace

std::string TimesOnText(int16_t times_on) {
  if (times_on < 0) return std::to_string(times_on);
  if (times_on < 10) return " " + std::to_string(times_on) + " ";
  std::string text = std::to_string(times_on);
  // An int16_t reaches 32767 at most, so one comma is enough: 1234 gives "1,234" and 32767 gives
  // "32,767".
  if (times_on >= 1000) text.insert(text.size() - 3, ",");
  return text;
}

// Builds the whole face from blank cells, so a shorter name or figure leaves nothing behind from
// the face before it.
BarCells StatusFace(const dropfiles::CallerRecord& caller, std::string_view clock_hhmm) {
  BarCells cells = BlankBar();
  int64_t col = PutNodeField(cells, caller.NodeNumber);

  std::string who = "(" + caller.BaudText;
  if (caller.LocalMode == 0 && caller.ErrorCorrected != 0) who += "E";
  who += ") " + caller.UserName;
  const int64_t after_name = PutBarText(cells, 24, col, who, kBlackOnWhite);

  const std::string title = caller.DoorTitle + caller.DoorVersion;
  // Centres the title unless the name runs past that point. A title of 20 characters starts at (79
  // - 20) / 2 = 29; if the name's put returned 35, the title moves to 37.
  int64_t title_col = FloorHalf(79 - static_cast<int64_t>(title.size()));
  if (after_name > title_col) title_col = after_name + 2;
  PutBarText(cells, 24, title_col, title, kBlackOnWhite);

  PutMinutes(cells, 24, caller.MinutesUsed);
  if (dropfiles::IsPcboardType(caller.DropFileType))
    PutBarText(cells, 24, 74, caller.SysopFlag, kBlinkingBlackOnWhite);
  PutBarText(cells, 24, 75, caller.LogonTimeText, kBlackOnWhite);

  PutBarText(cells, 25, 1, caller.AnsiMode == -1 ? "G" : "A", kBlackOnWhite);
  PutBarText(cells, 25, 3, "(" + caller.LastDateOn + ")  ", kBlackOnWhite);
  // The door has no second security figure; the bracket shows 0 as it always has.
  PutBarText(cells, 25, 15, "Sec(0)=" + std::to_string(caller.SecurityLevel), kBlackOnWhite);
  // The width of the times-on figure varies, so the upload and download counts start at the column
  // this call returns.
  col = PutBarText(cells, 25, 27, "Times On=" + TimesOnText(caller.TimesOn), kBlackOnWhite);
  PutBarText(cells, 25, col,
             "  Up:Dn=" + std::to_string(caller.Uploads) + ":" + std::to_string(caller.Downloads),
             kBlackOnWhite);
  PutBarText(cells, 25, 60, "HOME=Help", kBlackOnWhite);
  PutMinutes(cells, 25, caller.MinutesRemaining);
  PutBarText(cells, 25, 75, clock_hhmm, kBlackOnWhite);
  return cells;
}

void PaintBar(DoorContext& d, const BarCells& cells) {
  platform::ScreenModel& model = d.Io.Console.Model;
  // Both rows come from one index: i = 0 is row 24, column 1, and i = kScreenCols is row 25,
  // column 1.
  for (int i = 0; i < 2 * platform::kScreenCols; ++i)
    platform::PutCell(model, 24 + i / platform::kScreenCols, 1 + i % platform::kScreenCols,
                      cells[static_cast<size_t>(i)]);
  platform::SetWindow(model, 1, 23);
  platform::SetAttribute(model, 0x0F);
  // Only the model's cursor is clamped, so it cannot come to rest inside the bar; d.Cursor keeps
  // its values.
  platform::PlaceCursor(model, std::clamp<int>(d.Cursor.CursorRow, 1, 23),
                        std::clamp<int>(d.Cursor.CursorCol, 1, 80));
  model.CursorVisible = true;
  platform::RefreshConsole(d.Io.Console);
}

void UpdateTimeAccounting(DoorContext& d) {
  dropfiles::AccountTime(d.Caller, d.Startup.EntryMinute, platform::MinuteOfDay(d.Io.Clock));
}

monitor::NodeFacts MonitorFacts(const DoorContext& d) {
  // Works the times out through a const context, so telling the monitor does not change the
  // figures last accounted in the caller record.
  const dropfiles::TimeFigures times =
      dropfiles::ComputeTimes(d.Caller, d.Startup.EntryMinute, platform::MinuteOfDay(d.Io.Clock));
  return {d.Caller.NodeNumber, d.Caller.UserName, times.MinutesRemaining};
}

void DrawStatusLine(DoorContext& d, int16_t minute_of_day) {
  if (d.Caller.LocalDisplay != -1) return;
  // The paint below replaces whichever face was showing, so the flag is cleared with it. With the
  // local display off, both the flag and the rows stay as they were.
  d.Status.HelpBarShown = 0;
  // Minute 754 of the day is hour 12, minute 34.
  const platform::LocalTime at{.Hour = minute_of_day / 60, .Minute = minute_of_day % 60};
  PaintBar(d, StatusFace(d.Caller, platform::TimeOfDayText(at)));
}

void DrawStatusLine(DoorContext& d) { DrawStatusLine(d, platform::MinuteOfDay(d.Io.Clock)); }

}  // namespace screen
