// Every text drop-file format of the table on any bytes: the first byte picks the row,
// the rest is the file. Read as the door reads it and written back as the door writes
// it: no crash, AnsiMode and ColorMode only -1 or 0, every written line ending in CR LF
// with no CR or LF inside it. The PCBoard records have targets of their own.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dropfiles/drop_formats.h"
#include "platform/exits.h"

namespace {

using namespace dropfiles;

bool IsFlag(int16_t value) { return value == 0 || value == -1; }

bool LinesEndInCrLf(const std::string& out) {
  return std::count(out.begin(), out.end(), '\r') == std::count(out.begin(), out.end(), '\n') &&
         out.find("\r\r") == std::string::npos && out.find("\n\n\r") == std::string::npos;
}

// The only trap a reader raises on its bytes: GTUSER.BBS without the NUL that ends a
// field, "Illegal function call" at its reading line.
bool ExpectedTrap(const DropFormat& format, const platform::TrappedError& e) {
  return format.Name == "GTUSER.BBS" && e.Number == 5 && e.Line == format.ReadLine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto formats = DropFormats();
  const DropFormat& format = formats[data[0] % formats.size()];
  if (format.Parse == nullptr) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A minute before midnight, and the first minutes of a day and of a year.
  for (const platform::LocalTime now :
       {platform::LocalTime{2026, 12, 22, 23, 59, 0}, platform::LocalTime{2026, 12, 22, 0, 5, 0},
        platform::LocalTime{2026, 1, 1, 0, 0, 0}}) {
    CallerRecord caller;
    CarriedValues carried;
    caller.DropFileType = format.DropFileType;
    // A path the row's name matches: DORINFO's carries the node number (DORINFO7.DEF).
    caller.DropFilePath =
        std::string(format.Name) + (format.Match == NameMatch::InLast12 ? "7.DEF" : "");
    try {
      format.Parse(TakeLines(bytes, format.Lines, format.Trim), {now}, caller, carried);
    } catch (const platform::TrappedError& e) {
      if (!ExpectedTrap(format, e)) abort();
      continue;
    }
    if (!IsFlag(caller.AnsiMode) || !IsFlag(caller.ColorMode)) abort();
    if (format.Format != nullptr && !LinesEndInCrLf(format.Format(caller, carried))) abort();
  }
  return 0;
}
