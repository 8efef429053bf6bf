// Where a PDF or a PNG goes: a file made at a path, a descriptor the caller
// owns, a sink of the caller's (all written through one buffer) or bytes in
// memory; its first failure kept in words.
#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/status.h"

namespace folix::render {

// Takes the next length bytes wherever the caller sends them; a failure in
// words stops the output.
using ByteSink = std::function<Status(const unsigned char* bytes, std::size_t length)>;

class OutputFile {
 public:
  // Creates or empties the file at path (mode 0666 less the umask). Fails,
  // leaving *result empty, when it cannot be opened; the message names path.
  static Status create(const std::string& path, std::unique_ptr<OutputFile>* result);
  // Writes to fd, which stays open and the caller's; name is how messages
  // call it ("standard output").
  static std::unique_ptr<OutputFile> forDescriptor(int fd, const std::string& name);
  // Appends to *bytes, which must outlive it; never fails.
  static std::unique_ptr<OutputFile> inMemory(std::string* bytes);
  // Hands the bytes to sink, 64 KiB at a time, and the rest at flush and
  // close; the first failure sink gives is the output's.
  static std::unique_ptr<OutputFile> forSink(ByteSink sink);

  // Closes a file made by create (its errors are lost: call close first).
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Adds bytes; they reach the file when the buffer fills, and at flush or
  // close. After a failure every call fails without writing.
  Status write(const unsigned char* bytes, std::size_t length);
  // Writes what the buffer holds.
  Status flush();
  // Flushes, then closes a file made by create. Whatever was written before
  // a failure stays in the file.
  Status close();
  // The first failure, or success.
  const Status& status() const { return status_; }

  // For cairo's *_for_stream and *_to_png_stream: closure is an OutputFile.
  static cairo_status_t cairoWrite(void* closure, const unsigned char* data, unsigned int length);

 private:
  OutputFile(int fd, bool owned, std::string name);
  Status fail(const char* doing, int error);

  int fd_;
  bool owned_;
  std::string* memory_ = nullptr;
  ByteSink sink_;
  std::string name_;
  std::vector<unsigned char> buffer_;
  Status status_;
};

}  // namespace folix::render
