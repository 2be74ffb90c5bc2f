#include "dropfiles/drop_file_io.h"

#include "platform/files/files.h"

namespace dropfiles {

DropFileResult CheckDropFile(const DropFileIo& io, const std::string& dos_path,
                             int16_t error_line) {
  if (platform::FileExists(platform::HostPath(io.Paths, dos_path, io.Env))) return {};
  return {DropFileFailure::FileMissing, error_line};
}

}  // namespace dropfiles
