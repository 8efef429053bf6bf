// The run's one current error code, in the numbering that the error report
// understands. Every channel operation clears it when it starts and keeps the
// first failure it meets; callers read it right after the operation.
#pragma once

#include <cstdint>

namespace folix {

namespace error_code {
inline constexpr std::int16_t none = 0;
inline constexpr std::int16_t deviceTimedOut = 24;
inline constexpr std::int16_t deviceFault = 25;
inline constexpr std::int16_t outOfPaper = 27;
inline constexpr std::int16_t badChannel = 52;
inline constexpr std::int16_t fileNotFound = 53;
inline constexpr std::int16_t channelAlreadyOpen = 55;
inline constexpr std::int16_t deviceIoError = 57;
inline constexpr std::int16_t shortWrite = 61;
inline constexpr std::int16_t shortRead = 62;
inline constexpr std::int16_t badName = 64;
inline constexpr std::int16_t tooManyFiles = 67;
inline constexpr std::int16_t deviceUnavailable = 68;
inline constexpr std::int16_t diskNotReady = 71;
inline constexpr std::int16_t accessDenied = 75;
inline constexpr std::int16_t pathNotFound = 76;
}  // namespace error_code

// The error number for a failed system call. A raw errno is never passed
// on: its values collide with the numbers above (errno 24 would read as a
// printer timeout). printerPort tells a printer port from a file, since a
// full disk and a printer out of paper share ENOSPC.
std::int16_t errorNumberForErrno(int err, bool printerPort);

class ErrorNumber {
 public:
  std::int16_t value() const { return value_; }
  void clear() { value_ = error_code::none; }
  // Keeps the first failure: a later one never replaces it.
  void record(std::int16_t number) {
    if (value_ == error_code::none) value_ = number;
  }

 private:
  std::int16_t value_ = error_code::none;
};

}  // namespace folix
