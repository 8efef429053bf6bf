#include "support/faulty_system.h"

#include <algorithm>
#include <cerrno>

namespace folix::testing {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

void FaultySystem::fail(Call call, int error, std::string pathEnd, int after, int times) {
  rules_.push_back({call, error, std::move(pathEnd), after, times});
}

void FaultySystem::limitWrites(std::int64_t limit, int error, std::string pathEnd) {
  limits_.push_back({limit, error, std::move(pathEnd)});
}

void FaultySystem::reset() {
  rules_.clear();
  limits_.clear();
  written_.clear();
  readPiece = writePiece = 0;
  beforeCall = nullptr;
}

std::int64_t FaultySystem::bytesWritten(const std::string& pathEnd) const {
  std::int64_t total = 0;
  for (const auto& [path, bytes] : written_) {
    if (endsWith(path, pathEnd)) total += bytes;
  }
  return total;
}

std::vector<std::string> FaultySystem::openPaths() const {
  std::vector<std::string> paths;
  for (const auto& entry : open_) paths.push_back(entry.second);
  return paths;
}

int FaultySystem::enter(Call call, const std::string& path) {
  ++counts_[static_cast<std::size_t>(call)];
  if (beforeCall) beforeCall(call, path);
  for (Rule& rule : rules_) {
    if (rule.call != call || !endsWith(path, rule.pathEnd)) continue;
    const int number = ++rule.seen;
    if (number > rule.after && (rule.times < 0 || number <= rule.after + rule.times)) return rule.error;
  }
  return 0;
}

std::string FaultySystem::pathOf(int fd) const {
  for (const auto& [open, path] : open_) {
    if (open == fd) return path;
  }
  return {};
}

SystemResult FaultySystem::openFile(const std::string& path, int flags, unsigned mode) {
  if (const int error = enter(Call::open, path)) return {0, error};
  const SystemResult opened = real_.openFile(path, flags, mode);
  if (!opened.failed()) open_.emplace_back(static_cast<int>(opened.value), path);
  return opened;
}

SystemResult FaultySystem::statPath(const std::string& path, FileInfo& info) {
  if (const int error = enter(Call::stat, path)) return {0, error};
  return real_.statPath(path, info);
}

SystemResult FaultySystem::statLink(const std::string& path, FileInfo& info) {
  if (const int error = enter(Call::statLink, path)) return {0, error};
  return real_.statLink(path, info);
}

SystemResult FaultySystem::realPath(const std::string& path, std::string& resolved) {
  if (const int error = enter(Call::realPath, path)) return {0, error};
  return real_.realPath(path, resolved);
}

SystemResult FaultySystem::statOpen(int fd, FileInfo& info) {
  if (const int error = enter(Call::statOpen, pathOf(fd))) return {0, error};
  return real_.statOpen(fd, info);
}

SystemResult FaultySystem::readAt(int fd, char* buffer, std::size_t size, std::int64_t offset) {
  if (const int error = enter(Call::read, pathOf(fd))) return {0, error};
  if (readPiece != 0) size = std::min(size, readPiece);
  const SystemResult read = real_.readAt(fd, buffer, size, offset);
  if (!read.failed()) bytesRead += read.value;
  return read;
}

SystemResult FaultySystem::readNext(int fd, char* buffer, std::size_t size) {
  if (const int error = enter(Call::read, pathOf(fd))) return {0, error};
  if (readPiece != 0) size = std::min(size, readPiece);
  const SystemResult read = real_.readNext(fd, buffer, size);
  if (!read.failed()) bytesRead += read.value;
  return read;
}

SystemResult FaultySystem::write(int fd, const char* bytes, std::size_t size) {
  const std::string path = pathOf(fd);
  if (const int error = enter(Call::write, path)) return {0, error};
  if (writePiece != 0) size = std::min(size, writePiece);
  for (const Limit& limit : limits_) {
    if (!endsWith(path, limit.pathEnd)) continue;
    const std::int64_t room = limit.limit - bytesWritten(limit.pathEnd);
    if (room <= 0) return {0, limit.error};
    size = std::min(size, static_cast<std::size_t>(room));
  }
  const SystemResult written = real_.write(fd, bytes, size);
  if (!written.failed()) written_.emplace_back(path, written.value);
  return written;
}

SystemResult FaultySystem::close(int fd) {
  const std::string path = pathOf(fd);
  std::erase_if(open_, [fd](const auto& entry) { return entry.first == fd; });
  if (const int error = enter(Call::close, path)) {
    // The descriptor is free even so, as Linux has it.
    static_cast<void>(real_.close(fd));
    return {0, error};
  }
  return real_.close(fd);
}

SystemResult FaultySystem::lockExclusive(int fd) {
  if (const int error = enter(Call::lock, pathOf(fd))) return {0, error};
  return real_.lockExclusive(fd);
}

SystemResult FaultySystem::truncate(int fd) {
  if (const int error = enter(Call::truncate, pathOf(fd))) return {0, error};
  return real_.truncate(fd);
}

SystemResult FaultySystem::removeFile(const std::string& path) {
  if (const int error = enter(Call::remove, path)) return {0, error};
  return real_.removeFile(path);
}

SystemResult FaultySystem::listFolder(const std::string& folder, std::vector<std::string>& names) {
  if (const int error = enter(Call::list, folder)) return {0, error};
  return real_.listFolder(folder, names);
}

SystemResult FaultySystem::makeFolder(const std::string& path, unsigned mode) {
  if (const int error = enter(Call::makeFolder, path)) return {0, error};
  return real_.makeFolder(path, mode);
}

SystemResult FaultySystem::renameFile(const std::string& from, const std::string& to) {
  if (const int error = enter(Call::rename, to)) return {0, error};
  return real_.renameFile(from, to);
}

SystemResult FaultySystem::syncFile(int fd) {
  if (const int error = enter(Call::sync, pathOf(fd))) return {0, error};
  return real_.syncFile(fd);
}

}  // namespace folix::testing
