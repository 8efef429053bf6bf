// A System for tests: every call goes to the real one, unless a rule says
// it fails. Rules can fail any call with any errno (once, a few times, or
// from some call on), stop the writes at byte N with ENOSPC, hand out reads
// and writes in short pieces, and run a step of the test right before a
// call, so that a file can vanish or be replaced between two calls.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "os/system.h"

namespace folix::testing {

// read is both readAt and readNext.
enum class Call {
  open,
  stat,
  statOpen,
  read,
  write,
  close,
  list,
  lock,
  truncate,
  statLink,
  realPath,
  makeFolder,
  rename,
  remove,
  sync,
};
inline constexpr std::size_t kCallKinds = static_cast<std::size_t>(Call::sync) + 1;

class FaultySystem final : public System {
 public:
  // From the matching call number after + 1 on, times calls fail with
  // error (times -1: every one). A call matches when it is of kind call
  // and, for the calls that take a path, the path ends with pathEnd (empty:
  // any path; calls on a descriptor match the path they were opened on).
  void fail(Call call, int error, std::string pathEnd = {}, int after = 0, int times = 1);
  // The writes on descriptors opened on a path ending with pathEnd take
  // bytes up to the limit counted over all of them, then fail with error.
  void limitWrites(std::int64_t limit, int error = ENOSPC, std::string pathEnd = {});
  // Reads and writes move at most this many bytes a call (0: no limit).
  std::size_t readPiece = 0;
  std::size_t writePiece = 0;
  // Runs before every call, with its kind and path (the opened path for the
  // calls on a descriptor).
  std::function<void(Call, const std::string&)> beforeCall;

  // Drops every rule and limit and forgets the bytes written; the counts
  // of calls stay.
  void reset();

  // The bytes that the reads delivered, on any descriptor.
  std::int64_t bytesRead = 0;

  // How many calls of this kind were made, failed ones included.
  int calls(Call call) const { return counts_[static_cast<std::size_t>(call)]; }
  // The bytes written so far on descriptors whose path ends with pathEnd.
  std::int64_t bytesWritten(const std::string& pathEnd = {}) const;
  // The paths of the descriptors opened through this system and not closed
  // since, in the order they were opened.
  std::vector<std::string> openPaths() const;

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
  // A rename matches by its target (to).
  SystemResult makeFolder(const std::string& path, unsigned mode) override;
  SystemResult renameFile(const std::string& from, const std::string& to) override;
  SystemResult syncFile(int fd) override;

 private:
  struct Rule {
    Call call;
    int error;
    std::string pathEnd;
    int after;
    int times;
    int seen = 0;
  };
  struct Limit {
    std::int64_t limit;
    int error;
    std::string pathEnd;
  };

  // Counts the call, runs beforeCall and gives the errno of the first rule
  // that fails it (0 for none).
  int enter(Call call, const std::string& path);
  std::string pathOf(int fd) const;

  PosixSystem real_;
  std::vector<Rule> rules_;
  std::vector<Limit> limits_;
  std::vector<std::pair<int, std::string>> open_;              // descriptor, path
  std::vector<std::pair<std::string, std::int64_t>> written_;  // path, bytes
  int counts_[kCallKinds] = {};
};

}  // namespace folix::testing
