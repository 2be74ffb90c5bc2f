// The PCBOARD.DAT reader on any bytes: the two lines it needs, or error 62.
#include <cstdlib>
#include <string>

#include "dropfiles/pcboard_dat.h"
#include "dropfiles/text_drop_file.h"
#include "platform/exits.h"
#include "platform/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto lines = platform::SplitLines(bytes);
  try {
    dropfiles::ParsePcboardDat(lines);
    if (lines.size() < dropfiles::kPcboardDatLines) abort();
  } catch (const platform::TrappedError& e) {
    if (e.Number != 62 || lines.size() >= dropfiles::kPcboardDatLines) abort();
  }
  return 0;
}
