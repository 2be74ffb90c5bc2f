// Door-wide state: one DoorContext of the modules' own state, passed by reference.
// Only the owning module writes its member.
#pragma once
#include <optional>

#include "context/caller_record.h"
#include "context/carried.h"
#include "context/door_state.h"
#include "context/screen_state.h"
#include "link/link.h"
#include "monitor/monitor_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/font.h"
#include "platform/path_lookup.h"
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
