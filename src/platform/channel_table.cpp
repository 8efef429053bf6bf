#include "platform/channel_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/name_resolution.h"

namespace folix {

namespace {

bool pathExists(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0;
}

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool writingRefused(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY || err == EISDIR;
}

// A missing file and a missing folder on the way both answer ENOENT; they
// have different numbers.
int missingPathErrno(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ENOENT;
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return ENOTDIR;
  return ENOENT;
}

int openRetrying(const std::string& path, int flags, mode_t mode = 0666) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace

DeviceMap DeviceMap::systemPorts() {
  auto port = [](const char* parallel, const char* usb) {
    return std::string(pathExists(parallel) || !pathExists(usb) ? parallel : usb);
  };
  return {port("/dev/lp0", "/dev/usb/lp0"), port("/dev/lp1", "/dev/usb/lp1")};
}

ChannelTable::ChannelTable(DeviceMap devices) : devices_(std::move(devices)) {}

ChannelTable::~ChannelTable() {
  for (Channel& channel : channels_) {
    if (channel.fd >= 0) ::close(channel.fd);
    channel.fd = -1;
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
  DIR* dir = ::opendir(split.folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (wildcardMatch(split.last, candidate) &&
        isRegularFile(split.folder == "/" ? "/" + candidate : split.folder + "/" + candidate)) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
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

  int fd = -1;
  if (mode == OpenMode::output) {
    // A port is never created: a missing one is an unavailable device, not a
    // new file in /dev.
    fd = printerPort ? openRetrying(path, O_WRONLY | O_TRUNC) : openRetrying(path, O_WRONLY | O_CREAT | O_TRUNC);
  } else {
    fd = openRetrying(path, O_RDWR);
    if (fd < 0 && errno == ENOENT && !printerPort) fd = openRetrying(path, O_RDWR | O_CREAT);
    if (fd < 0 && writingRefused(errno)) fd = openRetrying(path, O_RDONLY);
  }
  if (fd < 0) {
    const int err = errno == ENOENT && !printerPort ? missingPathErrno(path) : errno;
    return failure(errorNumberForErrno(err, printerPort));
  }
  slot.fd = fd;
  slot.printerPort = printerPort;
  return {};
}

Status ChannelTable::channelLength(int channel, std::int64_t& length) {
  length = 0;
  Channel* open = openedChannel(channel);
  if (open == nullptr) return Status(ErrorNumber::badChannel, Operation::length, channel);
  struct stat info {};
  if (::fstat(open->fd, &info) != 0) {
    return Status(errorNumberForErrno(errno, open->printerPort), Operation::length, channel);
  }
  length = S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
  return {};
}

Status ChannelTable::readAt(int channel, std::int64_t position, TextValue& buffer, std::int64_t& delivered) {
  delivered = 0;
  auto failure = [channel](ErrorNumber number) { return Status(number, Operation::read, channel); };
  Channel* open = openedChannel(channel);
  if (open == nullptr) return failure(ErrorNumber::badChannel);
  if (position < 1) return failure(ErrorNumber::shortRead);
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::pread(open->fd, buffer.data() + done, buffer.size() - done,
                              static_cast<off_t>(position - 1 + static_cast<std::int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      delivered = static_cast<std::int64_t>(done);
      return failure(errorNumberForErrno(errno, open->printerPort));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  delivered = static_cast<std::int64_t>(done);
  if (done < buffer.size()) return failure(ErrorNumber::shortRead);
  return {};
}

Status ChannelTable::writeChannel(int channel, std::string_view bytes) {
  auto failure = [channel](ErrorNumber number) { return Status(number, Operation::write, channel); };
  Channel* open = openedChannel(channel);
  if (open == nullptr) return failure(ErrorNumber::badChannel);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(open->fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(errorNumberForErrno(errno, open->printerPort));
    }
    if (n == 0) return failure(ErrorNumber::shortWrite);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Status ChannelTable::closeChannel(int channel) {
  Channel* open = openedChannel(channel);
  if (open == nullptr) return Status(ErrorNumber::badChannel, Operation::close, channel);
  const int fd = open->fd;
  open->fd = -1;
  // Linux frees the descriptor even when close reports a failure, so it is
  // never retried.
  if (::close(fd) != 0 && errno != EINTR) {
    return Status(errorNumberForErrno(errno, open->printerPort), Operation::close, channel);
  }
  return {};
}

Status ChannelTable::closeAll() {
  for (int channel = channelCount; channel >= 1; --channel) {
    if (!isOpen(channel)) continue;
    const Status closed = closeChannel(channel);
    if (!closed.ok()) return closed;
  }
  return {};
}

bool ChannelTable::sameExistingFile(std::string_view a, std::string_view b) const {
  auto pathOf = [this](std::string_view name) {
    std::string device = devicePath(name);
    return device.empty() ? resolveName(name) : device;
  };
  if (holdsNul(a) || holdsNul(b)) return false;
  const std::string first = pathOf(a);
  const std::string second = pathOf(b);
  if (first.empty() || second.empty()) return false;
  struct stat one {}, two {};
  if (::stat(first.c_str(), &one) != 0 || ::stat(second.c_str(), &two) != 0) return false;
  return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

}  // namespace folix
