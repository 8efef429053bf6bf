#include "preview/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace folix::preview {

namespace {

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string defaultPdfName(const std::string& input) {
  const std::size_t slash = input.find_last_of('/');
  const std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && dot > 0;
  return (hasExtension ? base.substr(0, dot) : base) + ".pdf";
}

std::string pngName(const std::string& dir, std::size_t number, std::size_t total) {
  const int digits = std::max(3, static_cast<int>(std::to_string(total).size()));
  char name[48];
  std::snprintf(name, sizeof name, "side-%0*zu.png", digits, number);
  return dir + (dir.ends_with('/') ? "" : "/") + name;
}

std::optional<std::string> OutputFiles::check(const std::string& path) const {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (info.st_dev == input_.device && info.st_ino == input_.inode) {
    return "the output " + path + " is the input itself; name another output";
  }
  if (S_ISDIR(info.st_mode)) return "the output " + path + " is a folder; name a file";
  return std::nullopt;
}

std::optional<std::string> OutputFiles::makeFolder(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) == 0) {
    madeFolder_ = dir;
    return std::nullopt;
  }
  if (errno != EEXIST) return systemError("cannot make the folder " + dir);
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return dir + " is not a folder";
  return std::nullopt;
}

std::optional<std::string> OutputFiles::begin(const std::string& path, std::string& temporary) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = folder + "." + name + ".XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return systemError("cannot write " + path);
  ::close(fd);
  temporaries_.push_back(pattern);
  temporary = pattern;
  return std::nullopt;
}

std::optional<std::string> OutputFiles::commit(const std::string& temporary, const std::string& path) {
  // Files are made as the umask says, not with mkstemp's owner-only mode.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(temporary.c_str(), 0666 & ~mask);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return systemError("cannot write " + path);
  std::erase(temporaries_, temporary);
  made_.push_back(path);
  return std::nullopt;
}

std::optional<std::string> OutputFiles::writeWhole(const std::string& path, const std::string& bytes) {
  std::string temporary;
  if (auto bad = begin(path, temporary)) return bad;
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return systemError("cannot write " + path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string bad = systemError("cannot write " + path);
      ::close(fd);
      return bad;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return systemError("cannot write " + path);
  return commit(temporary, path);
}

void OutputFiles::keep() {
  made_.clear();
  madeFolder_.clear();
}

void OutputFiles::discard() {
  for (const std::string& path : temporaries_) ::unlink(path.c_str());
  for (const std::string& path : made_) ::unlink(path.c_str());
  if (!madeFolder_.empty()) ::rmdir(madeFolder_.c_str());
  temporaries_.clear();
  made_.clear();
  madeFolder_.clear();
}

}  // namespace folix::preview
