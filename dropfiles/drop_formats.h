// The drop-file formats, one row each: how the file name is matched and told to the
// sysop, the DropFileType the reader sets, how the file is read and written and the
// ErrorLines of both. The text formats share one reader and one writer driven by their
// row; the PCBoard records have their own. What else lists the formats derives from here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/drop_file_io.h"
#include "dropfiles/text_drop_file.h"

namespace dropfiles {

using ParseLines = void (*)(const std::vector<std::string>& lines, const ParseContext& context,
                            CallerRecord& caller, CarriedValues& carried);
using FormatLines = std::string (*)(const CallerRecord& caller, const CarriedValues& carried);
using ReadRecords = DropFileResult (*)(const DropFileIo& io, CallerRecord& caller,
                                       CarriedValues& carried);
using WriteRecords = DropFileResult (*)(const DropFileIo& io, const CallerRecord& caller,
                                        const CarriedValues& carried);

enum class NameMatch : uint8_t {
  End,       // the path ends with the name
  InLast12,  // the name is within the path's last 12 characters (DORINFOx.DEF)
};

struct DropFormat {
  std::string_view Name;
  std::string_view Shown = {};  // the name as the sysop is told it, when not Name
  NameMatch Match = NameMatch::End;
  int16_t DropFileType = 0;
  bool WrittenBack = true;  // false: the BBS never reads the file back
  // A text format: at most Lines lines, each trimmed of blanks or not, read at ReadLine
  // and written at WriteLine (the ErrorLines).
  size_t Lines = 0;
  bool Trim = true;
  int16_t ReadLine = 0;
  int16_t WriteLine = 0;
  ParseLines Parse = nullptr;
  FormatLines Format = nullptr;
  // USERINFO.DAT: the format of this name in the same directory is read first.
  std::string_view ReadFirst = {};
  // GTUSER.BBS: port and node from configuration lines 5 and 6 before the file.
  bool PortAndNodeFromConfig = false;
  // A format of records rather than lines: its own reader and writer, and the ErrorLines
  // they stamp.
  ReadRecords Read = nullptr;
  WriteRecords Write = nullptr;
  std::span<const int16_t> ReadLines = {};
  std::span<const int16_t> WriteLines = {};
};

// Every format, in the order the sysop is told them.
std::span<const DropFormat> DropFormats();
// The first format whose name the path matches; none for an unknown name.
const DropFormat* FormatNamed(std::string_view dos_path);
// The format whose reader sets the DropFileType; none for a type no reader sets.
const DropFormat* FormatOfType(int16_t drop_file_type);
// "USERS.SYS, PCBOARD.SYS, ... or TRIBBS.SYS": every format as the sysop is told them.
std::string DropFileNames();
// Is line an ErrorLine that a format's reader (writer) stamps?
bool IsReadLine(int16_t line);
bool IsWriteLine(int16_t line);

}  // namespace dropfiles
