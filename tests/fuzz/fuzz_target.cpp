// libFuzzer entry: every input is one booklet job, checked whole.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/booklet_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  folix::fuzz::checkBooklet(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
