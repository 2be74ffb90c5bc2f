// The monitor command's decisions: which socket, which nodes, what a listing line says.
#include "monitor/client.h"

#include <algorithm>

#include "platform/console/console.h"
#include "platform/console/mirror.h"
#include "platform/numbers.h"

namespace monitor {

namespace {

// The five-digit cap keeps a number at 99999 or less, so NodeOfSocketName can narrow it to int.
bool AllDigits(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  for (char ch : text)
    if (ch < '0' || ch > '9') return false;
  return true;
}

// One input byte may become several UTF-8 bytes, so callers cut and measure the text before
// converting it.
std::string Glyphs(std::string_view text) {
  std::string out;
  for (char ch : text) out += platform::Utf8(platform::Cp437ToUnicode(static_cast<uint8_t>(ch)));
  return out;
}

constexpr uint8_t kNoteAttr = 0x70;  // black on light grey, as the status bar

// Writes the full width of the row, blanks after the text included, so nothing of the old row
// shows through; longer text is cut at the last column.
void PutNote(platform::ScreenModel& view, int row, std::string_view text) {
  for (int col = 1; col <= platform::kScreenCols; ++col) {
    const size_t at = static_cast<size_t>(col - 1);
    const uint8_t ch = at < text.size() ? static_cast<uint8_t>(text[at]) : ' ';
    platform::PutCell(view, row, col, {ch, kNoteAttr});
  }
}

}  // namespace

bool IsMonitorCommand(const std::vector<std::string>& arguments) {
  return !arguments.empty() && platform::UpperCase(arguments[0]) == "MONITOR";
}

std::string MonitorTargetPath(std::string_view argument, const platform::Environment& env) {
  if (AllDigits(argument)) {
    // "12" is node 12, but "40000" exceeds INT16_MAX and falls through to be taken as a path.
    const int64_t node = platform::ReadInt64(argument);
    if (node <= INT16_MAX) return MonitorSocketPath(env, static_cast<int16_t>(node));
  }
  return std::string(argument);
}

SocketPattern MonitorSocketPattern(const platform::Environment& env) {
  const auto named = platform::GetEnv(env, "KARVEL_MONITOR");
  // A variable that is set but empty counts as unset.
  std::string name_pattern = named && !named->empty() ? *named : "melodarc-node%N.sock";
  SocketPattern pattern;
  const size_t slash = name_pattern.rfind('/');
  pattern.Directory = slash == std::string::npos ? "." : name_pattern.substr(0, slash);
  // For "/n%N.sock" the part before the slash is empty, so the root directory has to be named
  // explicitly.
  if (slash == 0) pattern.Directory = "/";
  if (slash != std::string::npos) name_pattern.erase(0, slash + 1);
  const size_t at = name_pattern.find("%N");
  if (at == std::string::npos) {
    pattern.Prefix = name_pattern;  // one fixed socket, no number in its name
    pattern.Numbered = false;
    return pattern;
  }
  // The default name splits into "melodarc-node" and ".sock"; the 2 skips the marker itself.
  pattern.Prefix = name_pattern.substr(0, at);
  pattern.Suffix = name_pattern.substr(at + 2);
  return pattern;
}

std::optional<int> NodeOfSocketName(std::string_view name, const SocketPattern& pattern) {
  if (!pattern.Numbered) return name == pattern.Prefix ? std::optional<int>(0) : std::nullopt;
  // Must be strictly longer: this leaves at least one character for the number and keeps prefix
  // and suffix from overlapping. With the default pattern, "melodarc-node12.sock" has 20
  // characters against 18, leaving "12".
  if (name.size() <= pattern.Prefix.size() + pattern.Suffix.size()) return std::nullopt;
  if (name.substr(0, pattern.Prefix.size()) != pattern.Prefix) return std::nullopt;
  if (name.substr(name.size() - pattern.Suffix.size()) != pattern.Suffix) return std::nullopt;
  const std::string_view digits = name.substr(
      pattern.Prefix.size(), name.size() - pattern.Prefix.size() - pattern.Suffix.size());
  if (!AllDigits(digits)) return std::nullopt;
  return static_cast<int>(platform::ReadInt64(digits));
}

std::string ListingLine(const NodeFacts& facts) {
  const std::string node = platform::SpacePadded(facts.Node, 4) + "  ";
  // Cut before conversion, so the limit of 80 counts characters and cannot split a UTF-8 sequence.
  std::string name = Glyphs(facts.CallerName.substr(0, 80));
  // Padded to 30 columns by characters (one a CP437 byte), not by UTF-8 bytes.
  const size_t shown = std::min<size_t>(facts.CallerName.size(), 80);
  if (shown < 30) name.append(30 - shown, ' ');
  return node + name + "  " + std::to_string(facts.MinutesLeft) + " minutes left";
}

// An ordinary user is matched on the peer's uid alone. For root all three uids must agree, and an
// unknown owner gives false before either optional is dereferenced.
bool TrustedDoor(const SocketOwners& owners, uint32_t own_uid) {
  if (own_uid != 0) return owners.DoorUid == own_uid;
  return owners.SocketOwner && owners.DirectoryOwner &&
         *owners.SocketOwner == *owners.DirectoryOwner && owners.DoorUid == *owners.SocketOwner;
}

std::string DirectoryOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

bool ApplyScreenFrame(NodeScreen& screen, const Frame& frame) {
  if (frame.Type == FrameType::Waiting) {
    screen.Waiting = DecodeWaitState(frame.Payload);
    screen.TellsWaits = true;
    return screen.Waiting.has_value();
  }
  // Anything on the screen after a wait: the door is at work again.
  if (frame.Type == FrameType::Cells || frame.Type == FrameType::Cursor ||
      frame.Type == FrameType::Display || frame.Type == FrameType::Bell)
    screen.Waiting.reset();
  switch (frame.Type) {
    case FrameType::Cells: {
      const auto runs = DecodeCells(frame.Payload);
      if (!runs) return false;
      platform::PutRuns(screen.Copy, *runs);
      return true;
    }
    case FrameType::Cursor: {
      const std::optional<CursorPlace> place = DecodeCursor(frame.Payload);
      if (!place) return false;
      platform::PlaceCursor(screen.Copy, place->Row, place->Col);
      screen.Copy.CursorVisible = place->Visible;
      return true;
    }
    case FrameType::Display: {
      const std::optional<bool> shown = DecodeFlag(frame.Payload);
      if (!shown) return false;
      screen.DisplayOff = !*shown;
      return true;
    }
    case FrameType::Bell:
      ++screen.Bells;
      return true;
    default:
      return true;
  }
}

// The note goes into a copy, never into screen.Copy, so the node's own rows 24 and 25 reappear
// once the display is on again.
platform::ScreenModel ComposeView(const NodeScreen& screen, int32_t node) {
  platform::ScreenModel view = screen.Copy;
  if (screen.DisplayOff) {
    PutNote(view, 24,
            " Node " + std::to_string(node) +
                ": the local display is off. Nothing of the call is shown here.");
    PutNote(view, 25, " F9 turns it back on.   Ctrl-] detaches; the call goes on.");
  }
  return view;
}

std::string StateLine(const NodeScreen& screen) {
  if (!screen.TellsWaits) return {};
  if (!screen.Waiting) return " Not waiting for input";
  const WaitState& wait = *screen.Waiting;
  std::string line = " Waiting for input at row " + std::to_string(wait.Row) + ", column " +
                     std::to_string(wait.Col);
  if (!wait.Line.empty()) line += ": " + wait.Line.substr(wait.Line.find_first_not_of(' '));
  return line.substr(0, platform::kScreenCols);
}

std::string StateRowUpdate(const NodeScreen& screen, const platform::Mirror& shown,
                           std::string& state_shown, bool cleared) {
  constexpr int kStateRow = platform::kScreenRows + 1;
  if (shown.Rows < kStateRow) return {};
  const std::string line = StateLine(screen);
  if (!cleared && line == state_shown) return {};
  state_shown = line;
  std::string out = "\x1b[?25l\x1b[" + std::to_string(kStateRow) + ";1H\x1b[0;30;47m";
  const int width = std::min(shown.Cols, platform::kScreenCols);
  for (int col = 0; col < width; ++col) {
    const size_t at = static_cast<size_t>(col);
    const auto ch = static_cast<uint8_t>(at < line.size() ? line[at] : ' ');
    out += platform::Utf8(platform::Cp437ToUnicode(ch));
  }
  out += "\x1b[0m\x1b[" + std::to_string(std::max(shown.Row, 1)) + ";" +
         std::to_string(std::max(shown.Col, 1)) + "H";
  if (shown.CursorVisible) out += "\x1b[?25h";
  return out;
}

// The limit applies to the door's bytes, so the UTF-8 result may be longer than kShownTextMax.
std::string ShownText(std::string_view text) { return Glyphs(text.substr(0, kShownTextMax)); }

std::string ShownPath(std::string_view path) { return Glyphs(path); }

// Splits at the first detach key and discards it with what follows: "ab", Ctrl-], "cd" gives Keys
// "ab" and Detach true. Relay still sends those keys before it detaches.
TypedKeys SplitAtDetach(std::string_view bytes) {
  const size_t at = bytes.find(kDetachKey);
  if (at == std::string_view::npos) return {std::string(bytes), false};
  return {std::string(bytes.substr(0, at)), true};
}

void NoteKeysSent(ShellRequest& request, std::string_view bytes, int64_t now_ms) {
  constexpr std::string_view kF5Key("\0\x3f", 2);
  platform::FeedKeyBytes(request.Keys, bytes, now_ms);
  bool any = false, f5 = false;
  for (std::string key = platform::TakeKey(request.Keys); !key.empty();
       key = platform::TakeKey(request.Keys)) {
    any = true;
    f5 = f5 || key == kF5Key;
  }
  if (any) request.Asked = f5;
}

bool TakeShellRequest(ShellRequest& request) {
  const bool asked = request.Asked;
  request.Asked = false;
  return asked;
}

}  // namespace monitor
