// The printer stream into a file or onto a port device: what is opened,
// created, emptied and locked, and the statuses (on channel 2) of what
// fails.
#include "output/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "output/open_output.h"
#include "support/faulty_system.h"
#include "support/temp_dir.h"

namespace folix {
namespace {

using testing::ScopedWorkingDir;
using testing::TempDir;

class FileOutputTest : public ::testing::Test {
 protected:
  FileOutputTest() : cwd(dir.path()), ports{dir.file("port1"), dir.file("port2")} {}

  // Opens out on what name reaches: a port of ports, or a file.
  Status open(std::string_view name) { return testing::openOutput(system, name, ports, out); }

  TempDir dir;
  ScopedWorkingDir cwd;
  testing::FaultySystem system;
  DeviceMap ports;
  std::unique_ptr<FileOutput> out;
};

TEST_F(FileOutputTest, AFileIsLockedUntilItsOutputCloses) {
  dir.write("out.prn", "the first job's booklet");
  ASSERT_TRUE(open("out.prn").ok());
  ASSERT_TRUE(out->append("first").ok());
  ASSERT_TRUE(out->flush().ok()) << "in the file, not only in the buffer";

  PosixSystem otherSystem;
  std::unique_ptr<FileOutput> otherJob;
  const Status second = FileOutput::openFile(otherSystem, FileDestination{"OUT.PRN"}, otherJob);
  EXPECT_EQ(second.number(), ErrorNumber::fileLocked);
  EXPECT_EQ(second.operation(), Operation::open);
  EXPECT_EQ(otherJob, nullptr);
  EXPECT_EQ(dir.read("out.prn"), "first") << "the second job changed nothing";

  EXPECT_TRUE(out->close().ok());
  EXPECT_TRUE(FileOutput::openFile(otherSystem, FileDestination{"out.prn"}, otherJob).ok()) << "free once closed";
  EXPECT_NE(otherJob, nullptr);
  EXPECT_EQ(dir.read("out.prn"), "");
}

TEST_F(FileOutputTest, LockAndEmptyingFailuresGiveTheirNumbersAndLeaveTheFile) {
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
    std::unique_ptr<FileOutput> failed;
    const Status status = FileOutput::openFile(faulty, FileDestination{"out.prn"}, failed);
    EXPECT_EQ(status.number(), c.number) << c.error;
    EXPECT_EQ(failed, nullptr) << c.error;
    EXPECT_EQ(faulty.calls(testing::Call::close), faulty.calls(testing::Call::open) - (c.call == testing::Call::open))
        << "no descriptor is left behind: " << c.error;
    EXPECT_EQ(dir.read("out.prn"), "keep") << c.error;
  }
}

TEST_F(FileOutputTest, APortMapOfDevicesOnlyTakesNoFileForAPort) {
  dir.write("lp0", "left by a fault");
  ports = {dir.file("lp0"), "/dev/null", true};
  const Status status = open("LPT1");
  EXPECT_EQ(status.number(), ErrorNumber::deviceUnavailable);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(dir.read("lp0"), "left by a fault");
  EXPECT_TRUE(open("lpt2").ok()) << "a character device is a port";
}

TEST_F(FileOutputTest, NothingIsCreatedOnTheDeviceFileSystem) {
  const std::string missing = "/dev/folix-test-no-such-device";
  ASSERT_FALSE(std::filesystem::exists(missing));
  for (const std::string& name : {missing, std::string("/dev/../dev/folix-test-no-such-device")}) {
    const Status status = open(name);
    EXPECT_EQ(status.number(), ErrorNumber::deviceUnavailable) << name;
    EXPECT_FALSE(std::filesystem::exists(missing)) << name;
  }
  // Through a link from elsewhere as well.
  std::filesystem::create_directory_symlink("/dev", dir.file("devices"));
  EXPECT_EQ(open("devices/folix-test-no-such-device").number(), ErrorNumber::deviceUnavailable);
  EXPECT_FALSE(std::filesystem::exists(missing));
  // Devices that are there still open.
  ASSERT_TRUE(open("/dev/null").ok());
  EXPECT_TRUE(out->append("x").ok());
}

TEST_F(FileOutputTest, EmptiesAFileAndWritesBytesUnchanged) {
  dir.write("out.prn", "old content");
  ASSERT_TRUE(open("OUT.PRN").ok());
  EXPECT_TRUE(out->append(std::string("\033E\r\n\0\xFF", 6)).ok());
  EXPECT_TRUE(out->close().ok());
  EXPECT_EQ(dir.read("out.prn"), std::string("\033E\r\n\0\xFF", 6));
}

TEST_F(FileOutputTest, FailedOpensGiveTheirNumbers) {
  std::filesystem::create_directory(dir.file("folder"));
  dir.write("plain.txt", "x");
  const struct {
    const char* name;
    ErrorNumber number;
  } cases[] = {
      {"missing/x.txt", ErrorNumber::pathNotFound},
      {"plain.txt/x.txt", ErrorNumber::pathNotFound},
      {"folder", ErrorNumber::accessDenied},
      {"a?.txt", ErrorNumber::badName},
      {"", ErrorNumber::fileNotFound},
  };
  for (const auto& c : cases) {
    const Status status = open(c.name);
    EXPECT_EQ(status.number(), c.number) << c.name;
    EXPECT_EQ(status.operation(), Operation::open) << c.name;
    EXPECT_EQ(status.channel(), printerChannel) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
  }
  const std::string longName(300, 'n');
  EXPECT_EQ(open(longName).number(), ErrorNumber::badName);

  // Cut at its NUL, the name would empty plain.txt.
  EXPECT_EQ(open(std::string("plain.txt\0.prn", 14)).number(), ErrorNumber::badName);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(dir.read("plain.txt"), "x");
}

TEST_F(FileOutputTest, FullDiskIsAShortWriteOnAFile) {
  ASSERT_TRUE(open("out.prn").ok());
  system.limitWrites(0, ENOSPC);
  // The bytes wait in the buffer; sending them finds the full disk.
  EXPECT_TRUE(out->append("abc").ok());
  const Status full = out->flush();
  EXPECT_EQ(full.number(), ErrorNumber::shortWrite);
  EXPECT_EQ(full.operation(), Operation::write);
  EXPECT_EQ(full.channel(), printerChannel);
  EXPECT_TRUE(out->append("").ok()) << "every operation starts from 0";
  EXPECT_TRUE(out->flush().ok()) << "the lost bytes are not tried again";
  // Once closed, the output takes nothing more.
  EXPECT_TRUE(out->close().ok());
  EXPECT_EQ(out->append("abc"), Status(ErrorNumber::badChannel, Operation::write, printerChannel));
  EXPECT_EQ(out->flush(), Status(ErrorNumber::badChannel, Operation::write, printerChannel));
  EXPECT_EQ(out->close(), Status(ErrorNumber::badChannel, Operation::close, printerChannel));
}

// One write call per 64 KiB: bytes wait until the buffer is full.
TEST_F(FileOutputTest, BytesGoOutInPiecesOf64KiB) {
  ASSERT_TRUE(open("out.prn").ok());
  const std::string block(64 * 1024 - 1, 'b');
  EXPECT_TRUE(out->append(block).ok());
  EXPECT_EQ(system.calls(testing::Call::write), 0);
  EXPECT_TRUE(out->append("cd").ok());
  EXPECT_EQ(system.calls(testing::Call::write), 1);
  EXPECT_EQ(system.bytesWritten("out.prn"), 64 * 1024);
  EXPECT_TRUE(out->close().ok());
  EXPECT_EQ(system.calls(testing::Call::write), 2);
  EXPECT_EQ(dir.read("out.prn"), block + "cd");
}

TEST_F(FileOutputTest, PrinterNamesOpenTheMappedPortsInAnyCase) {
  dir.write("port1", "stale");
  dir.write("port2", "");
  ASSERT_TRUE(open("lpt1 ").ok());
  EXPECT_TRUE(out->append("to port 1").ok());
  EXPECT_TRUE(out->close().ok());
  ASSERT_TRUE(open("Lpt2").ok());
  EXPECT_TRUE(out->append("to port 2").ok());
  EXPECT_TRUE(out->close().ok());
  EXPECT_EQ(dir.read("port1"), "to port 1");
  EXPECT_EQ(dir.read("port2"), "to port 2");
  EXPECT_FALSE(dir.exists("lpt1")) << "a port name never becomes a file";
}

TEST_F(FileOutputTest, AMissingPortIsAnUnavailableDeviceAndIsNotCreated) {
  EXPECT_EQ(open("LPT1").number(), ErrorNumber::deviceUnavailable);
  EXPECT_FALSE(dir.exists("port1"));
}

// The same failure of a write reads differently on a printer port and on a
// file: a full device behind a port name is a printer out of paper.
TEST_F(FileOutputTest, APortOutOfPaperOrFaultyGetsThePrinterNumbers) {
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
    ASSERT_TRUE(open(c.name).ok());
    system.fail(testing::Call::write, c.err);
    // The failure shows when the buffer is sent.
    EXPECT_TRUE(out->append("page").ok());
    EXPECT_EQ(out->flush(), Status(c.number, Operation::write, printerChannel));
    EXPECT_TRUE(out->append("next").ok()) << "the failure was one write's";
    EXPECT_TRUE(out->close().ok());
  }
  EXPECT_EQ(dir.read("port1"), "next");
  EXPECT_EQ(dir.read("out.prn"), "next");
}

TEST_F(FileOutputTest, PortIntoAFifo) {
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ports = {fifo, ""};
  ASSERT_TRUE(open("LPT1").ok());
  EXPECT_TRUE(out->append("\033E").ok());
  EXPECT_TRUE(out->close().ok());
  char received[4] = {};
  EXPECT_EQ(::read(reader, received, sizeof received), 2);
  EXPECT_EQ(std::string(received, 2), "\033E");
  ::close(reader);

  // With the reader gone the write fails instead of ending the program.
  const int lateReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_TRUE(open("LPT1").ok());
  ::close(lateReader);
  ::signal(SIGPIPE, SIG_IGN);
  EXPECT_TRUE(out->append("more").ok());
  EXPECT_EQ(out->close().number(), ErrorNumber::deviceIoError) << "the close sends what waits";
}

}  // namespace
}  // namespace folix
