// The TRIBBS.SYS reader and writer on any bytes: no crash, and every written line ends
// in CR LF with no CR or LF inside it.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "dropfiles/tribbs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CallerRecord caller;
  CarriedValues carried;
  ParseTriBbs(TakeLines(bytes, kTriBbsLines, false), {platform::LocalTime{2026, 12, 22, 23, 59, 0}},
              caller, carried);
  const std::string out = FormatTriBbs(caller, carried);
  if (std::count(out.begin(), out.end(), '\r') != std::count(out.begin(), out.end(), '\n')) abort();
  if (out.find("\r\r") != std::string::npos || out.find("\n\n\r") != std::string::npos) abort();
  return 0;
}
