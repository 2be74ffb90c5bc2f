// DetectCterm: SyncTERM's CTerm answers the device-attributes request ESC [ c with
// ESC [ = 67;84;101;114;109; ("CTerm") and its version. Only then may a tune be
// wrapped in its ANSI-music switch.
#include <string>

#include "door/caller_wait.h"
#include "door/start_door.h"
#include "platform/environment.h"
#include "platform/numbers.h"
#include "screen/output.h"

namespace door {

namespace {

constexpr std::string_view kCtermPrefix = "\x1b[=67;84;101;114;109;";
constexpr int64_t kProbeMs = 2000;
// A terminal answers in the order it was asked; when no device-attributes answer came
// before the cursor report, a late one is given this long so it never reaches a prompt.
constexpr int64_t kLateAnswerMs = 150;

bool HasAttributesAnswer(std::string_view bytes) {
  for (size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    size_t i = at + 2;
    if (i < bytes.size() && (bytes[i] == '?' || bytes[i] == '=')) ++i;
    while (i < bytes.size() && (platform::IsDigit(bytes[i]) || bytes[i] == ';')) ++i;
    if (i < bytes.size() && bytes[i] == 'c') return true;
  }
  return false;
}

}  // namespace

bool IsCtermAnswer(std::string_view bytes) {
  for (size_t at = bytes.find(kCtermPrefix); at != std::string_view::npos;
       at = bytes.find(kCtermPrefix, at + 1)) {
    size_t i = at + kCtermPrefix.size();
    while (i < bytes.size() && (platform::IsDigit(bytes[i]) || bytes[i] == ';')) ++i;
    if (i < bytes.size() && bytes[i] == 'c') return true;
  }
  return false;
}

void DetectCterm(DoorContext& d) {
  d.Startup.CtermTerminal = 0;
  if (d.Caller.LocalMode == 1 || d.Caller.AnsiMode == 0 || !d.Io.Link.Open) return;
  if (platform::Trim(platform::EnvOrEmpty(d.Io.Env, "KARVEL_CTERM_MUSIC")) == "0") return;

  callerlink::PurgeInput(d.Io.Link);
  screen::SendRemote(d, "\x1b[c\x1b[6n");
  std::string reply = ReadCallerFor(d, kProbeMs, HasCursorReport);
  if (HasCursorReport(reply) && !HasAttributesAnswer(reply)) {
    reply += ReadCallerFor(d, kLateAnswerMs, HasAttributesAnswer);
  }
  callerlink::PurgeInput(d.Io.Link);
  if (IsCtermAnswer(reply)) d.Startup.CtermTerminal = -1;
}

}  // namespace door
