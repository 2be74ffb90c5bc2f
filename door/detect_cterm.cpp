// DetectCterm: the caller's terminal named from its answer to the device-attributes
// request ESC [ c. SyncTERM's CTerm answers ESC [ = 67;84;101;114;109; ("CTerm") and its
// version, IcyTerm ESC [ = 73;99;121;84;101;114;109; ("IcyTerm"), fTelnet ESC [ ? 50;86;
// 84;88 c ("2VTX"), and the VT family (xterm, PuTTY, qodem) ESC [ ? and its classes.
// In the same round trip, unless the sysop's KARVEL_CHARSET settles it: é written in
// UTF-8 (two bytes) where the cursor stands; a UTF-8 terminal moves one column for it,
// a CP437 one two. The cursor report tells which, and the cell is blanked again.
#include <string>

#include "door/caller_wait.h"
#include "door/start_door.h"
#include "platform/console/screen_model.h"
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

constexpr std::string_view kTwoByteLetter = "\xC3\xA9";  // U+00E9 in UTF-8

std::string CursorTo(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// The letter may go where the cursor stands when two cells are left on the row and
// everything from there to the row's end is blank on the door's screen: blanking the
// rest of the row afterwards then gives the caller the door's row again.
bool RoomForLetter(const DoorContext& d, int row, int col) {
  if (row < 1 || row > 23 || col < 1 || col > platform::kScreenCols - 2) return false;
  for (int c = col; c <= platform::kScreenCols; ++c) {
    const uint8_t ch = platform::CellAt(d.Io.Console.Model, row, c).Char;
    if (ch != ' ' && ch != 0) return false;
  }
  return true;
}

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

int CursorReportColumn(std::string_view bytes) {
  for (size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    size_t i = at + 2;
    const size_t row_start = i;
    while (i < bytes.size() && platform::IsDigit(bytes[i])) ++i;
    if (i == row_start || i >= bytes.size() || bytes[i] != ';') continue;
    const size_t col_start = ++i;
    int col = 0;
    while (i < bytes.size() && platform::IsDigit(bytes[i])) {
      if (col < 10000) col = col * 10 + (bytes[i] - '0');
      ++i;
    }
    if (i == col_start || i >= bytes.size() || bytes[i] != 'R') continue;
    return col;
  }
  return -1;
}

CharsetSetting ReadCharsetSetting(const platform::Environment& env) {
  std::string word = platform::Trim(platform::EnvOrEmpty(env, "KARVEL_CHARSET"));
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (word.empty() || word == "auto") return CharsetSetting::Auto;
  if (word == "cp437") return CharsetSetting::Cp437;
  if (word == "utf8" || word == "utf-8") return CharsetSetting::Utf8;
  return CharsetSetting::Unknown;
}

bool IsCtermAnswer(std::string_view bytes) {
  return FamilyOfAnswer(bytes) == TerminalFamily::Cterm;
}

void DetectCterm(DoorContext& d) {
  d.Startup.CtermTerminal = 0;
  d.Startup.Family = TerminalFamily::NotAsked;
  const CharsetSetting charset = ReadCharsetSetting(d.Io.Env);
  d.Startup.Utf8Terminal = charset == CharsetSetting::Utf8 ? -1 : 0;
  d.Io.Link.Utf8 = d.Startup.Utf8Terminal == -1;
  if (d.Caller.LocalMode == 1 || d.Caller.AnsiMode == 0 || !d.Io.Link.Open) return;
  if (platform::Trim(platform::EnvOrEmpty(d.Io.Env, "KARVEL_CTERM_MUSIC")) == "0") return;

  const int row = d.Cursor.CursorRow, col = d.Cursor.CursorCol;
  const bool ask_charset =
      (charset == CharsetSetting::Auto || charset == CharsetSetting::Unknown) &&
      RoomForLetter(d, row, col);
  std::string request = "\x1b[c";
  if (ask_charset) request += CursorTo(row, col) + std::string(kTwoByteLetter);
  request += "\x1b[6n";
  callerlink::PurgeInput(d.Io.Link);
  screen::SendRemote(d, request);
  std::string reply = ReadCallerFor(d, kProbeMs, HasCursorReport);
  if (HasCursorReport(reply) && !HasAttributesAnswer(reply)) {
    reply += ReadCallerFor(d, kLateAnswerMs, HasAttributesAnswer);
  }
  callerlink::PurgeInput(d.Io.Link);
  if (ask_charset) {
    if (CursorReportColumn(reply) == col + 1) d.Startup.Utf8Terminal = -1;
    screen::SendRemote(d, CursorTo(row, col) + "\x1b[K");
  }
  d.Io.Link.Utf8 = d.Startup.Utf8Terminal == -1;
  d.Startup.Family = FamilyOfAnswer(reply);
  if (d.Startup.Family == TerminalFamily::Cterm) d.Startup.CtermTerminal = -1;
}

}  // namespace door
