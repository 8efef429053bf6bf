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
  const Status second = FileOutput::openFile(otherSystem, FileDestination{"out.prn"}, otherJob);
  EXPECT_EQ(second, Status(ErrorNumber::fileLocked, Operation::open, printerChannel, "Another job is writing out.prn"));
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
  EXPECT_EQ(status, Status(ErrorNumber::deviceUnavailable, Operation::open, printerChannel,
                           "LPT1 (" + dir.file("lp0") + ") is not a printer device"));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(dir.read("lp0"), "left by a fault");
  EXPECT_TRUE(open("lpt2").ok()) << "a character device is a port";
}

TEST_F(FileOutputTest, NothingIsCreatedOnTheDeviceFileSystem) {
  const std::string missing = "/dev/folix-test-no-such-device";
  ASSERT_FALSE(std::filesystem::exists(missing));
  for (const std::string& name : {missing, std::string("/dev/../dev/folix-test-no-such-device")}) {
    const Status status = open(name);
    EXPECT_EQ(status, Status(ErrorNumber::deviceUnavailable, Operation::open, printerChannel,
                             name + " does not exist, and nothing is created in /dev"));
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
  ASSERT_TRUE(open("out.prn").ok());
  EXPECT_TRUE(out->append(std::string("\033E\r\n\0\xFF", 6)).ok());
  EXPECT_TRUE(out->close().ok());
  EXPECT_EQ(dir.read("out.prn"), std::string("\033E\r\n\0\xFF", 6));
}

// On Linux report.txt and REPORT.TXT are two files: an output is the one
// typed, and a file of another spelling is never chosen, emptied or
// written. The folders on the way count exactly too.
TEST_F(FileOutputTest, AnOutputIsTheFileAsTypedNeverAnotherSpelling) {
  dir.write("REPORT.TXT", "IMPORTANT DATA");
  std::filesystem::create_directory(dir.file("docs"));
  dir.write("docs/Old.prn", "kept");
  ASSERT_TRUE(open("report.txt").ok());
  EXPECT_TRUE(out->append("booklet").ok());
  EXPECT_TRUE(out->close().ok());
  EXPECT_EQ(dir.read("REPORT.TXT"), "IMPORTANT DATA");
  EXPECT_EQ(dir.read("report.txt"), "booklet");

  ASSERT_TRUE(open("docs\\old.prn").ok()) << "a folder written with \\ still";
  EXPECT_TRUE(out->close().ok());
  EXPECT_EQ(dir.read("docs/Old.prn"), "kept");
  EXPECT_TRUE(dir.exists("docs/old.prn"));

  EXPECT_EQ(open("DOCS/Old.prn"),
            Status(ErrorNumber::pathNotFound, Operation::open, printerChannel, "There is no folder DOCS"));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(dir.read("docs/Old.prn"), "kept");
}

// Each failure names its cause and the name as given, trailing blanks
// aside: the part of it that is no folder, the folder it is.
TEST_F(FileOutputTest, FailedOpensGiveTheirNumbersAndWords) {
  std::filesystem::create_directory(dir.file("My Docs"));
  dir.write("plain.txt", "x");
  const std::string longName(300, 'n');
  const struct {
    std::string name;
    ErrorNumber number;
    std::string words;
  } cases[] = {
      {"missing/x.txt", ErrorNumber::pathNotFound, "There is no folder missing"},
      {"nofolder\\deeper\\x.prn ", ErrorNumber::pathNotFound, "There is no folder nofolder"},
      {"plain.txt/x.txt", ErrorNumber::pathNotFound, "plain.txt is not a folder"},
      {"My Docs", ErrorNumber::accessDenied, "My Docs is a folder"},
      {"My Docs/", ErrorNumber::accessDenied, "My Docs/ is a folder"},
      {"a?.txt", ErrorNumber::badName, "a?.txt holds * or ?: give the name in full"},
      {"", ErrorNumber::fileNotFound, "No output name was given"},
      {longName, ErrorNumber::badName,
       "The name is too long for the system: 300 bytes (at most 255 in one part, 4095 in all)"},
      // Cut at its NUL, the name would empty plain.txt.
      {std::string("plain.txt\0.prn", 14), ErrorNumber::badName, "The name holds a NUL byte"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(open(c.name), Status(c.number, Operation::open, printerChannel, c.words)) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
  }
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
  // The port as the words name it: its name and its device.
  const std::string port = "LPT1 (" + dir.file("port1") + ")";
  const struct {
    int err;
    const char* name;
    ErrorNumber number;
    std::string words;
  } cases[] = {
      {ENOSPC, "LPT1", ErrorNumber::outOfPaper, port + " reports no paper"},
      {ENOSPC, "out.prn", ErrorNumber::shortWrite, "The disk under out.prn is full"},
      {EDQUOT, "out.prn", ErrorNumber::shortWrite, "The disk quota for out.prn is used up"},
      {EIO, "LPT1", ErrorNumber::deviceFault, port + " reports a fault"},
      {EIO, "out.prn", ErrorNumber::deviceIoError, "Writing out.prn failed: Input/output error"},
      {ETIMEDOUT, "LPT1", ErrorNumber::deviceTimedOut, port + " did not take the data in time"},
      {EPIPE, "LPT1", ErrorNumber::deviceIoError, "Nobody reads " + port + " any more"},
      {EFBIG, "out.prn", ErrorNumber::deviceIoError, "Writing out.prn failed: File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " errno " << c.err);
    system.reset();
    ASSERT_TRUE(open(c.name).ok());
    system.fail(testing::Call::write, c.err);
    // The failure shows when the buffer is sent.
    EXPECT_TRUE(out->append("page").ok());
    EXPECT_EQ(out->flush(), Status(c.number, Operation::write, printerChannel, c.words));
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
