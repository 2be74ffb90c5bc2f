// DetectAnsi: the cursor-position request ESC [ 6 n; any answer with a "[" means the
// caller's terminal takes ANSI.
#include <string>

#include "door/caller_wait.h"
#include "door/start_door.h"
#include "platform/delay.h"
#include "platform/numbers.h"
#include "screen/output.h"

namespace door {

namespace {

using platform::IsDigit;

size_t SkipDigits(std::string_view bytes, size_t at) {
  while (at < bytes.size() && IsDigit(bytes[at])) ++at;
  return at;
}

}  // namespace

// Finds ESC [ row ; column R anywhere in the bytes: in ESC [24;80R, row_end is 4 and col_end 7. A
// report cut short gives false, so ReadCallerFor reads on.
bool HasCursorReport(std::string_view bytes) {
  for (size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    const size_t row_end = SkipDigits(bytes, at + 2);
    if (row_end == at + 2 || row_end >= bytes.size() || bytes[row_end] != ';') continue;
    const size_t col_end = SkipDigits(bytes, row_end + 1);
    if (col_end == row_end + 1 || col_end >= bytes.size()) continue;
    if (bytes[col_end] == 'R') return true;
  }
  return false;
}

// For a remote caller, AnsiMode stays as it was when neither request is answered.
void DetectAnsi(DoorContext& d) {
  if (d.Caller.LocalMode == 1) {
    d.Caller.AnsiMode = -1;
    return;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Bytes typed earlier could hold a "[" and pass for an answer.
    callerlink::PurgeInput(d.Io.Link);
    screen::SendRemote(d, "\x1b[6n");
    const std::string reply = ReadCallerFor(d, platform::DelayMs(2), HasCursorReport);
    // Looser than HasCursorReport, which only ends the wait early: after the full wait a partial
    // report still counts.
    if (reply.find('[') != std::string::npos) {
      d.Caller.AnsiMode = -1;
      callerlink::PurgeInput(d.Io.Link);
      return;
    }
    if (CallerGone(d)) return;
  }
}

}  // namespace door
