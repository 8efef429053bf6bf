// The printer stream into a file or onto a printer port device.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "os/system.h"
#include "output/destination.h"
#include "output/output.h"

namespace folix {

// How an open goes about what it must not do, or cannot do at once.
struct OpenRules {
  // The file being printed: an output open on it, by whatever name, is
  // refused (Status::refused) before anything in it changes.
  std::optional<FileIdentity> input;
  // Asked again and again while the open would block (a FIFO that nobody
  // reads yet, fifo set; a device that is not ready): a success tries the
  // open again, any other status ends it with that status. Without it
  // such an open ends at once with 24.
  std::function<Status(bool fifo)> wait;
};

class FileOutput final : public Output {
 public:
  // One write call per 64 KiB: to a USB printer each call is a transfer of
  // its own, and the stream is the same whatever its pieces.
  static constexpr std::size_t bufferSize = 64 * 1024;

  // A file, named exactly as given (letter case counts: another spelling
  // is another file): created, or emptied once an exclusive lock on it is
  // held (the lock is held until the close, so that two jobs never write
  // into one file). Nothing is ever created on the device file system
  // (/dev): a missing name there is an unavailable device. The open never
  // blocks (see OpenRules). Failures (statuses on channel 2, their words
  // naming the cause and the name as given): 64 for a name with wildcards
  // or a NUL byte, 67 when no descriptor is free, 68 for a missing device
  // or a new file under /dev, 70 for a file that another open holds locked
  // (it is left as it was), 75 refused (a folder, a read-only file), 76 a
  // missing folder on the way, and the system's failure otherwise.
  static Status openFile(System& system, const FileDestination& file, const OpenRules& rules,
                         std::unique_ptr<FileOutput>& out);
  static Status openFile(System& system, const FileDestination& file, std::unique_ptr<FileOutput>& out) {
    return openFile(system, file, OpenRules{}, out);
  }
  // A port: its device opened for writing, never created (68 when missing);
  // with devicesOnly, anything but a character device is 68 as well.
  static Status openPort(System& system, const PortDestination& port, const OpenRules& rules,
                         std::unique_ptr<FileOutput>& out);
  static Status openPort(System& system, const PortDestination& port, std::unique_ptr<FileOutput>& out) {
    return openPort(system, port, OpenRules{}, out);
  }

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
  FileOutput(System& system, int fd, bool port, FileInfo info, std::string shown);
  Status sendAll(std::string_view bytes);
  Status failure(ErrorNumber number, Operation operation, int err) const;

  System& system_;
  int fd_;
  bool port_;
  FileInfo info_;
  // The output as the words name it: the file as given, or the port and
  // its device.
  std::string shown_;
  std::string pending_;
};

}  // namespace folix
