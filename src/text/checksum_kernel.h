// The XXH3 functions that checksum.cpp takes from one of two builds of
// xxHash's code: one for any x86-64 processor, one for processors with
// AVX2, which hashes about twice as fast. Both give the same values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folix::checksum_kernel {

// The state of a running checksum, as large and as aligned as xxHash's.
struct alignas(64) State {
  unsigned char bytes[640];
};

struct Functions {
  std::uint64_t (*whole)(const void* data, std::size_t size);
  void (*reset)(State& state);
  void (*update)(State& state, const void* data, std::size_t size);
  std::uint64_t (*digest)(const State& state);
};

const Functions& portable();
// Only where the processor has AVX2.
const Functions& avx2();

}  // namespace folix::checksum_kernel
