// libFuzzer entry: every input is one printer stream, read and checked whole.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/stream_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  folix::preview::fuzz::checkStream(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
