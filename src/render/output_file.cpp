#include "render/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace folix::render {

namespace {

// As the printer stream's: a write call every 64 KiB.
constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

OutputFile::OutputFile(int fd, bool owned, std::string name) : fd_(fd), owned_(owned), name_(std::move(name)) {
  if (fd_ >= 0) buffer_.reserve(kBufferSize);
}

OutputFile::~OutputFile() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

Status OutputFile::create(const std::string& path, std::unique_ptr<OutputFile>* result) {
  result->reset();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Status::error("cannot create " + path + ": " + std::strerror(errno));
  result->reset(new OutputFile(fd, true, path));
  return Status();
}

std::unique_ptr<OutputFile> OutputFile::forDescriptor(int fd, const std::string& name) {
  return std::unique_ptr<OutputFile>(new OutputFile(fd, false, name));
}

std::unique_ptr<OutputFile> OutputFile::inMemory(std::string* bytes) {
  std::unique_ptr<OutputFile> output(new OutputFile(-1, false, "memory"));
  output->memory_ = bytes;
  return output;
}

std::unique_ptr<OutputFile> OutputFile::forSink(ByteSink sink) {
  std::unique_ptr<OutputFile> output(new OutputFile(-1, false, "the output"));
  output->sink_ = std::move(sink);
  output->buffer_.reserve(kBufferSize);
  return output;
}

Status OutputFile::fail(const char* doing, int error) {
  if (status_.ok()) status_ = Status::error(std::string("cannot ") + doing + " " + name_ + ": " + std::strerror(error));
  return status_;
}

Status OutputFile::write(const unsigned char* bytes, std::size_t length) {
  if (!status_.ok()) return status_;
  if (memory_ != nullptr) {
    memory_->append(reinterpret_cast<const char*>(bytes), length);
    return status_;
  }
  while (length > 0) {
    const std::size_t room = kBufferSize - buffer_.size();
    const std::size_t taken = length < room ? length : room;
    buffer_.insert(buffer_.end(), bytes, bytes + taken);
    bytes += taken;
    length -= taken;
    if (buffer_.size() == kBufferSize) {
      if (Status flushed = flush(); !flushed.ok()) return flushed;
    }
  }
  return status_;
}

Status OutputFile::flush() {
  if (!status_.ok() || memory_ != nullptr) return status_;
  if (sink_) {
    if (!buffer_.empty()) status_ = sink_(buffer_.data(), buffer_.size());
    buffer_.clear();
    return status_;
  }
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("write", errno);
    if (n == 0) return fail("write", EIO);
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return status_;
}

Status OutputFile::close() {
  Status flushed = flush();
  if (owned_ && fd_ >= 0) {
    const int result = ::close(fd_);
    fd_ = -1;
    if (result != 0 && flushed.ok()) return fail("close", errno);
  }
  return status_;
}

cairo_status_t OutputFile::cairoWrite(void* closure, const unsigned char* data, unsigned int length) {
  auto* file = static_cast<OutputFile*>(closure);
  return file->write(data, length).ok() ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace folix::render
