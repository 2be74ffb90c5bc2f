/*
 * Routes a drop file to the code for its format. Reading picks the table row by the path and
 * leaves the caller, the carried values and a DropFileType behind; writing goes by that
 * DropFileType, so a read must come first. Record formats bring their own functions, while the
 * text formats share one reader and one writer. RequireWriteBack belongs between the read and the
 * write.
 */
#include "dropfiles/drop_file.h"

#include "context/error_lines.h"
#include "dropfiles/drop_formats.h"
#include "dropfiles/text_drop_file.h"
#include "dropfiles/users_sys.h"
#include "platform/exits.h"
#include "platform/files/open_file.h"
#include "platform/numbers.h"

namespace dropfiles {

namespace {

// GTUSER.BBS gives no port and no node: configuration lines 5 and 6 do.
void PortAndNodeFromConfig(platform::TextFile& config, CallerRecord& caller) {
  if (config.Open && platform::HasNextLine(config)) {
    caller.ComPortText = platform::Trim(platform::ReadLine(config));
    caller.ComPort = PortNumberOf(caller.ComPortText);
  }
  if (config.Open && platform::HasNextLine(config))
    caller.NodeNumber = platform::ReadInt16(platform::Trim(platform::ReadLine(config)));
  // The defaults stand outside the tests above, so they also cover a configuration that is closed
  // or ends early.
  if (caller.ComPort <= 0) caller.ComPort = 1;
  if (caller.NodeNumber <= 0) caller.NodeNumber = 1;
}

// The format's own reader, or the text reader run with the format's row.
DropFileResult ReadFormat(const DropFormat& format, const DropFileIo& io,
                          const std::string& dos_path, CallerRecord& caller,
                          CarriedValues& carried) {
  // A record reader gets no dos_path, so a format named by ReadFirst has to be a text one to be
  // read from the sibling path.
  if (format.Read != nullptr) return format.Read(io, caller, carried);
  caller.DropFileType = format.DropFileType;
  const auto lines = ReadTextDropFile(io, dos_path, format.ReadLine, format.Lines, format.Trim);
  if (!lines) return {DropFileFailure::FileMissing, format.ReadLine};
  format.Parse(*lines, {io.Now}, caller, carried);
  return {};
}

}  // namespace

DropFileResult ReadDropFile(const DropFileIo& io, platform::TextFile& config, CallerRecord& caller,
                            CarriedValues& carried) {
  const std::string path = caller.DropFilePath;
  const DropFormat* format = FormatNamed(path);
  if (format == nullptr) return {DropFileFailure::UnknownName};
  // The name is cut off the end, which is right only for rows that match by End:
  // C:\BBS\USERINFO.DAT has 19 characters, 12 less leaves C:\BBS\, and DOOR.SYS is added.
  if (!format->ReadFirst.empty()) {
    // USERINFO.DAT lies on top of the DOOR.SYS of its directory.
    const std::string beside =
        path.substr(0, path.size() - format->Name.size()) + std::string(format->ReadFirst);
    const DropFileResult first =
        ReadFormat(*FormatNamed(format->ReadFirst), io, beside, caller, carried);
    if (first.Failure != DropFileFailure::None) return first;
  }
  if (format->PortAndNodeFromConfig) PortAndNodeFromConfig(config, caller);
  // Works on the same caller and carried values as a first read, so what this file sets replaces
  // what DOOR.SYS gave, and its DropFileType is the one that later picks the writer.
  return ReadFormat(*format, io, path, caller, carried);
}

DropFileResult WriteDropFile(const DropFileIo& io, const CallerRecord& caller,
                             const CarriedValues& carried) {
  const DropFormat* format = FormatOfType(caller.DropFileType);
  if (format == nullptr) {
    // No format has the number 5, but it has never been the write error either.
    if (caller.DropFileType == kUnwrittenType) return {};
    return {DropFileFailure::NoWriter};
  }
  // Tested before Write and Format are used, because the rows that are not written back leave both
  // null.
  if (!format->WrittenBack) return {};
  if (format->Write != nullptr) return format->Write(io, caller, carried);
  WriteTextDropFile(io, caller.DropFilePath, format->Format(caller, carried), format->WriteLine);
  return {};
}

void RequireWriteBack(const DropFileIo& io, const CallerRecord& caller) {
  const DropFormat* format = FormatOfType(caller.DropFileType);
  if (format == nullptr || !format->WrittenBack) return;
  const auto require = [&](const std::string& dos_path, int16_t line) {
    platform::AtErrorLine(
        line, [&] { platform::RequireWritable(platform::HostPath(io.Paths, dos_path, io.Env)); });
  };
  if (caller.DropFileType != kUsersSysType) {
    // Text rows have a WriteLine; a record row has 0 there and gives its first WriteLines entry,
    // so a written-back row needs one of the two.
    require(caller.DropFilePath,
            format->WriteLine != 0 ? format->WriteLine : format->WriteLines.front());
    return;
  }
  // USERS.SYS is written back with the PCBOARD.SYS record beside it.
  require(PcboardSysBeside(caller.DropFilePath), lines::kUsersSysPcboardRecordWrite);
  require(caller.DropFilePath, lines::kUsersSysWrite);
}

void FixUpCaller(CallerRecord& caller) {
  if (caller.FirstName.empty() && HasBlank(caller.UserName))
    caller.FirstName = BeforeFirstBlank(caller.UserName);
  // Replaces any LocalMode a reader set. The exact comparison works for PCBOARD.SYS because its
  // parser upper-cases BaudText, and for GTUSER.BBS because its parser stores LOCAL itself.
  caller.LocalMode = caller.BaudText == "LOCAL" ? 1 : 0;
}

}  // namespace dropfiles
