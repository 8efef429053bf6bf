// Files and devices on numbered channels 1 to 15. Every operation that can
// fail gives back its Status: the first failure it met, or success.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/status.h"
#include "os/system.h"
#include "output/channel_sink.h"
#include "text/text_value.h"

namespace folix {

// Channel 1 holds the input text, read at byte positions; channel 2 the
// printer stream, written only.
inline constexpr int inputChannel = 1;
inline constexpr int printerChannel = 2;

enum class OpenMode {
  // Creates or empties a file for writing, holding an exclusive lock on it
  // until the channel closes; opens a device for writing. Nothing is ever
  // created on the device file system (/dev). The bytes written are
  // gathered in a buffer of outputBufferSize bytes and go out when it is
  // full, at flushChannel and at the close.
  output,
  // Reads at byte positions; opened for reading only, and a missing file is
  // reported, never created. The length and modification time at the open
  // are kept, so that checkUnchanged can tell a change since.
  binary,
};

// The printer ports behind the names "LPT1" and "LPT2" (any letter case).
struct DeviceMap {
  std::string lpt1;
  std::string lpt2;
  // When set, a port opens only on a character device: anything else under
  // the port's name (a file that a fault left in /dev) is an unavailable
  // device, so that no job goes into it.
  bool devicesOnly = false;

  // /dev/lp0 and /dev/lp1, or /dev/usb/lp0 and /dev/usb/lp1 where the first
  // are no character devices and the second are; a regular file of such a
  // name is never taken for a port.
  static DeviceMap systemPorts();
};

class ChannelTable {
 public:
  static constexpr int channelCount = 15;
  // One write call per 64 KiB: to a USB printer each call is a transfer of
  // its own, and the stream is the same whatever its pieces.
  static constexpr std::size_t outputBufferSize = 64 * 1024;

  // Every system call goes through system, which must outlive the table.
  ChannelTable(System& system, DeviceMap devices);
  // Closes whatever is still open.
  ~ChannelTable();
  ChannelTable(const ChannelTable&) = delete;
  ChannelTable& operator=(const ChannelTable&) = delete;

  // True when name is an existing regular file (links followed); folders,
  // devices, FIFOs and sockets do not count. "*" and "?" in the last part
  // match any file of that folder. When the search could not be made for
  // want of free descriptors, the answer is false and failure (if given) is
  // set to 67; otherwise failure is left alone.
  bool fileExists(std::string_view name, ErrorNumber* failure = nullptr);

  // Opens name on channel. Failures: 52 for a channel outside 1 to 15, 55
  // for one already open, 64 for a name with wildcards or a NUL byte, 67 when
  // no descriptor is free, 68 for a missing device or a new file under /dev,
  // 70 for an output file that another open holds locked (it is left as it
  // was), and the system's failure otherwise; the channel then stays closed.
  // The printer channel opened for output is the stream that an ending
  // signal resets (see interrupt_reset.h) until it closes.
  Status openChannel(int channel, std::string_view name, OpenMode mode);

  // Opens channel on sink: what is written there goes to sink, which must
  // outlive the channel; closing the channel lets go of it. Failures as for
  // openChannel.
  Status attachSink(int channel, ChannelSink& sink);

  // For a channel opened in binary mode: 62 when the file's length or
  // modification time is no longer what it was at the open (it was written
  // to, cut or grown since), or the failure of looking.
  Status checkUnchanged(int channel);

  // Sets length to the length in bytes of the file on channel; 0 for a
  // device or FIFO, and 0 with 52 for a channel that is not open.
  Status channelLength(int channel, std::int64_t& length);

  // Reads buffer.size() bytes from the 1-based position into the start of
  // buffer, whose length never changes, and sets delivered to the bytes
  // that arrived. When fewer arrive (the end of the file) the rest of buffer
  // keeps its bytes and the status is 62.
  Status readAt(int channel, std::int64_t position, TextValue& buffer, std::int64_t& delivered);
  // The same into size bytes at data.
  Status readAt(int channel, std::int64_t position, char* data, std::size_t size, std::int64_t& delivered);

  // Writes bytes unchanged; on a channel opened for output they may wait in
  // its buffer until it fills, and the failure of the write that sends them
  // is given by the call that filled it, or by flushChannel or the close. A
  // write that takes fewer bytes gives 61; a full disk gives 61 on a file
  // and 27 (out of paper) on a printer port. Bytes whose write failed are
  // dropped. A sink takes the bytes at once.
  Status writeChannel(int channel, std::string_view bytes);

  // Sends what waits in the channel's buffer, before the program waits for
  // the user or judges the job done. 52 for a channel that is not open.
  Status flushChannel(int channel);
  // flushChannel for every open channel, stopping at the first failure.
  Status flushAll();

  // Sends what waits in the buffer and closes; the first failure of the two
  // is given. 52 for a channel that is not open. The channel is free
  // afterwards, even after a failure.
  Status closeChannel(int channel);
  // Closes every open channel from 15 down to 1, stopping at the first close
  // that fails.
  Status closeAll();

  bool isOpen(int channel) const;

  // The port devices, with any bindings applied.
  const DeviceMap& devices() const { return devices_; }

  // True when both names reach one existing file or device (another
  // spelling, a path, a link): opening one for output would empty the other.
  bool sameExistingFile(std::string_view a, std::string_view b);

 private:
  struct Channel {
    int fd = -1;
    bool printerPort = false;
    ChannelSink* sink = nullptr;
    // binary mode: what the file was at the open
    bool watched = false;
    std::int64_t size = 0;
    std::int64_t modified = 0;
    // output mode: written, not yet sent
    bool buffered = false;
    std::string pending;
  };

  // Every byte of bytes to the descriptor, in as few calls as it takes.
  Status sendAll(int channel, const Channel& open, std::string_view bytes);

  // The device path when name is a printer port name, else empty.
  std::string devicePath(std::string_view name) const;
  // The open channel, or nullptr for a channel outside 1 to 15 or closed.
  Channel* openedChannel(int channel);
  bool isRegularFile(const std::string& path);
  // The errno for a path whose open answered ENOENT: ENOTDIR when its folder
  // is missing.
  int missingPathErrno(const std::string& path);
  SystemResult openRetrying(const std::string& path, int flags);
  // True when path would be a new entry on the file system of /dev.
  bool onDeviceFileSystem(const std::string& path);
  // Takes the lock and empties the file; on failure the descriptor is closed.
  Status claimOutputFile(int fd, int channel);
  void forget(int channel);

  System& system_;
  DeviceMap devices_;
  std::array<Channel, channelCount + 1> channels_{};
};

}  // namespace folix
