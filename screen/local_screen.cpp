/*
 * Operations on the local console alone, which change the screen model or the display switch and
 * send the caller nothing. Those that alter what is shown flush the monitor last, so that it
 * follows the finished state.
 */
#include "screen/local_screen.h"

#include "monitor/monitor.h"
#include "platform/console/console.h"
#include "platform/console/screen_model.h"

namespace screen {

namespace {

constexpr uint8_t kNormalAttr = 0x07;  // light grey on black
constexpr int kOutputRows = 23;

}  // namespace

void ClearLocalScreen(DoorContext& d, bool cursor_visible) {
  platform::ScreenModel& model = d.Io.Console.Model;
  // The window is opened to full height for the clear, so that the status bar rows are blanked
  // too, and narrowed again afterwards.
  platform::SetWindow(model, 1, platform::kScreenRows);
  platform::SetAttribute(model, kNormalAttr);
  platform::ClearModel(model);
  platform::SetWindow(model, 1, kOutputRows);
  model.CursorVisible = cursor_visible;
  platform::RefreshConsole(d.Io.Console);
  monitor::FlushMonitor(d.Monitor, d.Io.Console);
}

void PlaceLocalCursor(DoorContext& d) {
  platform::ScreenModel& model = d.Io.Console.Model;
  platform::PlaceCursor(model, d.Cursor.CursorRow, d.Cursor.CursorCol);
  platform::RefreshConsole(d.Io.Console);
  monitor::FlushMonitor(d.Monitor, d.Io.Console);
}

// No refresh is needed: the attribute only affects what is written next.
void ResetLocalColours(DoorContext& d) { platform::SetAttribute(d.Io.Console.Model, kNormalAttr); }

void ApplyLocalDisplay(DoorContext& d) {
  platform::SetDisplayOff(d.Io.Console, d.Caller.LocalDisplay != -1);
  monitor::FlushMonitor(d.Monitor, d.Io.Console);
}

// The display stays on afterwards while LocalDisplay keeps its value, so ApplyLocalDisplay must
// run to bring the switch back into force.
void ShowOnConsole(DoorContext& d, std::string_view bytes) {
  platform::WriteConsole(d.Io.Console, bytes);
  platform::SetDisplayOff(d.Io.Console, false);    // written first: no flash of the call
  monitor::FlushMonitor(d.Monitor, d.Io.Console);  // the monitor sees it before any pause
}

}  // namespace screen
