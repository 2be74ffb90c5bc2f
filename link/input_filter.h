// The caller's bytes as characters: a LF or NUL right after a CR is no character
// (terminals send CR LF or CR NUL for ENTER). Shared by the plain and telnet kinds.
#pragma once
#include <string>

#include "link/link.h"

namespace callerlink {

void TakeDataByte(Link& link, unsigned char byte, std::string& out);
std::string FilterPlain(Link& link, std::string_view bytes);

}  // namespace callerlink
