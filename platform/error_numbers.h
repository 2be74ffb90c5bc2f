#pragma once
// The run-time error numbers a trap carries and KARVEL.ERR shows ("ERROR #  53").

#include <cstdint>

namespace platform {

constexpr int16_t kOutOfMemory = 7;  // also a file larger than the door reads whole
constexpr int16_t kBadFileNumber = 52;
constexpr int16_t kFileNotFound = 53;
constexpr int16_t kDeviceIoError = 57;
constexpr int16_t kFileAlreadyExists = 58;
constexpr int16_t kDiskFull = 61;
constexpr int16_t kInputPastEnd = 62;
constexpr int16_t kBadRecordNumber = 63;
constexpr int16_t kBadFileName = 64;
constexpr int16_t kDeviceUnavailable = 68;  // no connection to the caller
constexpr int16_t kPermissionDenied = 70;
constexpr int16_t kAccessError = 75;  // "Path/File access error"
constexpr int16_t kPathNotFound = 76;

}  // namespace platform
