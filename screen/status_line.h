// Rows 24-25 of the local console: the status face, the help face, and the time
// accounting that every DrawStatusLine does whether or not it draws.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "context/door_context.h"
#include "monitor/monitor.h"
#include "platform/screen_model.h"

namespace screen {

// Rows 24 and 25 as cells, row 24 first: the pure faces of the bar.
using BarCells = std::array<platform::Cell, 2 * platform::kScreenCols>;

struct TimeFigures {
  int16_t MinutesUsed = 0;
  int16_t MinutesRemaining = 0;
};
// now_minute is the minute of the day (0..1439); one midnight is allowed for.
TimeFigures ComputeTimes(const dropfiles::CallerRecord& caller, int16_t entry_minute,
                         int16_t now_minute);
// clock_hhmm: the current time as "hh:mm".
BarCells StatusFace(const dropfiles::CallerRecord& caller, std::string_view clock_hhmm);
BarCells HelpFace(const dropfiles::CallerRecord& caller);
// TimesOn as the status face shows it: "##,###", "#,###", "###", "##", or " d ".
std::string TimesOnText(int16_t times_on);

// Puts the cells into rows 24-25 of the local console, sets the window back to rows
// 1-23 and the colour to 15 on 0, and shows the cursor at the tracked position.
void PaintBar(DoorContext& d, const BarCells& cells);

void UpdateTimeAccounting(DoorContext& d);  // MinutesUsed, MinutesRemaining
// The node as the sysop monitor is told of it: number, caller, minutes left as the bar
// counts them now.
monitor::NodeFacts MonitorFacts(const DoorContext& d);
void DrawStatusLine(DoorContext& d);
void ToggleHelpBar(DoorContext& d);

}  // namespace screen
