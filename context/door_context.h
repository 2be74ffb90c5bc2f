// Door-wide state: one DoorContext of the modules' own state, passed by reference. Each
// member's struct is declared for the module its namespace names; the layers above also
// write it where their steps do (StartDoor and the sysop's hot keys change the caller
// record, the hot keys the status bar's state, the game its identity and time-out).
// Not data only: Devices holds the run's live devices, the descriptors among them.
#pragma once
#include <optional>

#include "context/caller_record.h"
#include "context/carried.h"
#include "context/door_state.h"
#include "context/screen_state.h"
#include "link/link.h"
#include "monitor/monitor_state.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/console/font.h"
#include "platform/environment.h"
#include "platform/files/path_lookup.h"
#include "platform/signals.h"
#include "platform/sound.h"

struct Devices {
  platform::Console Console;  // the local screen and keyboard
  callerlink::Link Link;      // the caller
  platform::Clock Clock;
  platform::Environment Env;
  platform::PathLookup Paths;  // the host's spelling of the DOS paths, learned during the run
  platform::TonePlayer Tone;
  platform::Signals Signals;
  std::optional<platform::Font8x8> Font;  // loaded at the first BigBanner
  bool FontTried = false;
};

struct DoorContext {
  Devices Io;
  dropfiles::CallerRecord Caller;
  dropfiles::CarriedValues Carried;
  door::StartupState Startup;
  door::TimeState Time;
  door::InputState Input;
  door::EndState End;
  screen::CursorState Cursor;
  screen::StatusState Status;
  monitor::MonitorState Monitor;  // the sysop monitor (monitor/monitor.h)
};
