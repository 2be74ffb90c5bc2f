// StartDoor and DetectAnsi: the command line, the configuration file, the drop file,
// the status bar and the link; then the terminal probe.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "context/door_context.h"
#include "link/choose_connection.h"
#include "platform/environment.h"

namespace door {

std::string MakeCommandText(const std::vector<std::string>& arguments);
// StartDoor's steps, also run by `melodarc check`.
// Configuration lines 1-4 into the caller record; ConfigFile is left open after line 4.
// Throws TrappedError (53, 62, ...) without a line of its own.
void ReadConfiguration(DoorContext& d, const std::string& path);
// The connection a remote call takes, decided from facts (the environment, the sysop's
// terminal, the probe of descriptors) and the DOOR32.SYS that was read.
struct CallerLinkChoice {
  callerlink::LinkTarget Target;  // Kind None: nothing usable was handed over
  bool LocalCall = false;         // DOOR32.SYS comm type 0 and nothing handed over
};
CallerLinkChoice ChooseCallerLink(const DoorContext& d, callerlink::ConnectionFacts facts);
// The configuration file as the command line spells it (CommandText has it in capitals).
std::string ConfigPathAsGiven(const DoorContext& d);
// The drop file as configuration line 1 spells it (DropFilePath has it in capitals).
std::string DropFileAsWritten(const DoorContext& d);
void StartDoor(DoorContext& d);
void DetectAnsi(DoorContext& d);
// Once per call after DetectAnsi: the caller's terminal family (Startup.Family),
// CtermTerminal -1 for CTerm (SyncTERM), and whether the caller reads UTF-8
// (Startup.Utf8Terminal, which turns the link's translation on).
void DetectCterm(DoorContext& d);

// What the command line says. The first word is the configuration file, a Linux path:
// the markers are looked for only in the text after it.
struct CommandMarkers {
  std::string ConfigPath;  // CommandText up to its first blank
  int16_t Local = 0;       // 1: "LOCAL" after the first word, or the first word itself
  int16_t FossilMode = 0;  // 1 with "/FD"
  int16_t IrqNumber = 0;
};
CommandMarkers ReadCommandMarkers(std::string_view command_text, const platform::Environment& env);
// Configuration line 1: the first %PCBDRIVE%, %PCBDIR%, %PCBNODE%, %WCNODEID% (in any
// letter case) each replaced by its variable's value (nothing when unset).
std::string SubstituteEnvironment(std::string_view line, const platform::Environment& env);

// The terminal probes' verdicts, pure functions of the bytes the caller sent.
bool HasCursorReport(std::string_view bytes);  // ESC [ digits ; digits R
bool IsCtermAnswer(std::string_view bytes);    // ESC [ = 67;84;101;114;109; [0-9;]* c
// The family the first complete ESC [ [?=] [0-9;]* c answer in bytes names; NoAnswer when
// there is none.
TerminalFamily FamilyOfAnswer(std::string_view bytes);
// The column of the first complete cursor report in bytes; -1 when there is none.
int CursorReportColumn(std::string_view bytes);
// KARVEL_CHARSET: auto (or unset), cp437, utf8; any other word is Unknown (taken as auto).
enum class CharsetSetting { Auto, Cp437, Utf8, Unknown };
CharsetSetting ReadCharsetSetting(const platform::Environment& env);
// The family as the game log writes it ("cterm", "icyterm", "ftelnet", "vt", "none",
// "other", "unasked"), and back; an unknown word reads as Other.
std::string_view FamilyName(TerminalFamily family);
TerminalFamily FamilyFromName(std::string_view name);

}  // namespace door
