#include "os/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace folix {

namespace {

SystemResult fromCall(std::int64_t value) {
  if (value < 0) return {0, errno};
  return {value, 0};
}

FileInfo infoOf(const struct stat& s) {
  FileInfo info;
  info.regular = S_ISREG(s.st_mode);
  info.folder = S_ISDIR(s.st_mode);
  info.characterDevice = S_ISCHR(s.st_mode);
  info.fifo = S_ISFIFO(s.st_mode);
  info.size = static_cast<std::int64_t>(s.st_size);
  info.device = static_cast<std::uint64_t>(s.st_dev);
  info.inode = static_cast<std::uint64_t>(s.st_ino);
  info.modified =
      static_cast<std::int64_t>(s.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(s.st_mtim.tv_nsec);
  return info;
}

}  // namespace

SystemResult PosixSystem::openFile(const std::string& path, int flags, unsigned mode) {
  return fromCall(::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode)));
}

SystemResult PosixSystem::statPath(const std::string& path, FileInfo& info) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return {0, errno};
  info = infoOf(s);
  return {};
}

SystemResult PosixSystem::statLink(const std::string& path, FileInfo& info) {
  struct stat s {};
  if (::lstat(path.c_str(), &s) != 0) return {0, errno};
  info = infoOf(s);
  return {};
}

SystemResult PosixSystem::realPath(const std::string& path, std::string& resolved) {
  char* found = ::realpath(path.c_str(), nullptr);
  if (found == nullptr) return {0, errno};
  resolved = found;
  std::free(found);
  return {};
}

SystemResult PosixSystem::statOpen(int fd, FileInfo& info) {
  struct stat s {};
  if (::fstat(fd, &s) != 0) return {0, errno};
  info = infoOf(s);
  return {};
}

SystemResult PosixSystem::readAt(int fd, char* buffer, std::size_t size, std::int64_t offset) {
  return fromCall(::pread(fd, buffer, size, static_cast<off_t>(offset)));
}

SystemResult PosixSystem::readNext(int fd, char* buffer, std::size_t size) {
  return fromCall(::read(fd, buffer, size));
}

SystemResult PosixSystem::write(int fd, const char* bytes, std::size_t size) {
  return fromCall(::write(fd, bytes, size));
}

SystemResult PosixSystem::close(int fd) { return fromCall(::close(fd)); }

SystemResult PosixSystem::lockExclusive(int fd) { return fromCall(::flock(fd, LOCK_EX | LOCK_NB)); }

SystemResult PosixSystem::truncate(int fd) { return fromCall(::ftruncate(fd, 0)); }

SystemResult PosixSystem::removeFile(const std::string& path) { return fromCall(::unlink(path.c_str())); }

SystemResult PosixSystem::listFolder(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return {0, errno};
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") found.push_back(name);
  }
  ::closedir(dir);
  names = std::move(found);
  return {};
}

SystemResult PosixSystem::makeFolder(const std::string& path, unsigned mode) {
  return fromCall(::mkdir(path.c_str(), static_cast<mode_t>(mode)));
}

SystemResult PosixSystem::renameFile(const std::string& from, const std::string& to) {
  return fromCall(::rename(from.c_str(), to.c_str()));
}

SystemResult PosixSystem::syncFile(int fd) { return fromCall(::fsync(fd)); }

SystemResult readSmallFile(System& system, const std::string& path, std::string& content, std::size_t limit) {
  SystemResult opened;
  do {
    opened = system.openFile(path, O_RDONLY, 0);
  } while (opened.error == EINTR);
  if (opened.failed()) return opened;
  const int fd = static_cast<int>(opened.value);
  std::string bytes;
  char chunk[4096];
  SystemResult result;
  for (;;) {
    const SystemResult read = system.readAt(fd, chunk, sizeof chunk, static_cast<std::int64_t>(bytes.size()));
    if (read.error == EINTR) continue;
    if (read.failed()) {
      result = read;
      break;
    }
    if (read.value == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(read.value));
    if (bytes.size() > limit) {
      result = {0, EFBIG};
      break;
    }
  }
  static_cast<void>(system.close(fd));
  if (!result.failed()) content = std::move(bytes);
  return result;
}

}  // namespace folix
