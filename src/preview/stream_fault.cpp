#include "preview/stream_fault.h"

#include <cstdio>

namespace folix::preview {

namespace {

std::string readable(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x1B) {
      out += out.empty() ? "ESC " : " ESC ";
    } else if (b > 0x20 && b < 0x7F) {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", b);
      out += hex;
    }
  }
  return out;
}

std::string hexOf(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(ch));
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

}  // namespace

std::string describe(const StreamFault& fault) {
  std::string out = "byte offset " + std::to_string(fault.offset) + ": ";
  if (!fault.bytes.empty()) {
    const char* more = fault.cut ? " ..." : "";
    out += readable(fault.bytes) + more + " (" + hexOf(fault.bytes) + more + "): ";
  }
  return out + fault.reason;
}

}  // namespace folix::preview
