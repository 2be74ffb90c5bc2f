#include "dropfiles/drop_file_io.h"

#include <climits>

#include "platform/error_numbers.h"
#include "platform/exits.h"
#include "platform/files/files.h"

namespace dropfiles {

DropFileResult CheckDropFile(const DropFileIo& io, const std::string& dos_path,
                             int16_t error_line) {
  const std::string host = platform::HostPath(io.Paths, dos_path, io.Env);
  // No file has a name that long: "Bad file name" at once, never "File not found".
  if (host.size() >= PATH_MAX)
    throw platform::TrappedError{platform::kBadFileName, error_line, host};
  if (platform::FileExists(host)) return {};
  return {DropFileFailure::FileMissing, error_line};
}

}  // namespace dropfiles
