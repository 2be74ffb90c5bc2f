// The caller's bytes for a terminal that reads UTF-8: every CP437 character the door
// sends as its Unicode character, control bytes, escape sequences and ANSI music as they
// are. The door's screens and its column counting stay CP437, one byte a cell.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace callerlink {

// Where the stream stands between sends: a sequence may be split across two of them.
enum class Utf8Stage : uint8_t { Text, Escape, Csi, CsiParameters, Music };

struct Utf8Output {
  Utf8Stage Stage = Utf8Stage::Text;
};

// cp437 translated onto the end of out.
void AppendUtf8(Utf8Output& at, std::string_view cp437, std::string& out);

}  // namespace callerlink
