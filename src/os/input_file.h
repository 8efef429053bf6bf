// The text to print, read at byte positions. It is opened for reading only
// (never created, never written), and what it was at the open (its length
// and modification time) is kept, so that a change since can be told.
// Statuses name it as channel 1.
#pragma once

#include <cstdint>
#include <string_view>

#include "os/status.h"
#include "os/system.h"
#include "text/text_value.h"

namespace folix {

class InputFile {
 public:
  // Every call goes through system, which must outlive the file.
  explicit InputFile(System& system) : system_(system) {}
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens name (resolved as names are: letter case aside, "\" as "/").
  // Failures: 55 when already open, 64 for a name with wildcards or a NUL
  // byte, 67 when no descriptor is free (or a folder on the way could not
  // be searched for want of one), 53 for a missing file, 76 for a missing
  // folder on the way, 75 for a refused one, and the system's failure
  // otherwise; the file then stays closed.
  Status open(std::string_view name);
  // Takes fd, a descriptor open for reading at positions (the copy of a
  // stream), as the open file: it is closed with the file. 55 when already
  // open (fd is then closed), and the failure of looking at it.
  Status adopt(int fd);
  bool isOpen() const { return fd_ >= 0; }

  // The length in bytes; 0 for a device or FIFO. 52 when not open.
  Status length(std::int64_t& length);

  // Reads size bytes from the 1-based position into data and sets
  // delivered to the bytes that arrived. Fewer (the end of the file) give
  // 62, with the rest of data as it was. 52 when not open.
  Status readAt(std::int64_t position, char* data, std::size_t size, std::int64_t& delivered);
  Status readAt(std::int64_t position, TextValue& buffer, std::int64_t& delivered) {
    return readAt(position, buffer.data(), buffer.size(), delivered);
  }

  // 62 when the file's length or modification time is no longer what it
  // was at the open (it was written to, cut or grown since), or the failure
  // of looking.
  Status checkUnchanged();

  // 52 when not open; the file is closed afterwards even after a failure.
  Status close();

  // The device and inode of the open file, to tell whether an output
  // reaches it.
  bool identity(std::uint64_t& device, std::uint64_t& inode);

 private:
  System& system_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::int64_t modified_ = 0;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

}  // namespace folix
