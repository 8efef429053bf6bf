// A job's output as a whole job meets it: the file named and no other
// spelling, the input never emptied by whatever name reaches it.
#include "job/job_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "job/job_driver.h"
#include "support/faulty_system.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace folix {
namespace {

using testing::Call;
using testing::TempDir;
using testing::TestMachine;

const std::string kRule(79, '\xC4');
const std::string kBanner = "\r\n" + kRule + "\r\nFolix - Orvane Booklet Printing Utility\r\n" + kRule + "\r\n";
const std::string kAnalysis =
    "\r\n              0%   25%   50%   75%   100%\r\n"
    "              "
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xBF\r\n"
    "\r\n";
const std::string kExitNotice = "\r\nPress any key to exit.\r\n";
const std::string kPrompt = "\r\nEnter alternate output file: ";
const std::string kSameFile = "Sorry - Can't make INPUT and OUTPUT filenames the same.\r\n";

class JobOutputTest : public ::testing::Test {
 protected:
  JobOutputTest() : cwd(dir.path()) { dir.write("port1", ""); }

  TestMachine& run(const std::string& tail) {
    test = std::make_unique<TestMachine>(tail, DeviceMap{port, dir.file("port2")});
    for (const auto& line : lines) test->keyboard.lines.push_back(line);
    for (int k : keys) test->keyboard.keys.push_back(k);
    if (arrange) arrange(*test);
    end = runJob(test->machine);
    EXPECT_EQ(test->system.openPaths(), std::vector<std::string>{}) << "every file is closed";
    return *test;
  }

  TempDir dir;
  testing::ScopedWorkingDir cwd;
  std::string port = dir.file("port1");
  std::vector<std::string> lines;
  std::vector<int> keys;
  std::function<void(TestMachine&)> arrange;
  std::unique_ptr<TestMachine> test;
  JobEnd end = JobEnd::completed;
};

// On Linux report.txt and REPORT.TXT are two files: the booklet goes into
// the one typed, and a file of another spelling is never chosen, emptied or
// written, whichever spelling found the input.
TEST_F(JobOutputTest, TheOutputIsTheFileAsTyped) {
  dir.write("in.txt", "page one\r\n");
  dir.write("REPORT.TXT", "IMPORTANT DATA");
  lines = {"report.txt"};
  const TestMachine& t = run("in.txt /A /X");
  EXPECT_EQ(end, JobEnd::completed);
  EXPECT_EQ(t.display.transcript, kBanner + kPrompt + "report.txt\r\n\r\n" + kAnalysis + "\r\nPrinting completed\r\n");
  EXPECT_EQ(dir.read("REPORT.TXT"), "IMPORTANT DATA");
  const std::string booklet = dir.read("report.txt");
  EXPECT_EQ(booklet.substr(0, 2), "\033E");
  EXPECT_NE(booklet.find("page one\r\n"), std::string::npos);

  // The input is found in any case; an output of its other spelling, by a
  // path the name test does not see, is a new file beside it.
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("notes.txt", "precious\r\n");
  lines = {"sub\\..\\NOTES.TXT"};
  run("NOTES.TXT /A /X");
  EXPECT_EQ(end, JobEnd::completed);
  EXPECT_EQ(dir.read("notes.txt"), "precious\r\n");
  EXPECT_NE(dir.read("NOTES.TXT").find("precious\r\n"), std::string::npos);
}

// The name test at the prompt sees names only. Here the answer becomes the
// input (a link made while the analysis opens the input): the open finds
// it by what is open, before anything in the file changes.
TEST_F(JobOutputTest, AnOutputThatReachesTheInputAtItsOpenIsRefusedUnchanged) {
  dir.write("notes.txt", "precious\r\n");
  lines = {"out.prn"};
  arrange = [this](TestMachine& t) {
    t.system.beforeCall = [this](Call call, const std::string& path) {
      if (call == Call::open && path.ends_with("notes.txt") && !dir.exists("out.prn")) {
        ASSERT_EQ(::link(dir.file("notes.txt").c_str(), dir.file("out.prn").c_str()), 0);
      }
    };
  };
  const TestMachine& t = run("notes.txt /A /X");
  EXPECT_EQ(end, JobEnd::sameNameRefused);
  EXPECT_EQ(exitStatus(end), 1);
  EXPECT_EQ(t.display.transcript, kBanner + kPrompt + "out.prn\r\n\r\n" + kAnalysis + kSameFile);
  EXPECT_EQ(dir.read("notes.txt"), "precious\r\n");
  EXPECT_EQ(t.system.calls(Call::truncate), 0);
  EXPECT_EQ(t.system.calls(Call::lock), 0);
}

}  // namespace
}  // namespace folix
