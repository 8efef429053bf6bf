#include "output/file_output.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "os/failure_words.h"
#include "os/files.h"
#include "os/name_resolution.h"
#include "os/signals.h"

namespace folix {

namespace {

Status openFailure(ErrorNumber number, std::string words) {
  return Status(number, Operation::open, printerChannel, std::move(words));
}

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

// True when an open without blocking failed only because it would have had
// to wait: a FIFO that no process has open for reading (ENXIO, fifo set), or
// a device that is not ready (EAGAIN).
bool wouldBlock(System& system, const std::string& path, int err, bool& fifo) {
  fifo = false;
  if (err == EAGAIN || err == EWOULDBLOCK) return true;
  if (err != ENXIO) return false;
  FileInfo info;
  fifo = !system.statPath(path, info).failed() && info.fifo;
  return fifo;
}

// Opens path for writing without ever blocking in the open; while it would
// block, rules.wait decides. A wait that ends the open leaves its status in
// waited; otherwise the open's own result comes back, and the descriptor
// writes as descriptors do (blocking).
SystemResult openWithoutBlocking(System& system, const std::string& path, int flags, const OpenRules& rules,
                                 const std::string& shown, Status& waited) {
  for (;;) {
    const SystemResult opened = openRetrying(system, path, flags | O_NONBLOCK);
    bool fifo = false;
    if (opened.failed() && wouldBlock(system, path, opened.error, fifo)) {
      waited = rules.wait
                   ? rules.wait(fifo)
                   : openFailure(ErrorNumber::deviceTimedOut, fifo ? "Nobody reads " + shown : shown + " is not ready");
      if (waited.ok()) continue;
      return opened;
    }
    if (opened.failed()) return opened;
    const int fd = static_cast<int>(opened.value);
    if (const SystemResult blocking = system.setBlocking(fd); blocking.failed()) {
      static_cast<void>(system.close(fd));
      return blocking;
    }
    return opened;
  }
}

// Takes the lock and empties a regular file, once it is known not to be
// the input; on failure (or refusal) the descriptor is closed.
Status claim(System& system, int fd, FileInfo& info, const OpenRules& rules, const std::string& shown) {
  auto failure = [&](ErrorNumber number, std::string words) {
    static_cast<void>(system.close(fd));
    return openFailure(number, std::move(words));
  };
  if (const SystemResult stat = system.statOpen(fd, info); stat.failed()) {
    return failure(errorNumberForErrno(stat.error, false), "Cannot look at " + shown + ": " + systemWords(stat.error));
  }
  // What is open is compared, not the names: no spelling, link or
  // /proc/self/fd entry gets past it.
  if (rules.input && FileIdentity{info.device, info.inode} == *rules.input) {
    static_cast<void>(system.close(fd));
    return Status::refused(shown + " is the file being printed");
  }
  // A device or FIFO has nothing to empty and no job of its own to guard.
  if (!info.regular) return {};
  // The lock comes before the emptying: a job that finds the file held
  // changes nothing in it.
  if (const SystemResult locked = system.lockExclusive(fd); locked.failed()) {
    if (locked.error == EWOULDBLOCK) return failure(ErrorNumber::fileLocked, "Another job is writing " + shown);
    return failure(errorNumberForErrno(locked.error, false), "Cannot lock " + shown + ": " + systemWords(locked.error));
  }
  if (const SystemResult emptied = system.truncate(fd); emptied.failed()) {
    return failure(errorNumberForErrno(emptied.error, false),
                   "Cannot empty " + shown + ": " + systemWords(emptied.error));
  }
  return {};
}

// A port's own words where a printer says more than a file would; no
// folder on the way is looked for (the device is the port's, not a name
// the user typed).
std::string portOpenWords(System& system, int err, const std::string& shown) {
  switch (err) {
    case ENOSPC: return shown + " reports no paper";
    case EIO: return shown + " reports a fault";
    case ENXIO:
    case ENODEV: return "No printer answers at " + shown;
    case ENOTDIR: return "Cannot open " + shown + ": " + systemWords(err);
    default: return openFailureWords(system, err, shown, OpenFor::writing, false);
  }
}

}  // namespace

FileOutput::FileOutput(System& system, int fd, bool port, FileInfo info, std::string shown)
    : system_(system), fd_(fd), port_(port), info_(info), shown_(std::move(shown)) {
  pending_.reserve(bufferSize);
}

FileOutput::~FileOutput() {
  if (fd_ < 0) return;
  signals::disarmPrinterReset();
  // Nothing is left to report a failed close to.
  static_cast<void>(system_.close(fd_));
}

Status FileOutput::openFile(System& system, const FileDestination& file, const OpenRules& rules,
                            std::unique_ptr<FileOutput>& out) {
  out.reset();
  const std::string_view name = file.name;
  const std::string shown = shownName(name);
  if (holdsNul(name)) return openFailure(ErrorNumber::badName, "The name holds a NUL byte");
  if (hasWildcards(name)) return openFailure(ErrorNumber::badName, shown + " holds * or ?: give the name in full");
  const std::string path = exactPath(name);
  if (path.empty()) return openFailure(ErrorNumber::fileNotFound, "No output name was given");

  const bool mayCreate = !onDeviceFileSystem(system, path);
  // Emptied only once the lock is held (claim).
  Status waited;
  const SystemResult opened =
      openWithoutBlocking(system, path, mayCreate ? O_WRONLY | O_CREAT : O_WRONLY, rules, shown, waited);
  if (!waited.ok()) return waited;
  if (opened.failed()) {
    int err = opened.error;
    if (err == ENOENT && !mayCreate) {
      return openFailure(ErrorNumber::deviceUnavailable, shown + " does not exist, and nothing is created in /dev");
    }
    if (err == ENOENT) err = missingPathErrno(system, path);
    return openFailure(errorNumberForErrno(err, false), openFailureWords(system, err, name, OpenFor::writing, false));
  }
  const int fd = static_cast<int>(opened.value);
  FileInfo info;
  if (const Status claimed = claim(system, fd, info, rules, shown); !claimed.ok()) return claimed;
  out.reset(new FileOutput(system, fd, false, info, shown));
  return {};
}

Status FileOutput::openPort(System& system, const PortDestination& port, const OpenRules& rules,
                            std::unique_ptr<FileOutput>& out) {
  out.reset();
  const std::string shown = port.port + " (" + port.device + ")";
  Status waited;
  const SystemResult opened = openWithoutBlocking(system, port.device, O_WRONLY, rules, shown, waited);
  if (!waited.ok()) return waited;
  if (opened.failed()) {
    if (opened.error == ENOENT) return openFailure(ErrorNumber::deviceUnavailable, "No printer port " + shown);
    return openFailure(errorNumberForErrno(opened.error, true), portOpenWords(system, opened.error, shown));
  }
  const int fd = static_cast<int>(opened.value);
  FileInfo info;
  if (port.devicesOnly && (system.statOpen(fd, info).failed() || !info.characterDevice)) {
    static_cast<void>(system.close(fd));
    return openFailure(ErrorNumber::deviceUnavailable, shown + " is not a printer device");
  }
  // A port bound to a plain file (as tests bind them) is a file like any
  // other.
  if (const Status claimed = claim(system, fd, info, rules, shown); !claimed.ok()) return claimed;
  out.reset(new FileOutput(system, fd, true, info, shown));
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
  if (fd_ < 0) return Status(ErrorNumber::badChannel, Operation::write, printerChannel);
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
  if (fd_ < 0) return Status(ErrorNumber::badChannel, Operation::write, printerChannel);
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
      return failure(errorNumberForErrno(written.error, port_), Operation::write, written.error);
    }
    if (written.value == 0) return failure(ErrorNumber::shortWrite, Operation::write, 0);
    done += static_cast<std::size_t>(written.value);
  }
  return {};
}

Status FileOutput::close() {
  if (fd_ < 0) return Status(ErrorNumber::badChannel, Operation::close, printerChannel);
  const Status sent = flush();
  const int fd = fd_;
  fd_ = -1;
  signals::disarmPrinterReset();
  // Linux frees the descriptor even when close reports a failure, so it is
  // never retried.
  if (const SystemResult closed = system_.close(fd); closed.failed() && closed.error != EINTR && sent.ok()) {
    return failure(errorNumberForErrno(closed.error, port_), Operation::close, closed.error);
  }
  return sent;
}

Status FileOutput::failure(ErrorNumber number, Operation operation, int err) const {
  std::string words;
  switch (err) {
    case 0: words = shown_ + " took no more bytes"; break;
    case ENOSPC: words = port_ ? shown_ + " reports no paper" : "The disk under " + shown_ + " is full"; break;
    case EDQUOT: words = "The disk quota for " + shown_ + " is used up"; break;
    case EPIPE: words = "Nobody reads " + shown_ + " any more"; break;
    case ETIMEDOUT: words = shown_ + " did not take the data in time"; break;
    default:
      if (port_ && err == EIO) {
        words = shown_ + " reports a fault";
      } else {
        words = (operation == Operation::close ? "Closing " : "Writing ") + shown_ + " failed: " + systemWords(err);
      }
  }
  return Status(number, operation, printerChannel, std::move(words));
}

}  // namespace folix
