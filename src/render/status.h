// The outcome of a drawing or writing step: success, or an error with the
// words that say what failed.
#pragma once

#include <string>
#include <utility>

namespace folix::render {

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  // A failure; message is never empty (an empty one reads "failed").
  static Status error(std::string message) {
    Status failed;
    failed.message_ = message.empty() ? "failed" : std::move(message);
    return failed;
  }

  bool ok() const { return message_.empty(); }
  // The empty text on success.
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace folix::render
