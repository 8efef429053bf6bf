#include "text/checksum.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <random>
#include <string>
#include <vector>

#include "text/checksum_kernel.h"

namespace folix {
namespace {

std::string randomBytes(std::mt19937& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() % 256);
  return bytes;
}

// The checksum is xxHash's own XXH3 of the bytes, whole or added in pieces
// cut anywhere, by either build of the hashing.
TEST(Checksum, IsXxh3OfTheBytesHoweverTheyCome) {
  std::mt19937 random(20261225);
  for (const std::size_t size : {0UL, 1UL, 16UL, 17UL, 128UL, 129UL, 240UL, 241UL, 1024UL, 5346UL, 70000UL}) {
    const std::string bytes = randomBytes(random, size);
    const std::uint64_t expected = XXH3_64bits(bytes.data(), bytes.size());
    EXPECT_EQ(checksumOf(bytes), expected) << size;
    for (const std::size_t cut : {std::size_t{0}, size / 3, size / 2, size}) {
      RunningChecksum running;
      running.add(std::string_view(bytes).substr(0, cut));
      running.add(std::string_view(bytes).substr(cut));
      EXPECT_EQ(running.value(), expected) << size << " cut at " << cut;
      running.restart();
      running.add(bytes);
      EXPECT_EQ(running.value(), expected) << size << " after a restart";
    }
    std::vector<const checksum_kernel::Functions*> kernels{&checksum_kernel::portable()};
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) kernels.push_back(&checksum_kernel::avx2());
#endif
    for (const checksum_kernel::Functions* kernel : kernels) {
      EXPECT_EQ(kernel->whole(bytes.data(), bytes.size()), expected) << size;
      checksum_kernel::State state;
      kernel->reset(state);
      kernel->update(state, bytes.data(), size / 2);
      kernel->update(state, bytes.data() + size / 2, size - size / 2);
      EXPECT_EQ(kernel->digest(state), expected) << size;
    }
  }
}

}  // namespace
}  // namespace folix
