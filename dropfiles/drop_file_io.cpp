#include "dropfiles/drop_file_io.h"

#include "platform/files.h"

namespace dropfiles {

DropFileResult CheckDropFile(const platform::Environment& env, const std::string& dos_path,
                             int16_t error_line) {
  if (platform::FileExists(platform::HostPath(dos_path, env))) return {};
  return {DropFileFailure::FileMissing, error_line};
}

}  // namespace dropfiles
