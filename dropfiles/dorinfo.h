// DORINFOx.DEF: 13 lines; the x of the name is the node (DropFileType 6).
#pragma once
#include <string>
#include <vector>

#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/text_drop_file.h"

namespace dropfiles {

constexpr size_t kDorInfoLines = 13;

// caller.DropFilePath must be set: the node number comes from the file name.
void ParseDorInfo(const std::vector<std::string>& lines, const ParseContext& context,
                  CallerRecord& caller, CarriedValues& carried);
std::string FormatDorInfo(const CallerRecord& caller, const CarriedValues& carried);

}  // namespace dropfiles
