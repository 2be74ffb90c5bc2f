#include "platform/sysop_notice.h"

#include "platform/descriptor.h"

namespace platform {

std::string SysopNoticeLine(std::string_view text) {
  std::string line = "melodarc: ";
  line.reserve(line.size() + text.size() + 1);
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    line += (byte < 32 || byte == 127) ? ' ' : ch;
  }
  line += '\n';
  return line;
}

void WriteSysopNotice(std::string_view text) {
  if (!WriteAll(2, SysopNoticeLine(text))) {
    // Standard error closed or full: the sysop has no log to read it in.
  }
}

}  // namespace platform
