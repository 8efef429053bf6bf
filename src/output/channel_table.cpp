#include "output/channel_table.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "os/interrupt_reset.h"
#include "os/name_resolution.h"

namespace folix {

namespace {

bool isCharacterDevice(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISCHR(info.st_mode);
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

DeviceMap DeviceMap::systemPorts() {
  // A regular file left in /dev under a port's name is no printer.
  auto port = [](const char* parallel, const char* usb) {
    return std::string(isCharacterDevice(parallel) || !isCharacterDevice(usb) ? parallel : usb);
  };
  return {port("/dev/lp0", "/dev/usb/lp0"), port("/dev/lp1", "/dev/usb/lp1"), true};
}

ChannelTable::ChannelTable(System& system, DeviceMap devices) : system_(system), devices_(std::move(devices)) {}

ChannelTable::~ChannelTable() {
  for (int channel = 1; channel <= channelCount; ++channel) {
    Channel& slot = channels_[static_cast<std::size_t>(channel)];
    // Nothing is left to report a failed close to.
    if (slot.fd >= 0) static_cast<void>(system_.close(slot.fd));
    forget(channel);
  }
}

void ChannelTable::forget(int channel) {
  Channel& slot = channels_[static_cast<std::size_t>(channel)];
  if (channel == printerChannel && slot.fd >= 0) disarmPrinterReset();
  slot = Channel{};
}

bool ChannelTable::onDeviceFileSystem(const std::string& path) {
  // /dev/shm and other file systems mounted below /dev are ordinary places
  // for files; the device file system itself is not.
  char real[PATH_MAX];
  if (::realpath(folderOf(path).c_str(), real) == nullptr) return false;
  const std::string folder = real;
  if (folder != "/dev" && folder.rfind("/dev/", 0) != 0) return false;
  FileInfo dev, here;
  if (system_.statPath("/dev", dev).failed() || system_.statPath(folder, here).failed()) return true;
  return dev.device == here.device;
}

Status ChannelTable::claimOutputFile(int fd, int channel) {
  auto failure = [&](ErrorNumber number) {
    static_cast<void>(system_.close(fd));
    return Status(number, Operation::open, channel);
  };
  FileInfo info;
  if (const SystemResult stat = system_.statOpen(fd, info); stat.failed()) {
    return failure(errorNumberForErrno(stat.error, false));
  }
  // A device or FIFO has nothing to empty and no job of its own to guard.
  if (!info.regular) return {};
  // The lock comes before the emptying: a job that finds the file held
  // changes nothing in it.
  if (const SystemResult locked = system_.lockExclusive(fd); locked.failed()) {
    return failure(locked.error == EWOULDBLOCK ? ErrorNumber::fileLocked : errorNumberForErrno(locked.error, false));
  }
  if (const SystemResult emptied = system_.truncate(fd); emptied.failed()) {
    return failure(errorNumberForErrno(emptied.error, false));
  }
  return {};
}

bool ChannelTable::isRegularFile(const std::string& path) {
  FileInfo info;
  return !system_.statPath(path, info).failed() && info.regular;
}

int ChannelTable::missingPathErrno(const std::string& path) {
  // A missing file and a missing folder on the way both answer ENOENT; they
  // have different numbers.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ENOENT;
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  FileInfo info;
  if (system_.statPath(folder, info).failed() || !info.folder) return ENOTDIR;
  return ENOENT;
}

SystemResult ChannelTable::openRetrying(const std::string& path, int flags) {
  for (;;) {
    const SystemResult opened = system_.openFile(path, flags, 0666);
    if (opened.error != EINTR) return opened;
  }
}

std::string ChannelTable::devicePath(std::string_view name) const {
  const std::string trimmed = trimRight(name);
  if (sameNameIgnoringCase(trimmed, "LPT1")) return devices_.lpt1;
  if (sameNameIgnoringCase(trimmed, "LPT2")) return devices_.lpt2;
  return {};
}

ChannelTable::Channel* ChannelTable::openedChannel(int channel) {
  if (!isOpen(channel)) return nullptr;
  return &channels_[static_cast<std::size_t>(channel)];
}

bool ChannelTable::isOpen(int channel) const {
  if (channel < 1 || channel > channelCount) return false;
  const Channel& slot = channels_[static_cast<std::size_t>(channel)];
  return slot.fd >= 0 || slot.sink != nullptr;
}

bool ChannelTable::fileExists(std::string_view name, ErrorNumber* failure) {
  if (trimRight(name).empty() || holdsNul(name) || !devicePath(name).empty()) return false;
  if (!hasWildcards(name)) {
    int lookupError = 0;
    const std::string path = resolveName(name, &lookupError);
    if (isRegularFile(path)) return true;
    if (lookupError != 0 && failure != nullptr) *failure = errorNumberForErrno(lookupError, false);
    return false;
  }

  const SplitName split = splitResolvedName(name);
  std::vector<std::string> entries;
  if (const SystemResult listed = system_.listFolder(split.folder, entries); listed.failed()) {
    if ((listed.error == EMFILE || listed.error == ENFILE) && failure != nullptr) {
      *failure = errorNumberForErrno(listed.error, false);
    }
    return false;
  }
  for (const std::string& candidate : entries) {
    if (wildcardMatch(split.last, candidate) &&
        isRegularFile(split.folder == "/" ? "/" + candidate : split.folder + "/" + candidate)) {
      return true;
    }
  }
  return false;
}

Status ChannelTable::openChannel(int channel, std::string_view name, OpenMode mode) {
  auto failure = [channel](ErrorNumber number) { return Status(number, Operation::open, channel); };
  if (channel < 1 || channel > channelCount) return failure(ErrorNumber::badChannel);
  Channel& slot = channels_[static_cast<std::size_t>(channel)];
  if (isOpen(channel)) return failure(ErrorNumber::channelAlreadyOpen);

  std::string path = devicePath(name);
  const bool printerPort = !path.empty();
  if (!printerPort) {
    if (hasWildcards(name) || holdsNul(name)) return failure(ErrorNumber::badName);
    int lookupError = 0;
    path = resolveName(name, &lookupError);
    // A folder that could not be searched may hold the file in another
    // spelling: the name is unknown, not missing.
    if (lookupError != 0) return failure(errorNumberForErrno(lookupError, false));
    if (path.empty()) return failure(ErrorNumber::fileNotFound);
  }

  SystemResult opened;
  // A port, and any name on the device file system, is never created: a
  // missing one is an unavailable device, not a new file in /dev.
  const bool mayCreate = mode == OpenMode::output && !printerPort && !onDeviceFileSystem(path);
  if (mode == OpenMode::output) {
    // Emptied only once the lock is held (claimOutputFile).
    opened = openRetrying(path, mayCreate ? O_WRONLY | O_CREAT : O_WRONLY);
  } else {
    // The input is only read: no write access that would keep a script
    // from running or show a file watcher a write, and never a new file.
    opened = openRetrying(path, O_RDONLY);
  }
  if (opened.failed()) {
    int err = opened.error;
    if (err == ENOENT && mode == OpenMode::output && !mayCreate) return failure(ErrorNumber::deviceUnavailable);
    if (err == ENOENT && !printerPort) err = missingPathErrno(path);
    return failure(errorNumberForErrno(err, printerPort));
  }
  const int fd = static_cast<int>(opened.value);
  Channel opening;
  opening.fd = fd;
  opening.printerPort = printerPort;
  if (printerPort && devices_.devicesOnly) {
    FileInfo info;
    if (system_.statOpen(fd, info).failed() || !info.characterDevice) {
      static_cast<void>(system_.close(fd));
      return failure(ErrorNumber::deviceUnavailable);
    }
  }
  if (mode == OpenMode::output) {
    if (const Status claimed = claimOutputFile(fd, channel); !claimed.ok()) return claimed;
  } else {
    FileInfo info;
    if (const SystemResult stat = system_.statOpen(fd, info); stat.failed()) {
      static_cast<void>(system_.close(fd));
      return failure(errorNumberForErrno(stat.error, printerPort));
    }
    opening.watched = true;
    opening.size = info.size;
    opening.modified = info.modified;
  }
  opening.buffered = mode == OpenMode::output;
  if (opening.buffered) opening.pending.reserve(outputBufferSize);
  slot = std::move(opening);
  if (channel == printerChannel && mode == OpenMode::output) armPrinterReset(fd);
  return {};
}

Status ChannelTable::checkUnchanged(int channel) {
  Channel* open = openedChannel(channel);
  if (open == nullptr) return Status(ErrorNumber::badChannel, Operation::read, channel);
  if (!open->watched) return {};
  FileInfo info;
  if (const SystemResult stat = system_.statOpen(open->fd, info); stat.failed()) {
    return Status(errorNumberForErrno(stat.error, open->printerPort), Operation::read, channel);
  }
  if (info.size != open->size || info.modified != open->modified) {
    return Status(ErrorNumber::shortRead, Operation::read, channel);
  }
  return {};
}

Status ChannelTable::attachSink(int channel, ChannelSink& sink) {
  if (channel < 1 || channel > channelCount) return Status(ErrorNumber::badChannel, Operation::open, channel);
  if (isOpen(channel)) return Status(ErrorNumber::channelAlreadyOpen, Operation::open, channel);
  channels_[static_cast<std::size_t>(channel)].sink = &sink;
  return {};
}

Status ChannelTable::channelLength(int channel, std::int64_t& length) {
  length = 0;
  Channel* open = openedChannel(channel);
  if (open == nullptr) return Status(ErrorNumber::badChannel, Operation::length, channel);
  if (open->sink != nullptr) return {};
  FileInfo info;
  if (const SystemResult stat = system_.statOpen(open->fd, info); stat.failed()) {
    return Status(errorNumberForErrno(stat.error, open->printerPort), Operation::length, channel);
  }
  length = info.regular ? info.size : 0;
  return {};
}

Status ChannelTable::readAt(int channel, std::int64_t position, TextValue& buffer, std::int64_t& delivered) {
  return readAt(channel, position, buffer.data(), buffer.size(), delivered);
}

Status ChannelTable::readAt(int channel, std::int64_t position, char* data, std::size_t size, std::int64_t& delivered) {
  delivered = 0;
  auto failure = [channel](ErrorNumber number) { return Status(number, Operation::read, channel); };
  Channel* open = openedChannel(channel);
  if (open == nullptr || open->sink != nullptr) return failure(ErrorNumber::badChannel);
  if (position < 1) return failure(ErrorNumber::shortRead);
  std::size_t done = 0;
  while (done < size) {
    const SystemResult read =
        system_.readAt(open->fd, data + done, size - done, position - 1 + static_cast<std::int64_t>(done));
    if (read.failed()) {
      if (read.error == EINTR) continue;
      delivered = static_cast<std::int64_t>(done);
      return failure(errorNumberForErrno(read.error, open->printerPort));
    }
    if (read.value == 0) break;
    done += static_cast<std::size_t>(read.value);
  }
  delivered = static_cast<std::int64_t>(done);
  if (done < size) return failure(ErrorNumber::shortRead);
  return {};
}

Status ChannelTable::writeChannel(int channel, std::string_view bytes) {
  auto failure = [channel](ErrorNumber number) { return Status(number, Operation::write, channel); };
  Channel* open = openedChannel(channel);
  if (open == nullptr) return failure(ErrorNumber::badChannel);
  if (open->sink != nullptr) {
    const Status sent = open->sink->write(bytes);
    return sent.ok() ? sent : failure(sent.number());
  }
  if (!open->buffered) return sendAll(channel, *open, bytes);
  while (!bytes.empty()) {
    const std::size_t room = outputBufferSize - open->pending.size();
    const std::size_t taken = std::min(room, bytes.size());
    open->pending.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (open->pending.size() == outputBufferSize) {
      if (const Status sent = flushChannel(channel); !sent.ok()) return sent;
    }
  }
  return {};
}

Status ChannelTable::flushChannel(int channel) {
  Channel* open = openedChannel(channel);
  if (open == nullptr) return Status(ErrorNumber::badChannel, Operation::write, channel);
  if (open->pending.empty()) return {};
  const Status sent = sendAll(channel, *open, open->pending);
  // Bytes whose write failed are not tried again: a later try would put
  // them into the stream after a gap, or twice.
  open->pending.clear();
  return sent;
}

Status ChannelTable::flushAll() {
  for (int channel = 1; channel <= channelCount; ++channel) {
    if (!isOpen(channel)) continue;
    if (const Status sent = flushChannel(channel); !sent.ok()) return sent;
  }
  return {};
}

Status ChannelTable::sendAll(int channel, const Channel& open, std::string_view bytes) {
  auto failure = [channel](ErrorNumber number) { return Status(number, Operation::write, channel); };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const SystemResult written = system_.write(open.fd, bytes.data() + done, bytes.size() - done);
    if (written.failed()) {
      if (written.error == EINTR) continue;
      return failure(errorNumberForErrno(written.error, open.printerPort));
    }
    if (written.value == 0) return failure(ErrorNumber::shortWrite);
    done += static_cast<std::size_t>(written.value);
  }
  return {};
}

Status ChannelTable::closeChannel(int channel) {
  Channel* open = openedChannel(channel);
  if (open == nullptr) return Status(ErrorNumber::badChannel, Operation::close, channel);
  if (open->sink != nullptr) {
    open->sink = nullptr;
    return {};
  }
  const Status sent = flushChannel(channel);
  const int fd = open->fd;
  const bool printerPort = open->printerPort;
  forget(channel);
  // Linux frees the descriptor even when close reports a failure, so it is
  // never retried.
  if (const SystemResult closed = system_.close(fd); closed.failed() && closed.error != EINTR && sent.ok()) {
    return Status(errorNumberForErrno(closed.error, printerPort), Operation::close, channel);
  }
  return sent;
}

Status ChannelTable::closeAll() {
  for (int channel = channelCount; channel >= 1; --channel) {
    if (!isOpen(channel)) continue;
    const Status closed = closeChannel(channel);
    if (!closed.ok()) return closed;
  }
  return {};
}

bool ChannelTable::sameExistingFile(std::string_view a, std::string_view b) {
  auto pathOf = [this](std::string_view name) {
    std::string device = devicePath(name);
    return device.empty() ? resolveName(name) : device;
  };
  if (holdsNul(a) || holdsNul(b)) return false;
  const std::string first = pathOf(a);
  const std::string second = pathOf(b);
  if (first.empty() || second.empty()) return false;
  FileInfo one, two;
  if (system_.statPath(first, one).failed() || system_.statPath(second, two).failed()) return false;
  return one.device == two.device && one.inode == two.inode;
}

}  // namespace folix
