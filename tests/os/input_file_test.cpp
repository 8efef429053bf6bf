// The text to print, read at byte positions: opened for reading only, its
// statuses on channel 1.
#include "os/input_file.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "os/files.h"
#include "support/faulty_system.h"
#include "support/temp_dir.h"

namespace folix {
namespace {

using testing::ScopedWorkingDir;
using testing::TempDir;

class InputFileTest : public ::testing::Test {
 protected:
  InputFileTest() : cwd(dir.path()) {}

  // The bytes from the 1-based position, as many as buffer holds.
  Status read(std::int64_t position, TextValue& buffer) {
    std::int64_t delivered = 0;
    return input.readAt(position, buffer, delivered);
  }
  std::int64_t lengthOf(InputFile& file) {
    std::int64_t length = -1;
    EXPECT_TRUE(file.length(length).ok());
    return length;
  }

  TempDir dir;
  ScopedWorkingDir cwd;
  testing::FaultySystem system;
  InputFile input{system};
};

// A file opened twice is refused with 55; every call on a file that is not
// open gives 52 on channel 1.
TEST_F(InputFileTest, OpenChecksThatTheFileIsNotOpenAlready) {
  dir.write("a.txt", "abc");
  InputFile never(system);
  const Status unopened = never.close();
  EXPECT_EQ(unopened.number(), ErrorNumber::badChannel);
  EXPECT_EQ(unopened.operation(), Operation::close);
  EXPECT_EQ(unopened.channel(), inputChannel);
  EXPECT_EQ(never.checkUnchanged(), Status(ErrorNumber::badChannel, Operation::read, inputChannel));

  EXPECT_TRUE(input.open("a.txt").ok());
  const Status twice = input.open("b.txt");
  EXPECT_EQ(twice.number(), ErrorNumber::channelAlreadyOpen);
  EXPECT_EQ(twice.operation(), Operation::open);
  EXPECT_EQ(twice.channel(), inputChannel);
  EXPECT_FALSE(dir.exists("b.txt")) << "a refused open creates nothing";
  EXPECT_EQ(lengthOf(input), 3) << "the file stays the one opened first";

  EXPECT_TRUE(input.close().ok());
  EXPECT_FALSE(input.isOpen());
  const Status again = input.close();
  EXPECT_EQ(again.number(), ErrorNumber::badChannel);
  EXPECT_EQ(again.operation(), Operation::close);
  EXPECT_EQ(again.channel(), inputChannel);
  EXPECT_TRUE(input.open("A.TXT").ok()) << "a closed file opens again";
}

TEST_F(InputFileTest, AMissingFileIsReportedAndNeverCreated) {
  const Status status = input.open("new.txt");
  EXPECT_EQ(status.number(), ErrorNumber::fileNotFound);
  EXPECT_FALSE(input.isOpen());
  EXPECT_FALSE(dir.exists("new.txt"));
}

// What a file watcher sees of one open and close of the input.
std::uint32_t closeEventsOfAnOpen(InputFile& input, const std::string& path) {
  const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watcher < 0) return 0;
  ::inotify_add_watch(watcher, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY);
  std::uint32_t seen = 0;
  if (input.open(path).ok() && input.close().ok()) {
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watcher, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      seen |= event->mask;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watcher);
  return seen;
}

TEST_F(InputFileTest, OpensForReadingOnly) {
  const std::string path = dir.write("script.sh", "#!/bin/sh\n");
  const std::uint32_t seen = closeEventsOfAnOpen(input, path);
  EXPECT_EQ(seen & (IN_CLOSE_WRITE | IN_MODIFY), 0u) << "a watcher saw a write";
  EXPECT_NE(seen & IN_CLOSE_NOWRITE, 0u);
}

TEST_F(InputFileTest, CheckUnchangedTellsAChangeOfLengthOrModificationTime) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> change;
    bool changed;
  } cases[] = {
      {"untouched", [](const std::string&) {}, false},
      {"read by another",
       [](const std::string& path) {
         std::string word;
         std::ifstream(path) >> word;
       },
       false},
      {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }, true},
      {"cut", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 3), 0); }, true},
      {"same length, new time",
       [](const std::string& path) {
         std::ofstream(path, std::ios::in | std::ios::out) << "X";
         const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 5}};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       },
       true},
      {"replaced by rename",
       [](const std::string& path) {
         std::ofstream(path + ".new") << "other text, other length";
         ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
       },
       false},
  };
  for (const auto& c : cases) {
    const std::string path = dir.write("watched.txt", "ten bytes!");
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    ASSERT_TRUE(input.open(path).ok()) << c.what;
    c.change(path);
    const Status status = input.checkUnchanged();
    EXPECT_EQ(status.number(), c.changed ? ErrorNumber::shortRead : ErrorNumber::none) << c.what;
    if (c.changed) {
      EXPECT_EQ(status.operation(), Operation::read) << c.what;
    }
    // The descriptor stays on the file that was opened, whatever the name
    // now reaches.
    TextValue buffer(10, ' ');
    std::int64_t delivered = 0;
    if (std::string(c.what) == "replaced by rename") {
      EXPECT_TRUE(input.readAt(1, buffer, delivered).ok());
      EXPECT_EQ(buffer, "ten bytes!");
    }
    EXPECT_TRUE(input.close().ok());
  }
}

// With every descriptor taken, a name that only a search of its folder can
// resolve (another letter case) is unknown, not missing.
TEST_F(InputFileTest, NoFreeDescriptorGives67ForANameThatNeedsAFolderSearch) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime opens files of its own while it checks a call;
  // with no descriptor left it reports a fault of its own instead.
  GTEST_SKIP() << "needs descriptors the sanitizer runtime takes";
#endif
  dir.write("notes.txt", "x");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int lowestFree = ::open("/dev/null", O_RDONLY);
    if (lowestFree < 0) ::_exit(100);
    ::close(lowestFree);
    const rlimit none{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
    if (::setrlimit(RLIMIT_NOFILE, &none) != 0) ::_exit(101);
    PosixSystem own;
    ErrorNumber lookup = ErrorNumber::none;
    if (fileExists(own, "NOTES.TXT", &lookup) || lookup != ErrorNumber::tooManyFiles) ::_exit(102);
    InputFile file(own);
    ::_exit(numberValue(file.open("NOTES.TXT").number()));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), numberValue(ErrorNumber::tooManyFiles));
}

TEST_F(InputFileTest, AReadOnlyFileOpensForReadingAndIsNeverWritten) {
  const std::string path = dir.write("locked.txt", "keep me");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_TRUE(input.open("LOCKED.TXT").ok());
  TextValue buffer(7, ' ');
  std::int64_t delivered = 0;
  EXPECT_TRUE(input.readAt(1, buffer, delivered).ok());
  EXPECT_EQ(delivered, 7);
  EXPECT_EQ(buffer, "keep me");
  EXPECT_EQ(dir.read("locked.txt"), "keep me");
}

TEST_F(InputFileTest, ReadAtFillsTheStartAndReportsAShortRead) {
  dir.write("ten.txt", "0123456789");
  ASSERT_TRUE(input.open("ten.txt").ok());
  std::int64_t delivered = -1;
  TextValue buffer = "abcdefghij";
  const Status shortRead = input.readAt(7, buffer, delivered);
  EXPECT_EQ(delivered, 4);
  EXPECT_EQ(buffer, "6789efghij");
  EXPECT_EQ(shortRead.number(), ErrorNumber::shortRead);
  EXPECT_EQ(shortRead.operation(), Operation::read);
  EXPECT_EQ(shortRead.channel(), inputChannel);

  TextValue whole(10, ' ');
  EXPECT_TRUE(input.readAt(1, whole, delivered).ok());
  EXPECT_EQ(delivered, 10);

  TextValue beyond = "xy";
  EXPECT_EQ(input.readAt(50, beyond, delivered).number(), ErrorNumber::shortRead);
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(beyond, "xy");

  // A file that is not open reads nothing.
  InputFile closed(system);
  TextValue untouched(2, ' ');
  EXPECT_EQ(closed.readAt(1, untouched, delivered).number(), ErrorNumber::badChannel);
  EXPECT_EQ(delivered, 0);
  ASSERT_TRUE(input.close().ok());
  EXPECT_EQ(input.readAt(1, untouched, delivered).number(), ErrorNumber::badChannel) << "nor one closed";
  EXPECT_EQ(delivered, 0);
}

TEST_F(InputFileTest, PositionsAndLengthsBeyond2GiB) {
  const std::string path = dir.write("sparse.txt", "");
  const std::int64_t length = (std::int64_t{1} << 32) + 10;  // past 4 GiB
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0);
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "\x0C", 1, static_cast<off_t>(length - 5)), 1);
  ::close(fd);

  ASSERT_TRUE(input.open("sparse.txt").ok());
  EXPECT_EQ(lengthOf(input), length);
  TextValue buffer(3, '?');
  std::int64_t delivered = 0;
  EXPECT_TRUE(input.readAt(length - 4, buffer, delivered).ok());
  EXPECT_EQ(delivered, 3);
  EXPECT_EQ(buffer, std::string("\x0C\0\0", 3));
}

TEST_F(InputFileTest, LengthOfAFileNotOpenIsZeroWith52) {
  std::int64_t length = -1;
  const Status status = input.length(length);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(status.number(), ErrorNumber::badChannel);
  EXPECT_EQ(status.operation(), Operation::length);
}

TEST_F(InputFileTest, FailedOpensGiveTheirNumbers) {
  dir.write("plain.txt", "x");
  const struct {
    const char* name;
    ErrorNumber number;
  } cases[] = {
      {"*.txt", ErrorNumber::badName},
      {"missing/x.txt", ErrorNumber::pathNotFound},
  };
  for (const auto& c : cases) {
    const Status status = input.open(c.name);
    EXPECT_EQ(status.number(), c.number) << c.name;
    EXPECT_EQ(status.operation(), Operation::open) << c.name;
    EXPECT_EQ(status.channel(), inputChannel) << c.name;
    EXPECT_FALSE(input.isOpen()) << c.name;
  }
  // Cut at its NUL, the name would reach plain.txt.
  EXPECT_EQ(input.open(std::string("plain.txt\0.prn", 14)).number(), ErrorNumber::badName);
  EXPECT_FALSE(input.isOpen());
  EXPECT_EQ(dir.read("plain.txt"), "x");
}

// The system refuses every open of the file, for writing and for reading,
// as it does for a user without read permission.
TEST_F(InputFileTest, UnreadableFileIsRefused) {
  const std::string path = dir.write("secret.txt", "x");
  system.fail(testing::Call::open, EACCES, "secret.txt", 0, -1);
  EXPECT_EQ(input.open(path).number(), ErrorNumber::accessDenied);
  EXPECT_EQ(system.calls(testing::Call::open), 1) << "for reading only, and no try to create it";
  EXPECT_FALSE(input.isOpen());
  EXPECT_EQ(dir.read("secret.txt"), "x");
}

TEST_F(InputFileTest, ReadingAFolderFails) {
  std::filesystem::create_directory(dir.file("folder"));
  ASSERT_TRUE(input.open("folder").ok()) << "a folder opens for reading";
  TextValue buffer(4, ' ');
  EXPECT_EQ(read(1, buffer).number(), ErrorNumber::accessDenied);
}

// A device or a FIFO has no length: 0.
TEST_F(InputFileTest, LengthOfAFifoIsZero) {
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A writer, so that the open for reading does not wait for one.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(input.open("fifo").ok());
  std::int64_t length = -1;
  EXPECT_TRUE(input.length(length).ok());
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(input.close().ok());
  ::close(writer);
  ::close(reader);
}

// Every file opens a descriptor of its own and its close frees it: none is
// left behind.
TEST_F(InputFileTest, EveryFileClosesItsOwnDescriptor) {
  dir.write("a.txt", "a");
  InputFile second(system);
  EXPECT_TRUE(input.open("a.txt").ok());
  EXPECT_TRUE(second.open("a.txt").ok());
  EXPECT_TRUE(input.close().ok());
  EXPECT_TRUE(second.close().ok());
  EXPECT_FALSE(input.isOpen());
  EXPECT_FALSE(second.isOpen());
  EXPECT_EQ(system.calls(testing::Call::close), system.calls(testing::Call::open));
  {
    InputFile dropped(system);
    EXPECT_TRUE(dropped.open("a.txt").ok());
  }
  EXPECT_EQ(system.calls(testing::Call::close), system.calls(testing::Call::open)) << "a file let go closes too";
}

TEST_F(InputFileTest, DescriptorsAreClosedOnExec) {
  dir.write("a.txt", "a");
  ASSERT_TRUE(input.open("a.txt").ok());
  bool sawCloseOnExec = false;
  for (int fd = 3; fd < 64; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) continue;
    char link[256] = {};
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
    if (n > 0 && std::string(link, static_cast<std::size_t>(n)) == dir.file("a.txt")) {
      sawCloseOnExec = (flags & FD_CLOEXEC) != 0;
    }
  }
  EXPECT_TRUE(sawCloseOnExec);
}

}  // namespace
}  // namespace folix
