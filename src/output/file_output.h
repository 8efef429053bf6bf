// The printer stream into a file or onto a printer port device.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "os/system.h"
#include "output/destination.h"
#include "output/output.h"

namespace folix {

class FileOutput final : public Output {
 public:
  // One write call per 64 KiB: to a USB printer each call is a transfer of
  // its own, and the stream is the same whatever its pieces.
  static constexpr std::size_t bufferSize = 64 * 1024;

  // A file: created, or emptied once an exclusive lock on it is held (the
  // lock is held until the close, so that two jobs never write into one
  // file). Nothing is ever created on the device file system (/dev): a
  // missing name there is an unavailable device. Failures (statuses on
  // channel 2): 64 for a name with wildcards or a NUL byte, 67 when no
  // descriptor is free, 68 for a missing device or a new file under /dev,
  // 70 for a file that another open holds locked (it is left as it was),
  // 75 refused (a folder, a read-only file), 76 a missing folder on the
  // way, and the system's failure otherwise.
  static Status openFile(System& system, const FileDestination& file, std::unique_ptr<FileOutput>& out);
  // A port: its device opened for writing, never created (68 when missing);
  // with devicesOnly, anything but a character device is 68 as well.
  static Status openPort(System& system, const PortDestination& port, std::unique_ptr<FileOutput>& out);

  ~FileOutput() override;
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  // A full disk gives 61 on a file and 27 (out of paper) on a port; a write
  // that takes nothing 61.
  Status append(std::string_view bytes) override;
  Status flush() override;
  Status close() override;
  void armInterruptReset(std::string_view bytes) override;

  // The device and inode of what is open.
  bool identity(std::uint64_t& device, std::uint64_t& inode) const;

 private:
  FileOutput(System& system, int fd, bool port, FileInfo info);
  Status sendAll(std::string_view bytes);
  Status failure(ErrorNumber number, Operation operation) const { return Status(number, operation, printerChannel); }

  System& system_;
  int fd_;
  bool port_;
  FileInfo info_;
  std::string pending_;
};

}  // namespace folix
