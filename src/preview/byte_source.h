// The bytes of a stream as the reader takes them: from memory (a macro, a
// test) or from a file read in blocks, so that a stream of any size is read
// in a fixed amount of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folix::preview {

class ByteSource {
 public:
  explicit ByteSource(std::string_view bytes);
  // Large enough that a read call costs little beside the reading of the
  // bytes, small enough to stay in the processor's caches.
  static constexpr std::size_t kBlockSize = 256 * 1024;

  // Reads fd from its start, block by block; fd stays the caller's. Every
  // block read is also written to copyFd when it is not -1 (a stream that
  // cannot be read twice is kept this way for the second reading).
  explicit ByteSource(int fd, int copyFd = -1, std::size_t blockSize = kBlockSize);
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // The bytes at hand, [begin, end); empty only when refill() found none.
  const char* begin() const { return pos_; }
  const char* end() const { return end_; }
  void skipTo(const char* p) { pos_ = p; }

  // Makes more bytes at hand once every byte at hand is taken: false at the
  // end of the stream or when it cannot be read (failed() tells).
  bool refill();

  // The next byte, or -1 at the end of the stream.
  int next() {
    if (pos_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(*pos_++);
  }

  // The next byte without taking it, or -1 at the end of the stream.
  int peek() {
    if (pos_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(*pos_);
  }

  // The offset of the next byte, from the start of the stream.
  std::uint64_t offset() const { return base_ + static_cast<std::uint64_t>(pos_ - blockStart_); }

  bool failed() const { return !error_.empty(); }
  // The system's words for the failure, when failed().
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  int copyFd_ = -1;
  std::vector<char> block_;
  const char* blockStart_ = nullptr;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  std::uint64_t base_ = 0;  // offset of blockStart_
  std::uint64_t read_ = 0;  // bytes read from fd so far
  std::string error_;
};

}  // namespace folix::preview
