// DetectCterm: the caller's terminal named from its answer to the device-attributes
// request ESC [ c. SyncTERM's CTerm answers ESC [ = 67;84;101;114;109; ("CTerm") and its
// version, IcyTerm ESC [ = 73;99;121;84;101;114;109; ("IcyTerm"), fTelnet ESC [ ? 50;86;
// 84;88 c ("2VTX"), and the VT family (xterm, PuTTY, qodem) ESC [ ? and its classes.
#include <string>

#include "door/caller_wait.h"
#include "door/start_door.h"
#include "platform/environment.h"
#include "platform/numbers.h"
#include "screen/output.h"

namespace door {

namespace {

constexpr std::string_view kCtermName = "67;84;101;114;109;";
constexpr std::string_view kIcyTermName = "73;99;121;84;101;114;109;";
constexpr std::string_view kFtelnetClasses = "50;86;84;88";
constexpr int64_t kProbeMs = 2000;
// A terminal answers in the order it was asked; when no device-attributes answer came
// before the cursor report, a late one is given this long so it never reaches a prompt.
constexpr int64_t kLateAnswerMs = 150;

// The first complete device-attributes answer in bytes: ESC [, an optional ? or =, digits
// and semicolons, c. Keys typed before it and a cursor report around it are passed over.
struct AttributesAnswer {
  bool Found = false;
  char Kind = 0;  // '?', '=' or 0
  std::string_view Parameters;
};

AttributesAnswer FirstAttributesAnswer(std::string_view bytes) {
  for (size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    size_t i = at + 2;
    char kind = 0;
    if (i < bytes.size() && (bytes[i] == '?' || bytes[i] == '=')) kind = bytes[i++];
    const size_t first = i;
    while (i < bytes.size() && (platform::IsDigit(bytes[i]) || bytes[i] == ';')) ++i;
    if (i < bytes.size() && bytes[i] == 'c') return {true, kind, bytes.substr(first, i - first)};
  }
  return {};
}

bool HasAttributesAnswer(std::string_view bytes) { return FirstAttributesAnswer(bytes).Found; }

}  // namespace

TerminalFamily FamilyOfAnswer(std::string_view bytes) {
  const AttributesAnswer answer = FirstAttributesAnswer(bytes);
  if (!answer.Found) return TerminalFamily::NoAnswer;
  const std::string_view p = answer.Parameters;
  if (answer.Kind == '=') {
    if (p.starts_with(kCtermName)) return TerminalFamily::Cterm;
    if (p.starts_with(kIcyTermName)) return TerminalFamily::IcyTerm;
    return TerminalFamily::Other;
  }
  if (answer.Kind == '?') {
    if (p == kFtelnetClasses) return TerminalFamily::Ftelnet;
    return TerminalFamily::Vt;
  }
  return TerminalFamily::Other;
}

std::string_view FamilyName(TerminalFamily family) {
  switch (family) {
    case TerminalFamily::NotAsked:
      return "unasked";
    case TerminalFamily::NoAnswer:
      return "none";
    case TerminalFamily::Cterm:
      return "cterm";
    case TerminalFamily::IcyTerm:
      return "icyterm";
    case TerminalFamily::Ftelnet:
      return "ftelnet";
    case TerminalFamily::Vt:
      return "vt";
    case TerminalFamily::Other:
      return "other";
  }
  return "other";
}

TerminalFamily FamilyFromName(std::string_view name) {
  for (TerminalFamily f :
       {TerminalFamily::NotAsked, TerminalFamily::NoAnswer, TerminalFamily::Cterm,
        TerminalFamily::IcyTerm, TerminalFamily::Ftelnet, TerminalFamily::Vt}) {
    if (FamilyName(f) == name) return f;
  }
  return TerminalFamily::Other;
}

bool IsCtermAnswer(std::string_view bytes) {
  return FamilyOfAnswer(bytes) == TerminalFamily::Cterm;
}

void DetectCterm(DoorContext& d) {
  d.Startup.CtermTerminal = 0;
  d.Startup.Family = TerminalFamily::NotAsked;
  if (d.Caller.LocalMode == 1 || d.Caller.AnsiMode == 0 || !d.Io.Link.Open) return;
  if (platform::Trim(platform::EnvOrEmpty(d.Io.Env, "KARVEL_CTERM_MUSIC")) == "0") return;

  callerlink::PurgeInput(d.Io.Link);
  screen::SendRemote(d, "\x1b[c\x1b[6n");
  std::string reply = ReadCallerFor(d, kProbeMs, HasCursorReport);
  if (HasCursorReport(reply) && !HasAttributesAnswer(reply)) {
    reply += ReadCallerFor(d, kLateAnswerMs, HasAttributesAnswer);
  }
  callerlink::PurgeInput(d.Io.Link);
  d.Startup.Family = FamilyOfAnswer(reply);
  if (d.Startup.Family == TerminalFamily::Cterm) d.Startup.CtermTerminal = -1;
}

}  // namespace door
