// The system calls behind every file the program touches, as one interface:
// the POSIX implementation runs them, and a test double can make any of them
// fail. Nothing else of the program reaches the file system. Every call
// reports a failure as the errno it met, never by throwing, and none retries
// after a signal (EINTR): the caller decides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace folix {

// value is the call's result (a descriptor, a byte count); error is 0 on
// success and the errno otherwise, when value means nothing.
struct [[nodiscard]] SystemResult {
  std::int64_t value = 0;
  int error = 0;

  bool failed() const { return error != 0; }
};

struct FileInfo {
  bool regular = false;
  bool folder = false;
  bool characterDevice = false;
  bool fifo = false;
  std::int64_t size = 0;  // bytes, for a regular file
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The last change of the content, in nanoseconds since the epoch.
  std::int64_t modified = 0;
};

class System {
 public:
  virtual ~System() = default;

  // open(2) of path with flags, close-on-exec added; mode is for a file the
  // call creates. value: the new descriptor.
  virtual SystemResult openFile(const std::string& path, int flags, unsigned mode) = 0;
  // stat(2), links followed. info is set only on success.
  virtual SystemResult statPath(const std::string& path, FileInfo& info) = 0;
  // lstat(2): the entry itself, a link not followed.
  virtual SystemResult statLink(const std::string& path, FileInfo& info) = 0;
  // realpath(3): the absolute path with every link and "." or ".." taken
  // out. resolved is set only on success.
  virtual SystemResult realPath(const std::string& path, std::string& resolved) = 0;
  // fstat(2) of an open descriptor.
  virtual SystemResult statOpen(int fd, FileInfo& info) = 0;
  // pread(2): up to size bytes from offset (0-based) into buffer. value: the
  // bytes read, 0 at the end of the file; fewer than size is no failure.
  virtual SystemResult readAt(int fd, char* buffer, std::size_t size, std::int64_t offset) = 0;
  // read(2): up to size bytes from where the descriptor stands (a pipe, a
  // terminal). value: the bytes read, 0 at the end of the input.
  virtual SystemResult readNext(int fd, char* buffer, std::size_t size) = 0;
  // write(2) of up to size bytes. value: the bytes taken, which may be
  // fewer than size.
  virtual SystemResult write(int fd, const char* bytes, std::size_t size) = 0;
  // close(2). The descriptor is free afterwards even when this fails.
  virtual SystemResult close(int fd) = 0;
  // flock(2) of an exclusive lock without waiting: EWOULDBLOCK when another
  // open of the file holds one. The lock goes with the descriptor's close.
  virtual SystemResult lockExclusive(int fd) = 0;
  // ftruncate(2) to length 0.
  virtual SystemResult truncate(int fd) = 0;
  // unlink(2) of path.
  virtual SystemResult removeFile(const std::string& path) = 0;
  // The entry names of folder, "." and ".." left out, in the order the
  // system gives them. names is set only on success.
  virtual SystemResult listFolder(const std::string& folder, std::vector<std::string>& names) = 0;
  // mkdir(2) of one folder with mode (less the umask); EEXIST when
  // something of that name is there.
  virtual SystemResult makeFolder(const std::string& path, unsigned mode) = 0;
  // rename(2): to is replaced at once, so that a reader sees the old file
  // or the new one, never a part.
  virtual SystemResult renameFile(const std::string& from, const std::string& to) = 0;
  // fsync(2): what was written to fd is on the disk when it succeeds.
  virtual SystemResult syncFile(int fd) = 0;
};

// The calls of this machine.
class PosixSystem final : public System {
 public:
  SystemResult openFile(const std::string& path, int flags, unsigned mode) override;
  SystemResult statPath(const std::string& path, FileInfo& info) override;
  SystemResult statLink(const std::string& path, FileInfo& info) override;
  SystemResult realPath(const std::string& path, std::string& resolved) override;
  SystemResult statOpen(int fd, FileInfo& info) override;
  SystemResult readAt(int fd, char* buffer, std::size_t size, std::int64_t offset) override;
  SystemResult readNext(int fd, char* buffer, std::size_t size) override;
  SystemResult write(int fd, const char* bytes, std::size_t size) override;
  SystemResult close(int fd) override;
  SystemResult lockExclusive(int fd) override;
  SystemResult truncate(int fd) override;
  SystemResult removeFile(const std::string& path) override;
  SystemResult listFolder(const std::string& folder, std::vector<std::string>& names) override;
  SystemResult makeFolder(const std::string& path, unsigned mode) override;
  SystemResult renameFile(const std::string& from, const std::string& to) override;
  SystemResult syncFile(int fd) override;
};

// The whole of a small file (a configuration file), at most limit bytes;
// a longer file gives EFBIG. The calls go through system.
SystemResult readSmallFile(System& system, const std::string& path, std::string& content, std::size_t limit = 1 << 20);

}  // namespace folix
