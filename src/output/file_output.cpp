#include "output/file_output.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "os/files.h"
#include "os/name_resolution.h"
#include "os/signals.h"

namespace folix {

namespace {

Status openFailure(ErrorNumber number) { return Status(number, Operation::open, printerChannel); }

SystemResult openRetrying(System& system, const std::string& path, int flags) {
  for (;;) {
    const SystemResult opened = system.openFile(path, flags, 0666);
    if (opened.error != EINTR) return opened;
  }
}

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

// Takes the lock and empties a regular file; on failure the descriptor is
// closed.
Status claim(System& system, int fd, FileInfo& info) {
  auto failure = [&](ErrorNumber number) {
    static_cast<void>(system.close(fd));
    return openFailure(number);
  };
  if (const SystemResult stat = system.statOpen(fd, info); stat.failed()) {
    return failure(errorNumberForErrno(stat.error, false));
  }
  // A device or FIFO has nothing to empty and no job of its own to guard.
  if (!info.regular) return {};
  // The lock comes before the emptying: a job that finds the file held
  // changes nothing in it.
  if (const SystemResult locked = system.lockExclusive(fd); locked.failed()) {
    return failure(locked.error == EWOULDBLOCK ? ErrorNumber::fileLocked : errorNumberForErrno(locked.error, false));
  }
  if (const SystemResult emptied = system.truncate(fd); emptied.failed()) {
    return failure(errorNumberForErrno(emptied.error, false));
  }
  return {};
}

}  // namespace

FileOutput::FileOutput(System& system, int fd, bool port, FileInfo info)
    : system_(system), fd_(fd), port_(port), info_(info) {
  pending_.reserve(bufferSize);
}

FileOutput::~FileOutput() {
  if (fd_ < 0) return;
  signals::disarmPrinterReset();
  // Nothing is left to report a failed close to.
  static_cast<void>(system_.close(fd_));
}

Status FileOutput::openFile(System& system, const FileDestination& file, std::unique_ptr<FileOutput>& out) {
  out.reset();
  const std::string_view name = file.name;
  if (hasWildcards(name) || holdsNul(name)) return openFailure(ErrorNumber::badName);
  int lookupError = 0;
  const std::string path = resolveName(system, name, &lookupError);
  // A folder that could not be searched may hold the file in another
  // spelling: the name is unknown, not missing.
  if (lookupError != 0) return openFailure(errorNumberForErrno(lookupError, false));
  if (path.empty()) return openFailure(ErrorNumber::fileNotFound);

  const bool mayCreate = !onDeviceFileSystem(system, path);
  // Emptied only once the lock is held (claim).
  const SystemResult opened = openRetrying(system, path, mayCreate ? O_WRONLY | O_CREAT : O_WRONLY);
  if (opened.failed()) {
    int err = opened.error;
    if (err == ENOENT && !mayCreate) return openFailure(ErrorNumber::deviceUnavailable);
    if (err == ENOENT) err = missingPathErrno(system, path);
    return openFailure(errorNumberForErrno(err, false));
  }
  const int fd = static_cast<int>(opened.value);
  FileInfo info;
  if (const Status claimed = claim(system, fd, info); !claimed.ok()) return claimed;
  out.reset(new FileOutput(system, fd, false, info));
  return {};
}

Status FileOutput::openPort(System& system, const PortDestination& port, std::unique_ptr<FileOutput>& out) {
  out.reset();
  const SystemResult opened = openRetrying(system, port.device, O_WRONLY);
  if (opened.failed()) {
    if (opened.error == ENOENT) return openFailure(ErrorNumber::deviceUnavailable);
    return openFailure(errorNumberForErrno(opened.error, true));
  }
  const int fd = static_cast<int>(opened.value);
  FileInfo info;
  if (port.devicesOnly && (system.statOpen(fd, info).failed() || !info.characterDevice)) {
    static_cast<void>(system.close(fd));
    return openFailure(ErrorNumber::deviceUnavailable);
  }
  // A port bound to a plain file (as tests bind them) is a file like any
  // other.
  if (const Status claimed = claim(system, fd, info); !claimed.ok()) return claimed;
  out.reset(new FileOutput(system, fd, true, info));
  return {};
}

bool FileOutput::identity(std::uint64_t& device, std::uint64_t& inode) const {
  device = info_.device;
  inode = info_.inode;
  return fd_ >= 0;
}

void FileOutput::armInterruptReset(std::string_view bytes) {
  if (fd_ >= 0) signals::armPrinterReset(fd_, bytes);
}

Status FileOutput::append(std::string_view bytes) {
  if (fd_ < 0) return failure(ErrorNumber::badChannel, Operation::write);
  while (!bytes.empty()) {
    const std::size_t taken = std::min(bufferSize - pending_.size(), bytes.size());
    pending_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (pending_.size() == bufferSize) {
      if (const Status sent = flush(); !sent.ok()) return sent;
    }
  }
  return {};
}

Status FileOutput::flush() {
  if (fd_ < 0) return failure(ErrorNumber::badChannel, Operation::write);
  if (pending_.empty()) return {};
  const Status sent = sendAll(pending_);
  pending_.clear();
  return sent;
}

Status FileOutput::sendAll(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const SystemResult written = system_.write(fd_, bytes.data() + done, bytes.size() - done);
    if (written.failed()) {
      if (written.error == EINTR) continue;
      return failure(errorNumberForErrno(written.error, port_), Operation::write);
    }
    if (written.value == 0) return failure(ErrorNumber::shortWrite, Operation::write);
    done += static_cast<std::size_t>(written.value);
  }
  return {};
}

Status FileOutput::close() {
  if (fd_ < 0) return failure(ErrorNumber::badChannel, Operation::close);
  const Status sent = flush();
  const int fd = fd_;
  fd_ = -1;
  signals::disarmPrinterReset();
  // Linux frees the descriptor even when close reports a failure, so it is
  // never retried.
  if (const SystemResult closed = system_.close(fd); closed.failed() && closed.error != EINTR && sent.ok()) {
    return failure(errorNumberForErrno(closed.error, port_), Operation::close);
  }
  return sent;
}

}  // namespace folix
