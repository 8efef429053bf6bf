#include "platform/channel_table.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/name_resolution.h"

namespace folix {

namespace {

bool pathExists(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0;
}

bool writingRefused(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY || err == EISDIR;
}

}  // namespace

DeviceMap DeviceMap::systemPorts() {
  auto port = [](const char* parallel, const char* usb) {
    return std::string(pathExists(parallel) || !pathExists(usb) ? parallel : usb);
  };
  return {port("/dev/lp0", "/dev/usb/lp0"), port("/dev/lp1", "/dev/usb/lp1")};
}

ChannelTable::ChannelTable(System& system, DeviceMap devices) : system_(system), devices_(std::move(devices)) {}

ChannelTable::~ChannelTable() {
  for (Channel& channel : channels_) {
    // Nothing is left to report a failed close to, nor a lost write: what
    // still waits in a buffer is not sent.
    if (channel.fd >= 0) static_cast<void>(system_.close(channel.fd));
    channel.fd = -1;
  }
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
  return channel >= 1 && channel <= channelCount && channels_[static_cast<std::size_t>(channel)].fd >= 0;
}

bool ChannelTable::fileExists(std::string_view name) {
  if (trimRight(name).empty() || holdsNul(name) || !devicePath(name).empty()) return false;
  if (!hasWildcards(name)) return isRegularFile(resolveName(name));

  const SplitName split = splitResolvedName(name);
  std::vector<std::string> entries;
  if (system_.listFolder(split.folder, entries).failed()) return false;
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
  if (slot.fd >= 0) return failure(ErrorNumber::channelAlreadyOpen);

  std::string path = devicePath(name);
  const bool printerPort = !path.empty();
  if (!printerPort) {
    if (hasWildcards(name) || holdsNul(name)) return failure(ErrorNumber::badName);
    path = resolveName(name);
    if (path.empty()) return failure(ErrorNumber::fileNotFound);
  }

  SystemResult opened;
  if (mode == OpenMode::output) {
    // A port is never created: a missing one is an unavailable device, not a
    // new file in /dev.
    opened = openRetrying(path, printerPort ? O_WRONLY | O_TRUNC : O_WRONLY | O_CREAT | O_TRUNC);
  } else {
    opened = openRetrying(path, O_RDWR);
    if (opened.error == ENOENT && !printerPort) opened = openRetrying(path, O_RDWR | O_CREAT);
    if (writingRefused(opened.error)) opened = openRetrying(path, O_RDONLY);
  }
  if (opened.failed()) {
    const int err = opened.error == ENOENT && !printerPort ? missingPathErrno(path) : opened.error;
    return failure(errorNumberForErrno(err, printerPort));
  }
  slot.fd = static_cast<int>(opened.value);
  slot.printerPort = printerPort;
  slot.buffered = mode == OpenMode::output;
  slot.pending.clear();
  if (slot.buffered) slot.pending.reserve(outputBufferSize);
  return {};
}

Status ChannelTable::channelLength(int channel, std::int64_t& length) {
  length = 0;
  Channel* open = openedChannel(channel);
  if (open == nullptr) return Status(ErrorNumber::badChannel, Operation::length, channel);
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

Status ChannelTable::readAt(int channel, std::int64_t position, char* data, std::size_t size,
                            std::int64_t& delivered) {
  delivered = 0;
  auto failure = [channel](ErrorNumber number) { return Status(number, Operation::read, channel); };
  Channel* open = openedChannel(channel);
  if (open == nullptr) return failure(ErrorNumber::badChannel);
  if (position < 1) return failure(ErrorNumber::shortRead);
  std::size_t done = 0;
  while (done < size) {
    const SystemResult read = system_.readAt(open->fd, data + done, size - done,
                                             position - 1 + static_cast<std::int64_t>(done));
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
  Channel* open = openedChannel(channel);
  if (open == nullptr) return Status(ErrorNumber::badChannel, Operation::write, channel);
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

Status ChannelTable::sendAll(int channel, Channel& open, std::string_view bytes) {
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
  const Status sent = flushChannel(channel);
  const int fd = open->fd;
  open->fd = -1;
  open->buffered = false;
  open->pending = std::string();
  // Linux frees the descriptor even when close reports a failure, so it is
  // never retried.
  if (const SystemResult closed = system_.close(fd); closed.failed() && closed.error != EINTR && sent.ok()) {
    return Status(errorNumberForErrno(closed.error, open->printerPort), Operation::close, channel);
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
