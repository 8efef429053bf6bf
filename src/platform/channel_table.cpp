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

ChannelTable::ChannelTable(ErrorNumber& errors, DeviceMap devices)
    : errors_(errors), devices_(std::move(devices)) {}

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
  if (channel < 1 || channel > channelCount || channels_[static_cast<std::size_t>(channel)].fd < 0) {
    errors_.record(error_code::badChannel);
    return nullptr;
  }
  return &channels_[static_cast<std::size_t>(channel)];
}

bool ChannelTable::isOpen(int channel) const {
  return channel >= 1 && channel <= channelCount && channels_[static_cast<std::size_t>(channel)].fd >= 0;
}

bool ChannelTable::fileExists(std::string_view name) {
  errors_.clear();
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

void ChannelTable::openChannel(int channel, std::string_view name, OpenMode mode) {
  errors_.clear();
  if (channel < 1 || channel > channelCount) {
    errors_.record(error_code::badChannel);
    return;
  }
  Channel& slot = channels_[static_cast<std::size_t>(channel)];
  if (slot.fd >= 0) {
    errors_.record(error_code::channelAlreadyOpen);
    return;
  }

  std::string path = devicePath(name);
  const bool printerPort = !path.empty();
  if (!printerPort) {
    if (hasWildcards(name) || holdsNul(name)) {
      errors_.record(error_code::badName);
      return;
    }
    path = resolveName(name);
    if (path.empty()) {
      errors_.record(error_code::fileNotFound);
      return;
    }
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
    fail(err, printerPort);
    return;
  }
  slot.fd = fd;
  slot.printerPort = printerPort;
}

std::int64_t ChannelTable::channelLength(int channel) {
  errors_.clear();
  Channel* open = openedChannel(channel);
  if (open == nullptr) return 0;
  struct stat info {};
  if (::fstat(open->fd, &info) != 0) {
    fail(errno, open->printerPort);
    return 0;
  }
  return S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
}

std::int64_t ChannelTable::readAt(int channel, std::int64_t position, TextValue& buffer) {
  errors_.clear();
  Channel* open = openedChannel(channel);
  if (open == nullptr) return 0;
  if (position < 1) {
    errors_.record(error_code::shortRead);
    return 0;
  }
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::pread(open->fd, buffer.data() + done, buffer.size() - done,
                              static_cast<off_t>(position - 1 + static_cast<std::int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, open->printerPort);
      return static_cast<std::int64_t>(done);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done < buffer.size()) errors_.record(error_code::shortRead);
  return static_cast<std::int64_t>(done);
}

void ChannelTable::writeChannel(int channel, std::string_view bytes) {
  errors_.clear();
  Channel* open = openedChannel(channel);
  if (open == nullptr) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(open->fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, open->printerPort);
      return;
    }
    if (n == 0) {
      errors_.record(error_code::shortWrite);
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

void ChannelTable::closeChannel(int channel) {
  errors_.clear();
  Channel* open = openedChannel(channel);
  if (open == nullptr) return;
  const int fd = open->fd;
  open->fd = -1;
  // Linux frees the descriptor even when close reports a failure, so it is
  // never retried.
  if (::close(fd) != 0 && errno != EINTR) fail(errno, open->printerPort);
}

void ChannelTable::closeAll() {
  errors_.clear();
  for (int channel = channelCount; channel >= 1; --channel) {
    Channel& slot = channels_[static_cast<std::size_t>(channel)];
    if (slot.fd < 0) continue;
    const int fd = slot.fd;
    slot.fd = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      fail(errno, slot.printerPort);
      return;
    }
  }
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
