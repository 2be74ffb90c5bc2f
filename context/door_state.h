// Door-wide state owned by the door services: start-up, time watches, caller input.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "context/terminal_family.h"
#include "platform/descriptor.h"
#include "platform/files/files.h"

namespace door {

struct StartupState {
  std::vector<std::string> Arguments;  // argv[1..] as given
  std::string CommandText;             // arguments joined by single blanks, letters a-z in capitals
  platform::TextFile ConfigFile;       // left open after StartDoor for the game's line
  // Configuration line 1 as the sysop wrote it (trimmed, substituted, its letter case
  // kept): what the sysop's messages name. DropFilePath keeps it upper-cased.
  std::string DropFileAsWritten;
  int16_t FossilMode = 0;     // 1 with "/FD"
  int16_t IrqNumber = 0;      // kept for the record
  int16_t EntryMinute = 0;    // minute of the day at start-up
  int16_t CtermTerminal = 0;  // -1: the caller's terminal is CTerm (SyncTERM)
  TerminalFamily Family = TerminalFamily::NotAsked;
  int16_t Utf8Terminal = 0;  // -1: the caller's terminal reads UTF-8 (probe or KARVEL_CHARSET)
  int ConsoleFd = -1;        // the sysop terminal's descriptor, never the caller's
  platform::OwnedFd ConsoleDevice;  // the KARVEL_CONSOLE device, opened by the door
  // Lines for standard error that wait until the sysop's terminal is given back.
  std::vector<std::string> SysopNotices;
  // The sysop was told that KARVEL.ERR could not be written (once a run).
  bool ErrorLogTold = false;
  // A remote call: listen for the node's monitor from its first wait on.
  bool MonitorAtFirstWait = false;
};

struct TimeState {
  int32_t IdleSince = 0;        // SecondsOfDay of the caller's last keystroke
  int16_t KeyboardTimeout = 0;  // seconds; below 60 becomes 300
  int16_t CarrierWatch = 0;     // 1 while a lost carrier runs CarrierLost
  // The idle link reset's window (1: 50-55 idle seconds, 2: 110-115) that a pass of the
  // idle count from ResetIdleSince has reset in; 0: none yet.
  int32_t ResetIdleSince = 0;
  int8_t ResetWindowDone = 0;
};

// How the door ended the call, for the game's record of it: set by LeaveDoor.
enum class CallEnd : uint8_t {
  Running,          // not ended yet
  Quit,             // the game's own finish
  SysopExit,        // the sysop's F8
  KeyboardTimeout,  // the caller idle beyond KeyboardTimeout
  TimeUsedUp,       // the caller's minutes spent
  CarrierLost,      // a hang-up, or SIGHUP or SIGTERM from the BBS
  Other,            // any other way out (the start-up's)
};

struct EndState {
  CallEnd How = CallEnd::Running;
};

struct InputState {
  std::string KeyBuffer;  // the reply of the last InputLine; "-1" after its time limit
  int16_t LastKeyCode = 0;
  int16_t NoNewLineOnce = 0;
  int16_t ChatActive = 0;
  // A caller's character that arrived in the same pass as a local key: the local key
  // goes first, this one is taken by the next pass (of this or the next InputLine).
  int16_t HeldRemote = 0;
  // The input loop's passes in this run, and the waits before them that something
  // readable ended (the others slept until the next pass was due): a loop that sleeps
  // between its watches makes a few passes a minute while nobody types.
  int64_t Passes = 0;
  int64_t Wakes = 0;
  // The waits of the probes and watched pauses (caller_wait), and those of them that
  // something readable ended before their time: a probe that ends at the terminal's
  // answer or at a hang-up sleeps through none.
  int64_t CallerWaits = 0;
  int64_t CallerWakes = 0;
};

}  // namespace door
