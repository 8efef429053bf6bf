// How a failure travels: an operation gives back a Status, which holds the
// error number, what failed and the cause in words. Nothing is kept aside
// for the caller to read later.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "os/error_number.h"

namespace folix {

// What was being done when the failure happened.
enum class Operation : std::uint8_t { none, open, length, read, write, close, console };

// The two streams of a job, as statuses name them.
inline constexpr int inputChannel = 1;    // the text, read at byte positions
inline constexpr int printerChannel = 2;  // the printer stream, written only

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  // number none is a success too, whatever the operation. words: the cause
  // as the user is told it on the line below the error message (a queue's
  // own words, the name that failed); empty where the number says it all.
  Status(ErrorNumber number, Operation operation, int channel = 0, std::string words = {})
      : number_(number), operation_(operation), channel_(channel), words_(std::move(words)) {}

  // The user ended the run at a prompt: no failure of anything, but the job
  // did not complete.
  static Status abandoned(std::string words = {}) {
    Status s;
    s.abandoned_ = true;
    s.words_ = std::move(words);
    return s;
  }

  bool ok() const { return number_ == ErrorNumber::none && !abandoned_; }
  bool isAbandoned() const { return abandoned_; }
  ErrorNumber number() const { return number_; }
  Operation operation() const { return operation_; }
  // The stream the operation was on (inputChannel, printerChannel); 0 where
  // it was on none.
  int channel() const { return channel_; }
  const std::string& words() const { return words_; }

  // The same failure with its cause in words; a success stays one.
  Status withWords(std::string words) const {
    Status s = *this;
    if (!ok()) s.words_ = std::move(words);
    return s;
  }
  // The same failure said to be on channel.
  Status onChannel(int channel) const {
    Status s = *this;
    s.channel_ = channel;
    return s;
  }

  // "ok", or for example "write on channel 2: error 61", with ": " and the
  // words after it when there are any.
  std::string describe() const;

  friend bool operator==(const Status&, const Status&) = default;

 private:
  ErrorNumber number_ = ErrorNumber::none;
  Operation operation_ = Operation::none;
  int channel_ = 0;
  bool abandoned_ = false;
  std::string words_;
};

std::ostream& operator<<(std::ostream& out, const Status& status);

}  // namespace folix
