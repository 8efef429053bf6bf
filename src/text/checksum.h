// A 64-bit checksum of a text's bytes (XXH3), to tell whether bytes read
// again are the bytes read before.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace folix {

std::uint64_t checksumOf(std::string_view bytes);

// The checksum of bytes added in pieces: the same value as checksumOf of
// the pieces joined, wherever they are cut.
class RunningChecksum {
 public:
  RunningChecksum();
  ~RunningChecksum();
  // A copy goes on from the bytes added so far, apart from the original.
  RunningChecksum(const RunningChecksum& other);
  RunningChecksum& operator=(const RunningChecksum&) = delete;
  RunningChecksum(RunningChecksum&&) noexcept;
  RunningChecksum& operator=(RunningChecksum&&) noexcept;

  void add(std::string_view bytes);
  // The checksum of everything added since the start (or restart).
  std::uint64_t value() const;
  void restart();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace folix
