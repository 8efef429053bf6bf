#include "os/input_file.h"

#include <fcntl.h>

#include <cerrno>

#include "os/name_resolution.h"

namespace folix {

namespace {

Status failure(ErrorNumber number, Operation operation) { return Status(number, operation, inputChannel); }

// The errno for a path whose open answered ENOENT: ENOTDIR when its folder
// is missing, since a missing file and a missing folder on the way have
// different numbers.
int missingPathErrno(System& system, const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ENOENT;
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  FileInfo info;
  if (system.statPath(folder, info).failed() || !info.folder) return ENOTDIR;
  return ENOENT;
}

}  // namespace

InputFile::~InputFile() {
  // Nothing is left to report a failed close to.
  if (fd_ >= 0) static_cast<void>(system_.close(fd_));
}

Status InputFile::open(std::string_view name) {
  if (isOpen()) return failure(ErrorNumber::channelAlreadyOpen, Operation::open);
  if (hasWildcards(name) || holdsNul(name)) return failure(ErrorNumber::badName, Operation::open);
  int lookupError = 0;
  const std::string path = resolveName(system_, name, &lookupError);
  // A folder that could not be searched may hold the file in another
  // spelling: the name is unknown, not missing.
  if (lookupError != 0) return failure(errorNumberForErrno(lookupError, false), Operation::open);
  if (path.empty()) return failure(ErrorNumber::fileNotFound, Operation::open);

  SystemResult opened;
  do {
    // No write access: none that would keep a script from running or show
    // a file watcher a write, and never a new file.
    opened = system_.openFile(path, O_RDONLY, 0666);
  } while (opened.error == EINTR);
  if (opened.failed()) {
    const int err = opened.error == ENOENT ? missingPathErrno(system_, path) : opened.error;
    return failure(errorNumberForErrno(err, false), Operation::open);
  }
  return adopt(static_cast<int>(opened.value));
}

Status InputFile::adopt(int fd) {
  if (isOpen()) {
    static_cast<void>(system_.close(fd));
    return failure(ErrorNumber::channelAlreadyOpen, Operation::open);
  }
  FileInfo info;
  if (const SystemResult stat = system_.statOpen(fd, info); stat.failed()) {
    static_cast<void>(system_.close(fd));
    return failure(errorNumberForErrno(stat.error, false), Operation::open);
  }
  fd_ = fd;
  size_ = info.size;
  modified_ = info.modified;
  device_ = info.device;
  inode_ = info.inode;
  return {};
}

Status InputFile::length(std::int64_t& length) {
  length = 0;
  if (!isOpen()) return failure(ErrorNumber::badChannel, Operation::length);
  FileInfo info;
  if (const SystemResult stat = system_.statOpen(fd_, info); stat.failed()) {
    return failure(errorNumberForErrno(stat.error, false), Operation::length);
  }
  length = info.regular ? info.size : 0;
  return {};
}

Status InputFile::readAt(std::int64_t position, char* data, std::size_t size, std::int64_t& delivered) {
  delivered = 0;
  if (!isOpen()) return failure(ErrorNumber::badChannel, Operation::read);
  if (position < 1) return failure(ErrorNumber::shortRead, Operation::read);
  std::size_t done = 0;
  while (done < size) {
    const SystemResult read =
        system_.readAt(fd_, data + done, size - done, position - 1 + static_cast<std::int64_t>(done));
    if (read.failed()) {
      if (read.error == EINTR) continue;
      delivered = static_cast<std::int64_t>(done);
      return failure(errorNumberForErrno(read.error, false), Operation::read);
    }
    if (read.value == 0) break;
    done += static_cast<std::size_t>(read.value);
  }
  delivered = static_cast<std::int64_t>(done);
  if (done < size) return failure(ErrorNumber::shortRead, Operation::read);
  return {};
}

Status InputFile::checkUnchanged() {
  if (!isOpen()) return failure(ErrorNumber::badChannel, Operation::read);
  FileInfo info;
  if (const SystemResult stat = system_.statOpen(fd_, info); stat.failed()) {
    return failure(errorNumberForErrno(stat.error, false), Operation::read);
  }
  if (info.size != size_ || info.modified != modified_) return failure(ErrorNumber::shortRead, Operation::read);
  return {};
}

Status InputFile::close() {
  if (!isOpen()) return failure(ErrorNumber::badChannel, Operation::close);
  const int fd = fd_;
  fd_ = -1;
  // Linux frees the descriptor even when close reports a failure, so it is
  // never retried.
  if (const SystemResult closed = system_.close(fd); closed.failed() && closed.error != EINTR) {
    return failure(errorNumberForErrno(closed.error, false), Operation::close);
  }
  return {};
}

bool InputFile::identity(std::uint64_t& device, std::uint64_t& inode) {
  if (!isOpen()) return false;
  device = device_;
  inode = inode_;
  return true;
}

}  // namespace folix
