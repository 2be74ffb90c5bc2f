// GTUSER.BBS: one line of blank-separated fields, read only (DropFileType 9). Port and
// node come from configuration lines 5 and 6 before the reader runs.
#pragma once
#include <string>
#include <vector>

#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/text_drop_file.h"

namespace dropfiles {

// The security level a first character stands for.
int32_t GtUserSecurityLevel(unsigned char first);
// Throws platform::TrappedError 5 (line 45) when the line has too few blanks.
void ParseGtUser(const std::vector<std::string>& lines, const ParseContext& context,
                 CallerRecord& caller, CarriedValues& carried);

}  // namespace dropfiles
