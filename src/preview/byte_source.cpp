#include "preview/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace folix::preview {

namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

ByteSource::ByteSource(std::string_view bytes)
    : blockStart_(bytes.data()), pos_(bytes.data()), end_(bytes.data() + bytes.size()) {}

ByteSource::ByteSource(int fd, int copyFd, std::size_t blockSize)
    : fd_(fd), copyFd_(copyFd), block_(std::max<std::size_t>(1, blockSize)) {
  blockStart_ = pos_ = end_ = block_.data();
}

bool ByteSource::refill() {
  if (pos_ != end_) return true;
  if (fd_ < 0 || !error_.empty()) return false;
  base_ += static_cast<std::uint64_t>(end_ - blockStart_);
  blockStart_ = pos_ = end_ = block_.data();
  for (;;) {
    // A stream that is not a regular file (a pipe) has no offsets to read
    // at, so both kinds are read in order.
    const ssize_t n = copyFd_ >= 0 ? ::read(fd_, block_.data(), block_.size())
                                   : ::pread(fd_, block_.data(), block_.size(), static_cast<off_t>(read_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = std::strerror(errno);
      return false;
    }
    if (n == 0) return false;
    const auto got = static_cast<std::size_t>(n);
    if (copyFd_ >= 0 && !writeAll(copyFd_, block_.data(), got)) {
      error_ = std::string("cannot keep a copy of it: ") + std::strerror(errno);
      return false;
    }
    read_ += got;
    end_ = block_.data() + got;
    return true;
  }
}

}  // namespace folix::preview
