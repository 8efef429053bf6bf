// How a failure travels: an operation gives back a Status, which holds the
// error number and what failed. Nothing is kept aside for the caller to
// read later.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "os/error_number.h"

namespace folix {

// What was being done when the failure happened.
enum class Operation : std::uint8_t { none, open, length, read, write, close, console };

class [[nodiscard]] Status {
 public:
  // Success.
  constexpr Status() = default;
  // number none is a success too, whatever the operation.
  constexpr Status(ErrorNumber number, Operation operation, int channel = 0)
      : number_(number), operation_(operation), channel_(channel) {}

  constexpr bool ok() const { return number_ == ErrorNumber::none; }
  constexpr ErrorNumber number() const { return number_; }
  constexpr Operation operation() const { return operation_; }
  // The channel the operation was on; 0 where it was on none.
  constexpr int channel() const { return channel_; }

  // "ok", or for example "write on channel 2: error 61".
  std::string describe() const;

  friend constexpr bool operator==(const Status&, const Status&) = default;

 private:
  ErrorNumber number_ = ErrorNumber::none;
  Operation operation_ = Operation::none;
  int channel_ = 0;
};

std::ostream& operator<<(std::ostream& out, const Status& status);

}  // namespace folix
