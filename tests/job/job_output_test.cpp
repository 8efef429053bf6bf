// A job's output as a whole job meets it: the file named and no other
// spelling, the input never emptied by whatever name reaches it, and an
// output that nobody reads waited for, never hung on.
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
#include "job/open_wait.h"
#include "job_texts.h"
#include "support/faulty_system.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace folix {
namespace {

using testing::Call;
using testing::TempDir;
using testing::TestMachine;

using testing::captured::kAnalysis;
using testing::captured::kBanner;
using testing::captured::kExitNotice;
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

// True when text was written into the status row from its first column
// on, as the wait shows what it waits for.
bool shownOnTheStatusRow(const TestMachine& t, const std::string& text) {
  for (const auto& write : t.display.cellWrites) {
    if (write.row == 25 && write.column == 1 && write.text == text) return true;
  }
  return false;
}

// A FIFO that nobody opens: the status row says what the job waits for,
// the wait takes none of the keys of a redirected input (they belong to
// what comes after), and 10 seconds without a reader end it with 24.
TEST_F(JobOutputTest, AFifoNobodyReadsEndsWithTheTimeoutAfterTenSeconds) {
  dir.write("notes.txt", "page one\r\n");
  ASSERT_EQ(::mkfifo(dir.file("out.fifo").c_str(), 0600), 0);
  lines = {"out.fifo"};
  keys = {'k', 'z'};
  const TestMachine& t = run("notes.txt /A");
  EXPECT_EQ(end, JobEnd::errorReport);
  EXPECT_EQ(t.display.transcript, kBanner + kPrompt + "out.fifo\r\n\r\n" + kAnalysis +
                                      "\r\n*** Error ***\r\n\aDevice timed out\r\n"
                                      "Nobody opened out.fifo for reading within 10 seconds\r\n" +
                                      kExitNotice);
  EXPECT_TRUE(shownOnTheStatusRow(t, "Waiting for out.fifo"));
  EXPECT_GE(t.clock.pausedFor, openWaitLimitMs);
  EXPECT_LE(t.clock.pausedFor, openWaitLimitMs + 100);
  EXPECT_EQ(t.keyboard.keys, std::deque<int>{'z'}) << "only the exit notice took a key";
}

// The reader comes during the wait: the job goes on, and "Waiting for"
// leaves the row before the printing takes it.
TEST_F(JobOutputTest, AReaderThatComesDuringTheWaitGetsTheBooklet) {
  dir.write("notes.txt", "page one\r\n");
  const std::string fifo = dir.file("out.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  lines = {"out.fifo"};
  int reader = -1;
  int opens = 0;
  arrange = [&](TestMachine& t) {
    t.system.beforeCall = [&](Call call, const std::string& path) {
      if (call == Call::open && path.ends_with("out.fifo") && ++opens == 5) {
        reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      }
    };
  };
  const TestMachine& t = run("notes.txt /A /X");
  ASSERT_GE(reader, 0);
  EXPECT_EQ(end, JobEnd::completed);
  EXPECT_EQ(t.clock.pausedFor, 4 * 20) << "a look of 20 ms between two tries";
  EXPECT_EQ(t.display.transcript, kBanner + kPrompt + "out.fifo\r\n\r\n" + kAnalysis + "\r\nPrinting completed\r\n");
  EXPECT_TRUE(shownOnTheStatusRow(t, "Waiting for out.fifo"));
  EXPECT_TRUE(shownOnTheStatusRow(t, std::string(80, ' '))) << "the wait's words are gone";
  char received[4096] = {};
  const ssize_t n = ::read(reader, received, sizeof received);
  ::close(reader);
  ASSERT_GT(n, 0);
  const std::string booklet(received, static_cast<std::size_t>(n));
  EXPECT_EQ(booklet.substr(0, 2), "\033E");
  EXPECT_NE(booklet.find("page one\r\n"), std::string::npos);
}

// Keys typed at a terminal: Escape (or Ctrl-C as a key) ends the wait, and
// the job says that nothing was sent. Other keys are ignored.
TEST_F(JobOutputTest, EscapeDuringTheWaitEndsTheJobCleanly) {
  dir.write("notes.txt", "page one\r\n");
  port = dir.file("lp.fifo");
  ASSERT_EQ(::mkfifo(port.c_str(), 0600), 0);
  for (const int stop : {key::escape, 3}) {
    keys = {0, 'x', 0, stop, 'z'};
    arrange = [](TestMachine& t) { t.keyboard.linesMode = false; };
    const TestMachine& t = run("notes.txt /X");
    EXPECT_EQ(end, JobEnd::abandoned) << stop;
    EXPECT_EQ(exitStatus(end), 1);
    EXPECT_EQ(t.display.transcript, kBanner + kAnalysis + "\r\nPrinting abandoned: nothing was sent to LPT1\r\n")
        << stop;
    EXPECT_TRUE(shownOnTheStatusRow(t, "Waiting for LPT1")) << stop;
    EXPECT_EQ(t.keyboard.keys, std::deque<int>{'z'}) << stop;
    EXPECT_EQ(t.clock.pausedFor, 0) << "the key waits were the looks";
  }
}

// "Waiting for NAME" on the status row: a name too long for its 80
// columns loses its start, so that its end, the file's own name, shows,
// never cut inside a UTF-8 character.
TEST(OpenWait, ALongNameShowsItsEnd) {
  const std::string folder = "\xC3\xA9" + std::string(70, 'f');  // "é" and 70 letters
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"f" + folder + "/booklet.prn", "Waiting for ..." + std::string(53, 'f') + "/booklet.prn"},
      // The cut would fall on the second byte of "é": the whole "é" goes.
      {std::string(20, 'a') + "\xC3\xA9" + std::string(64, 'f'), "Waiting for ..." + std::string(64, 'f')},
      {std::string(68, 'n'), "Waiting for " + std::string(68, 'n')},
  };
  for (const auto& c : cases) {
    TestMachine t;
    t.keyboard.keys = {key::escape};
    t.keyboard.linesMode = false;
    OpenWait wait(t.console, t.clock, Row{25}, c.name);
    EXPECT_EQ(wait.look(true), Status::abandoned("nothing was sent to " + c.name));
    ASSERT_LE(c.shown.size(), 80u);
    EXPECT_EQ(t.screenText(25, 1, static_cast<int>(c.shown.size())), c.shown) << c.name;
    EXPECT_EQ(t.screenText(25, static_cast<int>(c.shown.size()) + 1, 80 - static_cast<int>(c.shown.size())),
              std::string(80 - c.shown.size(), ' '))
        << c.name;
    wait.end();
    EXPECT_EQ(t.screenText(25, 1, 80), std::string(80, ' ')) << c.name;
  }
}

}  // namespace
}  // namespace folix
