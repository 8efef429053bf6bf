#include "output/channel_table.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "os/name_resolution.h"
#include "support/faulty_system.h"
#include "support/temp_dir.h"

namespace folix {
namespace {

using testing::ScopedWorkingDir;
using testing::TempDir;

class ChannelTableTest : public ::testing::Test {
 protected:
  ChannelTableTest() : cwd(dir.path()), channels(system, {dir.file("port1"), dir.file("port2")}) {}

  // The bytes from the 1-based position, as many as buffer holds.
  Status read(int channel, std::int64_t position, TextValue& buffer) {
    std::int64_t delivered = 0;
    return channels.readAt(channel, position, buffer, delivered);
  }
  std::int64_t lengthOf(int channel) {
    std::int64_t length = -1;
    EXPECT_TRUE(channels.channelLength(channel, length).ok());
    return length;
  }

  TempDir dir;
  ScopedWorkingDir cwd;
  testing::FaultySystem system;
  ChannelTable channels;
};

TEST_F(ChannelTableTest, FileExistsCountsRegularFilesOnly) {
  dir.write("notes.txt", "x");
  dir.write(".hidden", "x");
  std::filesystem::create_directory(dir.file("folder"));
  std::filesystem::create_symlink("notes.txt", dir.file("link.txt"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);

  const struct {
    const char* name;
    bool exists;
  } cases[] = {
      {"notes.txt", true}, {"NOTES.TXT", true},  {"Notes.Txt ", true}, {"notes.txt   ", true}, {".hidden", true},
      {"link.txt", true},  {"folder", false},    {"fifo", false},      {"missing.txt", false}, {"", false},
      {"   ", false},      {"NOTES.*", true},    {"n?tes.TXT", true},  {"*.doc", false},       {"fold*", false},
      {"*", true},         {"/dev/null", false}, {"LPT1", false},      {"lpt2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(channels.fileExists(c.name), c.exists) << '"' << c.name << '"';
  // The system would stop reading the name at the NUL and find notes.txt.
  EXPECT_FALSE(channels.fileExists(std::string("notes.txt\0.prn", 14)));
}

TEST_F(ChannelTableTest, NamesResolveWithoutRegardToCaseAndWithBackslashes) {
  std::filesystem::create_directories(dir.file("Docs/Sub"));
  dir.write("Docs/Sub/Notes.txt", "hello");
  EXPECT_TRUE(channels.fileExists("DOCS\\SUB\\NOTES.TXT"));
  EXPECT_TRUE(channels.fileExists("docs/sub/notes.txt"));
  EXPECT_EQ(resolveName("DOCS\\SUB\\NOTES.TXT "), "Docs/Sub/Notes.txt");
  EXPECT_EQ(resolveName("docs\\new.txt"), "Docs/new.txt") << "a new file keeps its name as given";
  EXPECT_EQ(resolveName(dir.file("DOCS")), dir.file("Docs"));

  // With two spellings in one folder, the exact one wins, then byte order.
  dir.write("Same.txt", "1");
  dir.write("SAME.TXT", "2");
  EXPECT_EQ(resolveName("Same.txt"), "Same.txt");
  EXPECT_EQ(resolveName("same.txt"), "SAME.TXT");
}

TEST_F(ChannelTableTest, OpenChecksTheChannelNumberAndThatItIsFree) {
  dir.write("a.txt", "abc");
  const Status zero = channels.openChannel(0, "a.txt", OpenMode::binary);
  EXPECT_EQ(zero.number(), ErrorNumber::badChannel);
  EXPECT_EQ(zero.operation(), Operation::open);
  EXPECT_EQ(zero.channel(), 0);
  EXPECT_EQ(channels.openChannel(16, "a.txt", OpenMode::binary).number(), ErrorNumber::badChannel);

  EXPECT_TRUE(channels.openChannel(1, "a.txt", OpenMode::binary).ok());
  EXPECT_EQ(channels.openChannel(1, "b.txt", OpenMode::output).number(), ErrorNumber::channelAlreadyOpen);
  EXPECT_FALSE(dir.exists("b.txt")) << "a refused open creates nothing";
  EXPECT_EQ(lengthOf(1), 3) << "the channel stays on its file";

  EXPECT_TRUE(channels.closeChannel(1).ok());
  EXPECT_FALSE(channels.isOpen(1));
  const Status again = channels.closeChannel(1);
  EXPECT_EQ(again.number(), ErrorNumber::badChannel);
  EXPECT_EQ(again.operation(), Operation::close);
  EXPECT_EQ(again.channel(), 1);
  EXPECT_TRUE(channels.openChannel(1, "A.TXT", OpenMode::binary).ok()) << "a closed channel opens again";
}

TEST_F(ChannelTableTest, BinaryModeReportsAMissingFileAndNeverCreatesIt) {
  const Status status = channels.openChannel(3, "new.txt", OpenMode::binary);
  EXPECT_EQ(status.number(), ErrorNumber::fileNotFound);
  EXPECT_FALSE(channels.isOpen(3));
  EXPECT_FALSE(dir.exists("new.txt"));
}

// What a file watcher sees of one open and close of the file on channel 1.
std::uint32_t closeEventsOfAnOpen(ChannelTable& channels, const std::string& path, OpenMode mode) {
  const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watcher < 0) return 0;
  ::inotify_add_watch(watcher, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY);
  std::uint32_t seen = 0;
  if (channels.openChannel(1, path, mode).ok() && channels.closeChannel(1).ok()) {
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

TEST_F(ChannelTableTest, BinaryModeOpensForReadingOnly) {
  const std::string path = dir.write("script.sh", "#!/bin/sh\n");
  const std::uint32_t seen = closeEventsOfAnOpen(channels, path, OpenMode::binary);
  EXPECT_EQ(seen & (IN_CLOSE_WRITE | IN_MODIFY), 0u) << "a watcher saw a write";
  EXPECT_NE(seen & IN_CLOSE_NOWRITE, 0u);
}

TEST_F(ChannelTableTest, CheckUnchangedTellsAChangeOfLengthOrModificationTime) {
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
    ASSERT_TRUE(channels.openChannel(1, path, OpenMode::binary).ok()) << c.what;
    c.change(path);
    const Status status = channels.checkUnchanged(1);
    EXPECT_EQ(status.number(), c.changed ? ErrorNumber::shortRead : ErrorNumber::none) << c.what;
    if (c.changed) {
      EXPECT_EQ(status.operation(), Operation::read) << c.what;
    }
    // The descriptor stays on the file that was opened, whatever the name
    // now reaches.
    TextValue buffer(10, ' ');
    std::int64_t delivered = 0;
    if (std::string(c.what) == "replaced by rename") {
      EXPECT_TRUE(channels.readAt(1, 1, buffer, delivered).ok());
      EXPECT_EQ(buffer, "ten bytes!");
    }
    EXPECT_TRUE(channels.closeChannel(1).ok());
  }
}

TEST_F(ChannelTableTest, OutputFileIsLockedUntilItsChannelCloses) {
  dir.write("out.prn", "the first job's booklet");
  ASSERT_TRUE(channels.openChannel(2, "out.prn", OpenMode::output).ok());
  ASSERT_TRUE(channels.writeChannel(2, "first").ok());
  ASSERT_TRUE(channels.flushChannel(2).ok()) << "in the file, not only in the buffer";

  PosixSystem otherSystem;
  ChannelTable otherJob(otherSystem, {});
  const Status second = otherJob.openChannel(2, "OUT.PRN", OpenMode::output);
  EXPECT_EQ(second.number(), ErrorNumber::fileLocked);
  EXPECT_EQ(second.operation(), Operation::open);
  EXPECT_FALSE(otherJob.isOpen(2));
  EXPECT_EQ(dir.read("out.prn"), "first") << "the second job changed nothing";

  EXPECT_TRUE(channels.closeChannel(2).ok());
  EXPECT_TRUE(otherJob.openChannel(2, "out.prn", OpenMode::output).ok()) << "free once closed";
  EXPECT_EQ(dir.read("out.prn"), "");
}

TEST_F(ChannelTableTest, LockAndEmptyingFailuresGiveTheirNumbersAndLeaveTheFile) {
  dir.write("out.prn", "keep");
  const struct {
    testing::Call call;
    int error;
    ErrorNumber number;
  } cases[] = {
      {testing::Call::lock, EWOULDBLOCK, ErrorNumber::fileLocked},
      {testing::Call::lock, ENOLCK, ErrorNumber::deviceIoError},
      {testing::Call::truncate, EIO, ErrorNumber::deviceIoError},
      {testing::Call::open, EMFILE, ErrorNumber::tooManyFiles},
      {testing::Call::open, ENFILE, ErrorNumber::tooManyFiles},
  };
  for (const auto& c : cases) {
    testing::FaultySystem faulty;
    faulty.fail(c.call, c.error);
    ChannelTable table(faulty, {});
    const Status status = table.openChannel(2, "out.prn", OpenMode::output);
    EXPECT_EQ(status.number(), c.number) << c.error;
    EXPECT_FALSE(table.isOpen(2)) << c.error;
    EXPECT_EQ(faulty.calls(testing::Call::close), faulty.calls(testing::Call::open) - (c.call == testing::Call::open))
        << "no descriptor is left behind: " << c.error;
    EXPECT_EQ(dir.read("out.prn"), "keep") << c.error;
  }
}

TEST_F(ChannelTableTest, APortMapOfDevicesOnlyTakesNoFileForAPort) {
  dir.write("lp0", "left by a fault");
  ChannelTable table(system, {dir.file("lp0"), "/dev/null", true});
  const Status status = table.openChannel(2, "LPT1", OpenMode::output);
  EXPECT_EQ(status.number(), ErrorNumber::deviceUnavailable);
  EXPECT_FALSE(table.isOpen(2));
  EXPECT_EQ(dir.read("lp0"), "left by a fault");
  EXPECT_TRUE(table.openChannel(2, "lpt2", OpenMode::output).ok()) << "a character device is a port";
}

// With every descriptor taken, a name that only a search of its folder can
// resolve (another letter case) is unknown, not missing.
TEST_F(ChannelTableTest, NoFreeDescriptorGives67ForANameThatNeedsAFolderSearch) {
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
    ChannelTable table(own, {});
    ErrorNumber lookup = ErrorNumber::none;
    if (table.fileExists("NOTES.TXT", &lookup) || lookup != ErrorNumber::tooManyFiles) ::_exit(102);
    ::_exit(numberValue(table.openChannel(1, "NOTES.TXT", OpenMode::binary).number()));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), numberValue(ErrorNumber::tooManyFiles));
}

TEST_F(ChannelTableTest, NothingIsCreatedOnTheDeviceFileSystem) {
  const std::string missing = "/dev/folix-test-no-such-device";
  ASSERT_FALSE(std::filesystem::exists(missing));
  for (const std::string& name : {missing, std::string("/dev/../dev/folix-test-no-such-device")}) {
    const Status status = channels.openChannel(2, name, OpenMode::output);
    EXPECT_EQ(status.number(), ErrorNumber::deviceUnavailable) << name;
    EXPECT_FALSE(std::filesystem::exists(missing)) << name;
  }
  // Through a link from elsewhere as well.
  std::filesystem::create_directory_symlink("/dev", dir.file("devices"));
  EXPECT_EQ(channels.openChannel(2, "devices/folix-test-no-such-device", OpenMode::output).number(),
            ErrorNumber::deviceUnavailable);
  EXPECT_FALSE(std::filesystem::exists(missing));
  // Devices that are there still open.
  ASSERT_TRUE(channels.openChannel(2, "/dev/null", OpenMode::output).ok());
  EXPECT_TRUE(channels.writeChannel(2, "x").ok());
}

TEST_F(ChannelTableTest, BinaryModeOpensAReadOnlyFileForReadingAndNeverWritesIt) {
  const std::string path = dir.write("locked.txt", "keep me");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_TRUE(channels.openChannel(1, "LOCKED.TXT", OpenMode::binary).ok());
  TextValue buffer(7, ' ');
  std::int64_t delivered = 0;
  EXPECT_TRUE(channels.readAt(1, 1, buffer, delivered).ok());
  EXPECT_EQ(delivered, 7);
  EXPECT_EQ(buffer, "keep me");
  EXPECT_EQ(dir.read("locked.txt"), "keep me");
}

TEST_F(ChannelTableTest, OutputModeEmptiesAFileAndWritesBytesUnchanged) {
  dir.write("out.prn", "old content");
  ASSERT_TRUE(channels.openChannel(2, "OUT.PRN", OpenMode::output).ok());
  EXPECT_TRUE(channels.writeChannel(2, std::string("\033E\r\n\0\xFF", 6)).ok());
  EXPECT_TRUE(channels.closeAll().ok());
  EXPECT_EQ(dir.read("out.prn"), std::string("\033E\r\n\0\xFF", 6));
}

TEST_F(ChannelTableTest, ReadAtFillsTheStartAndReportsAShortRead) {
  dir.write("ten.txt", "0123456789");
  ASSERT_TRUE(channels.openChannel(1, "ten.txt", OpenMode::binary).ok());
  std::int64_t delivered = -1;
  TextValue buffer = "abcdefghij";
  const Status shortRead = channels.readAt(1, 7, buffer, delivered);
  EXPECT_EQ(delivered, 4);
  EXPECT_EQ(buffer, "6789efghij");
  EXPECT_EQ(shortRead.number(), ErrorNumber::shortRead);
  EXPECT_EQ(shortRead.operation(), Operation::read);
  EXPECT_EQ(shortRead.channel(), 1);

  TextValue whole(10, ' ');
  EXPECT_TRUE(channels.readAt(1, 1, whole, delivered).ok());
  EXPECT_EQ(delivered, 10);

  TextValue beyond = "xy";
  EXPECT_EQ(channels.readAt(1, 50, beyond, delivered).number(), ErrorNumber::shortRead);
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(beyond, "xy");

  TextValue closed(2, ' ');
  EXPECT_EQ(channels.readAt(4, 1, closed, delivered).number(), ErrorNumber::badChannel);
  EXPECT_EQ(delivered, 0);
}

TEST_F(ChannelTableTest, PositionsAndLengthsBeyond2GiB) {
  const std::string path = dir.write("sparse.txt", "");
  const std::int64_t length = (std::int64_t{1} << 32) + 10;  // past 4 GiB
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0);
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "\x0C", 1, static_cast<off_t>(length - 5)), 1);
  ::close(fd);

  ASSERT_TRUE(channels.openChannel(1, "sparse.txt", OpenMode::binary).ok());
  EXPECT_EQ(lengthOf(1), length);
  TextValue buffer(3, '?');
  std::int64_t delivered = 0;
  EXPECT_TRUE(channels.readAt(1, length - 4, buffer, delivered).ok());
  EXPECT_EQ(delivered, 3);
  EXPECT_EQ(buffer, std::string("\x0C\0\0", 3));
}

TEST_F(ChannelTableTest, LengthOfAClosedChannelIsZeroWith52) {
  std::int64_t length = -1;
  const Status status = channels.channelLength(5, length);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(status.number(), ErrorNumber::badChannel);
  EXPECT_EQ(status.operation(), Operation::length);
}

TEST_F(ChannelTableTest, FailedOpensGiveTheirNumbers) {
  std::filesystem::create_directory(dir.file("folder"));
  dir.write("plain.txt", "x");
  const struct {
    const char* name;
    OpenMode mode;
    ErrorNumber number;
  } cases[] = {
      {"missing/x.txt", OpenMode::output, ErrorNumber::pathNotFound},
      {"plain.txt/x.txt", OpenMode::output, ErrorNumber::pathNotFound},
      {"folder", OpenMode::output, ErrorNumber::accessDenied},
      {"*.txt", OpenMode::binary, ErrorNumber::badName},
      {"a?.txt", OpenMode::output, ErrorNumber::badName},
      {"", OpenMode::output, ErrorNumber::fileNotFound},
  };
  for (const auto& c : cases) {
    const Status status = channels.openChannel(2, c.name, c.mode);
    EXPECT_EQ(status.number(), c.number) << c.name;
    EXPECT_EQ(status.operation(), Operation::open) << c.name;
    EXPECT_EQ(status.channel(), 2) << c.name;
    EXPECT_FALSE(channels.isOpen(2)) << c.name;
  }
  const std::string longName(300, 'n');
  EXPECT_EQ(channels.openChannel(2, longName, OpenMode::output).number(), ErrorNumber::badName);

  // Cut at its NUL, the name would empty plain.txt.
  for (const OpenMode mode : {OpenMode::output, OpenMode::binary}) {
    EXPECT_EQ(channels.openChannel(2, std::string("plain.txt\0.prn", 14), mode).number(), ErrorNumber::badName);
    EXPECT_FALSE(channels.isOpen(2));
  }
  EXPECT_EQ(dir.read("plain.txt"), "x");
}

// The system refuses every open of the file, for writing and for reading,
// as it does for a user without read permission.
TEST_F(ChannelTableTest, UnreadableFileIsRefused) {
  const std::string path = dir.write("secret.txt", "x");
  system.fail(testing::Call::open, EACCES, "secret.txt", 0, -1);
  EXPECT_EQ(channels.openChannel(1, path, OpenMode::binary).number(), ErrorNumber::accessDenied);
  EXPECT_EQ(system.calls(testing::Call::open), 1) << "for reading only, and no try to create it";
  EXPECT_FALSE(channels.isOpen(1));
  EXPECT_EQ(dir.read("secret.txt"), "x");
}

TEST_F(ChannelTableTest, ReadingAFolderFails) {
  std::filesystem::create_directory(dir.file("folder"));
  ASSERT_TRUE(channels.openChannel(1, "folder", OpenMode::binary).ok()) << "a folder opens for reading";
  TextValue buffer(4, ' ');
  EXPECT_EQ(read(1, 1, buffer).number(), ErrorNumber::accessDenied);
}

TEST_F(ChannelTableTest, FullDiskIsAShortWriteOnAFile) {
  ASSERT_TRUE(channels.openChannel(2, "out.prn", OpenMode::output).ok());
  system.limitWrites(0, ENOSPC);
  // The bytes wait in the buffer; sending them finds the full disk.
  EXPECT_TRUE(channels.writeChannel(2, "abc").ok());
  const Status full = channels.flushChannel(2);
  EXPECT_EQ(full.number(), ErrorNumber::shortWrite);
  EXPECT_EQ(full.operation(), Operation::write);
  EXPECT_EQ(full.channel(), 2);
  EXPECT_TRUE(channels.writeChannel(2, "").ok()) << "every operation starts from 0";
  EXPECT_TRUE(channels.flushChannel(2).ok()) << "the lost bytes are not tried again";
  EXPECT_EQ(channels.writeChannel(9, "abc").number(), ErrorNumber::badChannel);
  EXPECT_EQ(channels.flushChannel(9).number(), ErrorNumber::badChannel);
}

TEST_F(ChannelTableTest, PrinterNamesOpenTheMappedPortsInAnyCase) {
  dir.write("port1", "stale");
  dir.write("port2", "");
  ASSERT_TRUE(channels.openChannel(2, "lpt1 ", OpenMode::output).ok());
  EXPECT_TRUE(channels.writeChannel(2, "to port 1").ok());
  EXPECT_TRUE(channels.closeChannel(2).ok());
  ASSERT_TRUE(channels.openChannel(2, "Lpt2", OpenMode::output).ok());
  EXPECT_TRUE(channels.writeChannel(2, "to port 2").ok());
  EXPECT_TRUE(channels.closeAll().ok());
  EXPECT_EQ(dir.read("port1"), "to port 1");
  EXPECT_EQ(dir.read("port2"), "to port 2");
  EXPECT_FALSE(dir.exists("lpt1")) << "a port name never becomes a file";
}

TEST_F(ChannelTableTest, AMissingPortIsAnUnavailableDeviceAndIsNotCreated) {
  EXPECT_EQ(channels.openChannel(2, "LPT1", OpenMode::output).number(), ErrorNumber::deviceUnavailable);
  EXPECT_FALSE(dir.exists("port1"));
}

// The same failure of a write reads differently on a printer port and on a
// file: a full device behind a port name is a printer out of paper.
TEST_F(ChannelTableTest, APortOutOfPaperOrFaultyGetsThePrinterNumbers) {
  dir.write("port1", "");
  const struct {
    int err;
    const char* name;
    ErrorNumber number;
  } cases[] = {
      {ENOSPC, "LPT1", ErrorNumber::outOfPaper},        {ENOSPC, "out.prn", ErrorNumber::shortWrite},
      {EIO, "LPT1", ErrorNumber::deviceFault},          {EIO, "out.prn", ErrorNumber::deviceIoError},
      {ETIMEDOUT, "LPT1", ErrorNumber::deviceTimedOut}, {EPIPE, "LPT1", ErrorNumber::deviceIoError},
      {EFBIG, "out.prn", ErrorNumber::deviceIoError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " errno " << c.err);
    system.reset();
    ASSERT_TRUE(channels.openChannel(2, c.name, OpenMode::output).ok());
    system.fail(testing::Call::write, c.err);
    // The failure shows when the buffer is sent.
    EXPECT_TRUE(channels.writeChannel(2, "page").ok());
    EXPECT_EQ(channels.flushChannel(2), Status(c.number, Operation::write, 2));
    EXPECT_TRUE(channels.writeChannel(2, "next").ok()) << "the failure was one write's";
    EXPECT_TRUE(channels.closeChannel(2).ok());
  }
  EXPECT_EQ(dir.read("port1"), "next");
  EXPECT_EQ(dir.read("out.prn"), "next");
}

TEST_F(ChannelTableTest, PortIntoAFifo) {
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ChannelTable ports(system, {fifo, ""});
  ASSERT_TRUE(ports.openChannel(2, "LPT1", OpenMode::output).ok());
  EXPECT_TRUE(ports.writeChannel(2, "\033E").ok());
  std::int64_t length = -1;
  EXPECT_TRUE(ports.channelLength(2, length).ok());
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(ports.closeAll().ok());
  char received[4] = {};
  EXPECT_EQ(::read(reader, received, sizeof received), 2);
  EXPECT_EQ(std::string(received, 2), "\033E");
  ::close(reader);

  // With the reader gone the write fails instead of ending the program.
  const int lateReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_TRUE(ports.openChannel(2, "LPT1", OpenMode::output).ok());
  ::close(lateReader);
  ::signal(SIGPIPE, SIG_IGN);
  EXPECT_TRUE(ports.writeChannel(2, "more").ok());
  EXPECT_EQ(ports.closeChannel(2).number(), ErrorNumber::deviceIoError) << "the close sends what waits";
}

TEST_F(ChannelTableTest, CloseAllClosesEveryChannel) {
  dir.write("a.txt", "a");
  EXPECT_TRUE(channels.openChannel(1, "a.txt", OpenMode::binary).ok());
  EXPECT_TRUE(channels.openChannel(2, "b.txt", OpenMode::output).ok());
  EXPECT_TRUE(channels.openChannel(15, "a.txt", OpenMode::binary).ok());
  EXPECT_TRUE(channels.closeAll().ok());
  for (int channel = 1; channel <= 15; ++channel) EXPECT_FALSE(channels.isOpen(channel)) << channel;
}

TEST_F(ChannelTableTest, DescriptorsAreClosedOnExec) {
  dir.write("a.txt", "a");
  ASSERT_TRUE(channels.openChannel(1, "a.txt", OpenMode::binary).ok());
  // The lowest free descriptor is the one just opened, in a fresh table.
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

TEST_F(ChannelTableTest, SameExistingFileSeesThroughSpellingsPathsAndLinks) {
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("notes.txt", "precious");
  dir.write("other.txt", "x");
  std::filesystem::create_symlink(dir.file("notes.txt"), dir.file("sub/alias.txt"));
  std::filesystem::create_hard_link(dir.file("notes.txt"), dir.file("hard.txt"));
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"NOTES.TXT", "./notes.txt", true},   {"sub\\..\\notes.txt", "NOTES.TXT ", true},
      {"sub/alias.txt", "notes.txt", true}, {"hard.txt", "notes.txt", true},
      {"other.txt", "notes.txt", false},    {"new.txt", "notes.txt", false},
      {"LPT1", "notes.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(channels.sameExistingFile(c.a, c.b), c.same) << c.a << " / " << c.b;
  const std::string absolute = dir.file("NOTES.TXT");
  EXPECT_TRUE(channels.sameExistingFile(absolute, "notes.txt"));
  // A name with a NUL names no file at all; its open is refused.
  EXPECT_FALSE(channels.sameExistingFile(std::string("notes.txt\0.prn", 14), "notes.txt"));
}

TEST(ErrnoMapping, CommonFailuresAndNoRawErrnoPassesThrough) {
  const struct {
    int err;
    bool port;
    std::int16_t number;
  } cases[] = {
      {ENOENT, false, 53},       {ENOTDIR, false, 76}, {EACCES, false, 75}, {EPERM, false, 75}, {EROFS, false, 75},
      {EISDIR, false, 75},       {EMFILE, false, 67},  {EBADF, false, 52},  {ENXIO, true, 68},  {ENODEV, false, 68},
      {ENAMETOOLONG, false, 64}, {ENOSPC, false, 61},  {ENOSPC, true, 27},  {EIO, true, 25},    {EIO, false, 57},
      {ETIMEDOUT, true, 24},     {EPIPE, false, 57},   {EBUSY, true, 57},   {ENOENT, true, 68},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numberValue(errorNumberForErrno(c.err, c.port)), c.number) << c.err << " " << c.port;
  }
  // errno 24 is EMFILE; it must not read as a printer timeout.
  EXPECT_NE(numberValue(errorNumberForErrno(24, false)), 24);
}

TEST(Wildcards, StarAndQuestionMarkIgnoringCase) {
  EXPECT_TRUE(wildcardMatch("*.TXT", "notes.txt"));
  EXPECT_TRUE(wildcardMatch("N?TES.*", "notes.txt"));
  EXPECT_TRUE(wildcardMatch("*", ".hidden"));
  EXPECT_TRUE(wildcardMatch("a*b*c", "aXXbYYc"));
  EXPECT_FALSE(wildcardMatch("a*b*c", "aXXbYY"));
  EXPECT_FALSE(wildcardMatch("?", ""));
  EXPECT_FALSE(wildcardMatch("[ab]", "a")) << "brackets are plain characters";
  EXPECT_TRUE(hasWildcards("DIR\\*.TXT"));
  EXPECT_FALSE(hasWildcards("notes.txt"));
}

}  // namespace
}  // namespace folix
