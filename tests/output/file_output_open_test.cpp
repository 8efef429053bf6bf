// What the open of a file or port output must not do: empty the input,
// whatever name reaches it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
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
  const OpenRules rules{held.identity};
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

}  // namespace
}  // namespace folix
