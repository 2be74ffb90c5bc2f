// Rows 24-25 of the local console: the status face and the help face. The figures the
// status face shows are the caller record's as last accounted (UpdateTimeAccounting).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "context/door_context.h"
#include "context/time_accounting.h"
#include "monitor/monitor.h"
#include "platform/console/screen_model.h"

namespace screen {

// Rows 24 and 25 as cells, row 24 first: the pure faces of the bar.
using BarCells = std::array<platform::Cell, 2 * platform::kScreenCols>;

// clock_hhmm: the current time as "hh:mm".
BarCells StatusFace(const dropfiles::CallerRecord& caller, std::string_view clock_hhmm);
BarCells HelpFace(const dropfiles::CallerRecord& caller);
// TimesOn as the status face shows it: "##,###", "#,###", "###", "##", or " d ".
std::string TimesOnText(int16_t times_on);

// Puts the cells into rows 24-25 of the local console, sets the window back to rows
// 1-23 and the colour to 15 on 0, and shows the cursor at the tracked position.
void PaintBar(DoorContext& d, const BarCells& cells);

// The caller's MinutesUsed and MinutesRemaining counted to the clock's minute now.
void UpdateTimeAccounting(DoorContext& d);
// The node as the sysop monitor is told of it: number, caller, minutes left as the bar
// counts them now.
monitor::NodeFacts MonitorFacts(const DoorContext& d);
// The status face with the caller record's figures and the time of minute_of_day, when
// the local display is on; it counts nothing (UpdateTimeAccounting does).
void DrawStatusLine(DoorContext& d, int16_t minute_of_day);
void DrawStatusLine(DoorContext& d);  // at the clock's minute
void ToggleHelpBar(DoorContext& d);

}  // namespace screen
