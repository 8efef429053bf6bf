// What the open of a file or port output must not do: empty the input,
// whatever name reaches it, or hang on a FIFO that nobody reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "output/file_output.h"
#include "support/faulty_system.h"
#include "support/temp_dir.h"

namespace folix {
namespace {

using testing::Call;

class OutputOpenTest : public ::testing::Test {
 protected:
  OutputOpenTest() : cwd(dir.path()) {}

  Status openFile(const std::string& name, const OpenRules& rules) {
    return FileOutput::openFile(system, FileDestination{name}, rules, out);
  }

  testing::TempDir dir;
  testing::ScopedWorkingDir cwd;
  testing::FaultySystem system;
  std::unique_ptr<FileOutput> out;
};

// The input as the job holds it open: its descriptor and its identity.
struct OpenInput {
  explicit OpenInput(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0) {
      identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    }
  }
  ~OpenInput() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
  FileIdentity identity;
};

TEST_F(OutputOpenTest, TheInputIsRefusedByWhatIsOpenBeforeAnythingInItChanges) {
  const std::string input = dir.write("notes.txt", "precious");
  const OpenInput held(input);
  ASSERT_GE(held.fd, 0);
  ASSERT_EQ(::link(input.c_str(), dir.file("hard.prn").c_str()), 0);
  std::filesystem::create_symlink(input, dir.file("soft.prn"));
  const OpenRules rules{held.identity, {}};
  for (const std::string& name : {"/proc/self/fd/" + std::to_string(held.fd), std::string("hard.prn"),
                                  std::string("soft.prn"), std::string("./notes.txt")}) {
    EXPECT_EQ(openFile(name, rules), Status::refused(name + " is the file being printed")) << name;
    EXPECT_EQ(out, nullptr) << name;
    EXPECT_EQ(dir.read("notes.txt"), "precious") << name;
  }
  EXPECT_EQ(system.calls(Call::lock), 0) << "refused before the lock";
  EXPECT_EQ(system.calls(Call::truncate), 0) << "refused before the emptying";
  EXPECT_EQ(system.openPaths(), std::vector<std::string>{}) << "nothing is left open";

  // A port bound to it is refused the same way.
  std::unique_ptr<FileOutput> port;
  EXPECT_EQ(FileOutput::openPort(system, PortDestination{"LPT1", input, false}, rules, port),
            Status::refused("LPT1 (" + input + ") is the file being printed"));
  EXPECT_EQ(port, nullptr);

  // Any other file opens under the same rules.
  dir.write("other.prn", "old");
  ASSERT_TRUE(openFile("other.prn", rules).ok());
  EXPECT_TRUE(out->close().ok());
  EXPECT_EQ(dir.read("other.prn"), "");
  EXPECT_EQ(dir.read("notes.txt"), "precious");
}

// The open does not block: each time it would, the rules' wait is asked,
// and the open goes on once a reader is there.
TEST_F(OutputOpenTest, AFifoWithoutAReaderWaitsAsTheRulesSay) {
  const std::string fifo = dir.file("out.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int reader = -1;
  std::vector<bool> looks;
  const OpenRules rules{std::nullopt, [&](bool isFifo) {
                          looks.push_back(isFifo);
                          if (looks.size() == 3) reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                          return Status{};
                        }};
  ASSERT_TRUE(openFile("out.fifo", rules).ok());
  EXPECT_EQ(looks, (std::vector<bool>{true, true, true}));
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(out->append("booklet").ok());
  EXPECT_TRUE(out->close().ok());
  char received[16] = {};
  EXPECT_EQ(::read(reader, received, sizeof received), 7);
  EXPECT_EQ(std::string(received, 7), "booklet");
  ::close(reader);
}

TEST_F(OutputOpenTest, AWaitThatEndsTheOpenGivesItsStatusAndLeavesNothingOpen) {
  ASSERT_EQ(::mkfifo(dir.file("out.fifo").c_str(), 0600), 0);
  int looks = 0;
  const OpenRules rules{std::nullopt, [&](bool) { return ++looks < 4 ? Status{} : Status::abandoned("stopped"); }};
  EXPECT_EQ(openFile("out.fifo", rules), Status::abandoned("stopped"));
  EXPECT_EQ(looks, 4);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(system.openPaths(), std::vector<std::string>{});

  // Without a wait, such an open is a device that timed out at once.
  EXPECT_EQ(openFile("out.fifo", OpenRules{}),
            Status(ErrorNumber::deviceTimedOut, Operation::open, printerChannel, "Nobody reads out.fifo"));
}

// A device that is not ready answers an open without blocking with EAGAIN.
TEST_F(OutputOpenTest, ADeviceThatIsNotReadyIsWaitedForToo) {
  dir.write("port1", "");
  system.fail(Call::open, EAGAIN, "port1", 0, 2);
  std::vector<bool> looks;
  const OpenRules rules{std::nullopt, [&](bool isFifo) {
                          looks.push_back(isFifo);
                          return Status{};
                        }};
  std::unique_ptr<FileOutput> port;
  ASSERT_TRUE(FileOutput::openPort(system, PortDestination{"LPT1", dir.file("port1"), false}, rules, port).ok());
  EXPECT_EQ(looks, (std::vector<bool>{false, false}));
  EXPECT_TRUE(port->close().ok());
}

// Once open, the output writes as outputs do: a write that finds the FIFO
// full waits for its reader instead of failing.
TEST_F(OutputOpenTest, WritesIntoAFifoWaitForASlowReader) {
  const std::string fifo = dir.file("out.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(openFile("out.fifo", OpenRules{}).ok());
  EXPECT_EQ(system.calls(Call::setBlocking), 1);
  std::string received;
  std::thread slow([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received.size() < 4 * FileOutput::bufferSize && std::chrono::steady_clock::now() < deadline) {
      char chunk[4096];
      const ssize_t n = ::read(reader, chunk, sizeof chunk);
      if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const std::string bytes(4 * FileOutput::bufferSize, 'b');
  EXPECT_TRUE(out->append(bytes).ok());
  EXPECT_TRUE(out->close().ok());
  slow.join();
  ::close(reader);
  EXPECT_EQ(received.size(), bytes.size());
}

TEST_F(OutputOpenTest, AFailureToMakeTheDescriptorBlockIsAFailedOpen) {
  system.fail(Call::setBlocking, EIO);
  EXPECT_EQ(openFile("out.prn", OpenRules{}), Status(ErrorNumber::deviceIoError, Operation::open, printerChannel,
                                                     "Cannot open out.prn: Input/output error"));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(system.openPaths(), std::vector<std::string>{});
}

}  // namespace
}  // namespace folix
