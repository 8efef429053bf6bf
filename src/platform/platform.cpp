#include "platform/platform.h"

namespace folix {

TextValue commandTailFrom(int argc, const char* const* argv) {
  TextValue tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail.push_back(' ');
    tail += argv[i];
  }
  const std::size_t start = tail.find_first_not_of(" \t");
  return start == TextValue::npos ? TextValue{} : tail.substr(start);
}

}  // namespace folix
