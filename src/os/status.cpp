#include "os/status.h"

#include <ostream>

namespace folix {

namespace {

const char* operationName(Operation operation) {
  switch (operation) {
    case Operation::open: return "open";
    case Operation::length: return "length";
    case Operation::read: return "read";
    case Operation::write: return "write";
    case Operation::close: return "close";
    case Operation::console: return "console write";
    case Operation::none: break;
  }
  return "operation";
}

}  // namespace

std::string Status::describe() const {
  if (abandoned_) return words_.empty() ? "abandoned" : "abandoned: " + words_;
  if (ok()) return "ok";
  std::string text = operationName(operation_);
  if (channel_ != 0) text += " on channel " + std::to_string(channel_);
  text += ": error " + std::to_string(numberValue(number_));
  if (!words_.empty()) text += ": " + words_;
  return text;
}

std::ostream& operator<<(std::ostream& out, const Status& status) { return out << status.describe(); }

}  // namespace folix
