// LeaveDoor: goodbye lines, the drop file handed back, the link released.
#include "door/leave_door.h"

#include <algorithm>
#include <string>

#include "door/caller_wait.h"
#include "door/drop_file.h"
#include "door/start_door.h"
#include "link/link.h"
#include "platform/console/console.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/numbers.h"
#include "screen/output.h"
#include "screen/print_coded.h"

namespace door {

namespace {

// Centred by PrintCoded for an ANSI caller; otherwise behind IndentFor blanks measured
// on the text as the caller sees it.
void GoodbyeLine(DoorContext& d, const std::string& text, std::string_view measured,
                 int16_t foreground, int16_t new_line) {
  const bool ansi = d.Caller.AnsiMode != 0;
  const std::string shown = ansi ? text : std::string(IndentFor(measured), ' ') + text;
  screen::PrintCoded(d, std::string_view(shown),
                     {.Foreground = foreground,
                      .NewLine = new_line,
                      .Center = static_cast<int16_t>(ansi ? 1 : 0),
                      .ColorCodes = 1});
}

// Most BBS packages clear the caller's screen for their menu the moment the door ends:
// the total and the goodbye lines stay a while. A hang-up (or the BBS's SIGHUP or
// SIGTERM) ends the hold at once; the drop file has been written back before it. The
// sysop's F8 frees the node at once: the sysop asked for it.
// A local call's screen goes with the terminal's alternate screen as the door ends: the
// sysop has it as long, or until a key.
void HoldLastScreen(DoorContext& d, bool until_local_key) {
  constexpr int64_t kHoldMs = 3000;
  d.Time.CarrierWatch = 0;  // a hang-up now only ends the wait
  try {
    WatchedWait(d, kHoldMs, until_local_key);
  } catch (const platform::CarrierGone&) {
  }
}

}  // namespace

int16_t IndentFor(std::string_view measuring_text) {
  const size_t length = std::min<size_t>(measuring_text.size(), 78);
  return static_cast<int16_t>(platform::RoundHalfEven((80.0 - static_cast<double>(length)) / 2.0));
}

void LeaveDoor(DoorContext& d, std::string_view ExitOption, CallEnd how) {
  if (d.End.How == CallEnd::Running) d.End.How = how;
  // A caller who has stopped reading never holds the way out: what does not reach them
  // within half a second is dropped.
  constexpr int kGoodbyeWaitMs = 500;
  callerlink::LimitSendWait(d.Io.Link, kGoodbyeWaitMs);
  platform::CloseTextFile(d.Startup.ConfigFile);
  const bool local_call = ReadCommandMarkers(d.Startup.CommandText, d.Io.Env).Local == 1;

  const bool goodbye = platform::UpperCase(ExitOption) == "Y";
  if (local_call) {
    screen::NewLines(d, 1);
    screen::PrintCoded(d, std::string_view("Returning you to DOS"),
                       {.Foreground = 7, .NewLine = 1});
    if (goodbye && platform::HasTerminal(d.Io.Console) && d.End.How != CallEnd::SysopExit)
      HoldLastScreen(d, true);
  } else {
    if (goodbye) {
      const std::string& title = d.Caller.DoorTitle;
      const std::string bbs = platform::Trim(d.Caller.BbsName);
      screen::NewLines(d, 1);
      GoodbyeLine(d, "Thank you for using ^" + title + "^", "Thank YOU FOR USING " + title, 14, 1);
      screen::NewLines(d, 1);
      GoodbyeLine(d, "Please wait while |" + bbs + "| reloads.",
                  "PLEASE WAIT WHILE " + bbs + " RELOADS.", 11, 0);
      screen::PrintCoded(d, std::string_view(" "), {.Foreground = 15, .NewLine = 1});
    }
    screen::SendHeldOutput(d);  // the goodbye reaches the caller before the write-back
    WriteDropFile(d);
    if (goodbye && d.Io.Link.Open && d.End.How != CallEnd::SysopExit) HoldLastScreen(d, false);
  }

  if (d.Caller.LocalMode == 0) callerlink::CloseLink(d.Io.Link);
  platform::CloseTextFile(d.Startup.ConfigFile);
  throw platform::ProgramEnd{};
}

}  // namespace door
