// The error numbers that the error report understands. A raw errno is never
// one of them: its values collide with these (errno 24 would read as a
// printer timeout), so every failed system call goes through
// errorNumberForErrno.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace folix {

enum class ErrorNumber : std::int16_t {
  none = 0,
  deviceTimedOut = 24,
  deviceFault = 25,
  outOfPaper = 27,
  badChannel = 52,
  fileNotFound = 53,
  channelAlreadyOpen = 55,
  deviceIoError = 57,
  shortWrite = 61,
  shortRead = 62,
  badName = 64,
  tooManyFiles = 67,
  deviceUnavailable = 68,
  // Another job holds the output file.
  fileLocked = 70,
  diskNotReady = 71,
  accessDenied = 75,
  pathNotFound = 76,
};

// The number as the error report prints it.
constexpr std::int16_t numberValue(ErrorNumber number) { return static_cast<std::int16_t>(number); }

// The error number for a failed system call. printerPort tells a printer
// port from a file, since a full disk and a printer out of paper share
// ENOSPC.
ErrorNumber errorNumberForErrno(int err, bool printerPort);

// The decimal number, so that test failures and traces read.
std::ostream& operator<<(std::ostream& out, ErrorNumber number);

}  // namespace folix
