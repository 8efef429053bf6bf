// Bad input and faults met by the real binary with redirected input and
// output: names that cannot be printed, files that change under the job,
// permissions, a file over 2 GiB and unusual bytes. Every case checks the
// transcript, the exit code and that no file was damaged or left behind.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "expected_stream.h"
#include "run_binary.h"
#include "support/temp_dir.h"
#include "transcript.h"

namespace folix::testing {
namespace {

const std::string kReset = "\033E";
// Half selection and cursor of a right half, as the side starts.
std::string rightHalfCommands() { return "\x1B&f2y2X\x1B&a0r95C"; }
const std::string kSameName = "Sorry - Can't make INPUT and OUTPUT filenames the same.\n";

std::string alternatePrompt(const std::string& echo) { return "\nEnter alternate output file: " + echo + "\n"; }
std::string sheetReport(const std::string& count) { return "\nYou will need " + count + " of paper.\n"; }

class Faults : public ::testing::Test {
 protected:
  // The names in the folder, so that a stray file shows.
  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  mode_t modeOf(const std::string& name) const {
    struct stat info {};
    if (::stat(dir.file(name).c_str(), &info) != 0) return 07777;
    return info.st_mode & 07777;
  }

  void makeFifo(const std::string& name) const { ASSERT_EQ(::mkfifo(dir.file(name).c_str(), 0600), 0) << name; }

  TempDir dir;
};

// ---------------------------------------------------------------------------
// The input changed between the analysis and the printing. The output is a
// FIFO: folix's open of it for writing waits for a reader (and says so), so
// the test can change the input while folix stands between the two.

// Opens the FIFO for reading, which lets folix's open go on, and collects
// everything folix sends until it has ended.
std::string drainFifo(const std::string& path, FolixProcess& folix, int timeoutSeconds) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "cannot open " + path;
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    char chunk[65536];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      bytes.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Nothing to read: no writer yet, none any more, or a writer between
    // writes. Once folix has ended, one more read takes what is left.
    if (ended) break;
    if (!folix.running()) {
      ended = true;
    } else {
      ::poll(nullptr, 0, 5);
    }
  }
  ::close(fd);
  return bytes;
}

// Three pages ended by form feeds: a booklet of four, one side each way.
const std::string kThreePages = "one\r\n\ftwo\r\n\fthree\r\n";

class ChangedUnderTheJob : public Faults {
 protected:
  ChangedUnderTheJob() {
    dir.write("notes.txt", kThreePages);
    makeFifo("out.fifo");
  }

  // Starts the duplex job and waits until the analysis is done and folix
  // waits for the output; false when it does not get there.
  bool startJobAndWaitAfterTheAnalysis() {
    folix.emplace(std::vector<std::string>{"notes.txt", "/A", "/X"}, dir.path());
    if (!folix->started()) return false;
    folix->type("out.fifo\n");
    folix->closeInput();
    return folix->waitForOutputEnding(kTranscriptUpToPrinting, 10);
  }

  const std::string kTranscriptUpToPrinting =
      kBanner + alternatePrompt("out.fifo") + "\n" + kAnalysis + waitingLine("out.fifo");
  std::optional<FolixProcess> folix;
};

// The job reads the very file it analysed, through the descriptor of the
// analysis: a name removed or taken over by another file since changes
// nothing, and nothing is created under the old name.
TEST_F(ChangedUnderTheJob, RemovedOrReplacedInputPrintsTheFileThatWasAnalysed) {
  const struct {
    const char* what;
    std::function<void(TempDir&)> change;
    std::set<std::string> left;
  } cases[] = {
      {"removed", [](TempDir& d) { ASSERT_EQ(::unlink(d.file("notes.txt").c_str()), 0); }, {"out.fifo"}},
      {"replaced by rename",
       [](TempDir& d) {
         d.write("notes.new", std::string(100000, 'z'));
         ASSERT_EQ(::rename(d.file("notes.new").c_str(), d.file("notes.txt").c_str()), 0);
       },
       {"notes.txt", "out.fifo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("notes.txt", kThreePages);
    ASSERT_TRUE(startJobAndWaitAfterTheAnalysis()) << folix->output();
    c.change(dir);
    const std::string printed = drainFifo(dir.file("out.fifo"), *folix, 20);
    const BinaryRun run = folix->finish(10);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kTranscriptUpToPrinting + printingLine(2) + "\nPrinting completed\n");
    EXPECT_EQ(printed, expectedSetUp(true, false, false) + expectedSide(std::nullopt, std::string("one\r\n")) +
                           expectedSide(std::string("two\r\n"), std::string("three\r\n")) + kReset);
    EXPECT_EQ(listing(), c.left);
  }
}

// A page read for printing is checked against the checksum its analysis
// kept: a changed or missing analysed byte stops the job with 62 before
// the page's text, whatever the file's length and times say, never
// printing the old pages with new text in them or blanks for lost bytes.
TEST_F(ChangedUnderTheJob, ChangedOrCutTextStopsTheJobWith62) {
  const std::string changed =
      "Error number 62 \nThe text changed since its analysis: page 1 is no longer what was "
      "analysed";
  const struct {
    const char* what;
    std::function<void(const std::string&)> change;
    std::string sent;  // after the set-up
    std::string report;
    std::string printing;
  } cases[] = {
      // Page 1 is read alone and whole; the first read of page 3 comes short.
      {"cut in the middle of page 2", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 8), 0); },
       rightHalfCommands() + "one\r\n\f" + rightHalfCommands(),
       "Error number 62 \nThe text was cut since its analysis: it now ends before page 3 does", printingLine(3, 13)},
      {"rewritten in place at the same length, a new time",
       [](const std::string& path) {
         std::ofstream(path, std::ios::in | std::ios::out) << "ONE";
         const timespec later[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
       },
       rightHalfCommands(), changed, printingLine(1, 0)},
      {"rewritten in place at the same length, the time put back",
       [](const std::string& path) {
         std::ofstream(path, std::ios::in | std::ios::out) << "ONE";
         const timespec earlier[2] = {{1000000000, 0}, {1000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), earlier, 0), 0);
       },
       rightHalfCommands(), changed, printingLine(1, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("notes.txt", kThreePages);
    const timespec earlier[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("notes.txt").c_str(), earlier, 0), 0);
    ASSERT_TRUE(startJobAndWaitAfterTheAnalysis()) << folix->output();
    c.change(dir.file("notes.txt"));
    const std::string printed = drainFifo(dir.file("out.fifo"), *folix, 20);
    const BinaryRun run = folix->finish(10);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, kTranscriptUpToPrinting + c.printing + errorReport(c.report));
    EXPECT_EQ(printed, expectedSetUp(true, false, false) + c.sent);
    EXPECT_EQ(listing(), (std::set<std::string>{"notes.txt", "out.fifo"}));
  }
}

// A file that only grew, or was only touched, still holds every analysed
// byte: the booklet prints as it was analysed, and growth is said after
// the run.
TEST_F(ChangedUnderTheJob, GrownOrTouchedInputPrintsAsAnalysed) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> change;
    std::string after;
  } cases[] = {
      {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "four\r\n"; },
       "notes.txt grew while printing: the booklet holds it as it was analysed\n"},
      {"touched",
       [](const std::string& path) {
         const timespec later[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("notes.txt", kThreePages);
    const timespec earlier[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("notes.txt").c_str(), earlier, 0), 0);
    ASSERT_TRUE(startJobAndWaitAfterTheAnalysis()) << folix->output();
    c.change(dir.file("notes.txt"));
    const std::string printed = drainFifo(dir.file("out.fifo"), *folix, 20);
    const BinaryRun run = folix->finish(10);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kTranscriptUpToPrinting + printingLine(2) + "\nPrinting completed\n" + c.after);
    EXPECT_EQ(printed, expectedSetUp(true, false, false) + expectedSide(std::nullopt, std::string("one\r\n")) +
                           expectedSide(std::string("two\r\n"), std::string("three\r\n")) + kReset);
  }
}

// ---------------------------------------------------------------------------
// Permissions. Root reads and writes every file, so the runs that must meet
// the permissions run as nobody when the tests run as root.

TEST_F(Faults, ReadOnlyInputPrintsAndIsLeftAsItWas) {
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string text = "read me\r\n";
  const std::string input = dir.write("notes.txt", text);
  ASSERT_EQ(::chmod(input.c_str(), 0444), 0);
  // Made beforehand, open to all, so that nobody can write it in a folder
  // that nobody cannot write.
  const std::string output = dir.write("out.prn", "");
  ASSERT_EQ(::chmod(output.c_str(), 0666), 0);

  const std::string expectedOutput = expectedSetUp(true, false, false) + expectedSide(std::nullopt, text) +
                                     expectedSide(std::nullopt, std::nullopt) + kReset;
  const std::string expectedTranscript =
      kBanner + alternatePrompt("out.prn") + "\n" + kAnalysis + printingLine(2) + "\nPrinting completed\n";
  auto check = [&](const BinaryRun& run) {
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, expectedTranscript);
    EXPECT_EQ(dir.read("out.prn"), expectedOutput);
    EXPECT_EQ(dir.read("notes.txt"), text);
    EXPECT_EQ(modeOf("notes.txt"), 0444u);
    EXPECT_EQ(listing(), (std::set<std::string>{"notes.txt", "out.prn"}));
  };
  {
    SCOPED_TRACE("as the tests' own user");
    check(runFolix({"notes.txt", "/A", "/X"}, "out.prn\n", dir.path()));
  }
  const std::string obstacle = unprivilegedRunObstacle(dir.path());
  if (!obstacle.empty()) GTEST_SKIP() << "the run as nobody is left out: " << obstacle;
  ASSERT_EQ(::truncate(output.c_str(), 0), 0);
  SCOPED_TRACE("unprivileged, where opening for writing is refused");
  check(runFolixUnprivileged({"notes.txt", "/A", "/X"}, "out.prn\n", dir.path()));
}

TEST_F(Faults, UnreadableInputIsReportedAsAccessDenied) {
  // Open to all, so that an output file could be made and its absence
  // shows that the job stopped before the output was opened.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string obstacle = unprivilegedRunObstacle(dir.path());
  if (!obstacle.empty()) GTEST_SKIP() << "cannot run as an unprivileged user: " << obstacle;
  const std::string input = dir.write("secret.txt", "text");
  ASSERT_EQ(::chmod(input.c_str(), 0), 0);
  if (::geteuid() != 0 && ::access(input.c_str(), R_OK) == 0) {
    GTEST_SKIP() << "this user reads files of mode 0000, so none is unreadable to it";
  }

  const struct {
    std::vector<std::string> args;
    std::string answers;
    std::string prompts;
  } cases[] = {
      {{"secret.txt", "/C"}, "", ""},
      {{"secret.txt", "/A", "/X"}, "out.prn\n", alternatePrompt("out.prn") + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const BinaryRun run = runFolixUnprivileged(c.args, c.answers, dir.path());
    EXPECT_EQ(run.exitCode, 1) << "an error report is a job that did not end as asked";
    // The analysis' opening empty line, then the report of its open.
    EXPECT_EQ(run.output,
              kBanner + c.prompts + "\n" + errorReport("Error number 75 \nNo permission to read secret.txt"));
    EXPECT_EQ(listing(), (std::set<std::string>{"secret.txt"}));
    EXPECT_EQ(modeOf("secret.txt"), 0u);
  }
  ASSERT_EQ(::chmod(input.c_str(), 0644), 0);
  EXPECT_EQ(dir.read("secret.txt"), "text");
}

// ---------------------------------------------------------------------------
// A file over 2 GiB, made sparse so that it costs no disk space; the
// analysis still reads all of it, which takes some seconds.

TEST_F(Faults, SheetCountCoversThePagesFoundPastTwoGiB) {
  constexpr off_t twoGiB = off_t{1} << 31;
  constexpr off_t length = twoGiB + twoGiB / 10;
  constexpr off_t marks = twoGiB + 4096;
  const std::string path = dir.file("big.txt");
  const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  if (::ftruncate(fd, length) != 0) {
    const int err = errno;
    ::close(fd);
    GTEST_SKIP() << "no file of 2.2 GiB in " << dir.path() << ": " << std::strerror(err);
  }
  // Letters fill the first 64 KiB, so that the file is no binary one; they
  // and the zeros make one line without a line feed, which counts no row. Each
  // of 11 form feeds starts a page (pages 2 to 12); after the last one, a
  // line of zeros and 65 empty lines fill 66 rows and start page 13, which
  // holds the rest of the file. 13 pages make 16 booklet pages, 4 sheets.
  const std::string formFeeds(11, '\f');
  const std::string lineFeeds(66, '\n');
  const std::string letters(64 * 1024, 'x');
  const bool written =
      ::pwrite(fd, letters.data(), letters.size(), 0) == static_cast<ssize_t>(letters.size()) &&
      ::pwrite(fd, formFeeds.data(), formFeeds.size(), marks) == static_cast<ssize_t>(formFeeds.size()) &&
      ::pwrite(fd, lineFeeds.data(), lineFeeds.size(), marks + 100) == static_cast<ssize_t>(lineFeeds.size());
  struct stat info {};
  ::fstat(fd, &info);
  ::close(fd);
  ASSERT_TRUE(written) << std::strerror(errno);
  if (info.st_blocks > 64 * 2048) GTEST_SKIP() << "the file system under " << dir.path() << " has no sparse files";

  const BinaryRun run = runFolix({"big.txt", "/C"}, "", dir.path(), 100);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  // The line of zeros is cut at the edge of the half, its zeros left out.
  EXPECT_EQ(run.output, kBanner + kAnalysis +
                            "1 line cut at the edge of the half (/W wraps it), 2362166399 control characters left "
                            "out\n" +
                            sheetReport("4 sheets"));
  std::filesystem::remove(path);
}

// ---------------------------------------------------------------------------
// An output named so that it reaches the input: refused at the prompt by
// its name, or at its open by what is open, before anything in it changes,
// so the input is never emptied.

TEST_F(Faults, OutputThatReachesTheInputIsRefused) {
  const std::string text = "precious\r\n";
  dir.write("notes.txt", text);
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_symlink("notes.txt", dir.file("link.txt"));
  std::filesystem::create_hard_link(dir.file("notes.txt"), dir.file("hard.txt"));
  const std::set<std::string> before = listing();

  const struct {
    std::string input;
    std::string answer;
    std::string echo;
  } cases[] = {
      {"notes.txt", "Notes.Txt", "Notes.Txt"},
      {"notes.txt", "notes.txt   ", "notes.txt   "},
      {"notes.txt", "./notes.txt", "./notes.txt"},
      {"notes.txt", "sub/../notes.txt", "sub/../notes.txt"},
      {"notes.txt", "sub\\..\\notes.txt", "sub\\..\\notes.txt"},
      {"notes.txt", dir.file("notes.txt"), dir.file("notes.txt")},
      {"notes.txt", "link.txt", "link.txt"},
      {"link.txt", "notes.txt", "notes.txt"},
      {"notes.txt", "hard.txt", "hard.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " and " + c.echo);
    const BinaryRun run = runFolix({c.input, "/A", "/X"}, c.answer + "\n", dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, kBanner + alternatePrompt(c.echo) + kSameName);
    EXPECT_EQ(dir.read("notes.txt"), text);
    EXPECT_EQ(listing(), before);
  }

  // The input is open on descriptor 3 once the analysis starts: no name
  // test at the prompt can see that /proc/self/fd/3 is the input, the open
  // of the output does.
  const BinaryRun run = runFolix({"notes.txt", "/A", "/X"}, "/proc/self/fd/3\n", dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, kBanner + alternatePrompt("/proc/self/fd/3") + "\n" + kAnalysis + kSameName);
  EXPECT_EQ(dir.read("notes.txt"), text);
  EXPECT_EQ(listing(), before);
}

// On Linux report.txt and REPORT.TXT are two files: the booklet goes into
// the file typed, and another spelling is never chosen, emptied or
// written; a spelling of the input that reaches no file is a new file.
TEST_F(Faults, AnOutputIsTheFileAsTyped) {
  dir.write("in.txt", "one\r\n");
  dir.write("REPORT.TXT", "IMPORTANT DATA");
  const std::string booklet = expectedSetUp(true, false, false) + expectedSide(std::nullopt, std::string("one\r\n")) +
                              expectedSide(std::nullopt, std::nullopt) + kReset;
  for (const std::string answer : {"report.txt", "./IN.TXT"}) {
    SCOPED_TRACE(answer);
    const BinaryRun run = runFolix({"in.txt", "/A", "/X"}, answer + "\n", dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output,
              kBanner + alternatePrompt(answer) + "\n" + kAnalysis + printingLine(2) + "\nPrinting completed\n");
    EXPECT_EQ(dir.read(answer), booklet);
  }
  EXPECT_EQ(dir.read("REPORT.TXT"), "IMPORTANT DATA");
  EXPECT_EQ(dir.read("in.txt"), "one\r\n");
  EXPECT_EQ(listing(), (std::set<std::string>{"in.txt", "IN.TXT", "REPORT.TXT", "report.txt"}));
}

// ---------------------------------------------------------------------------
// Names that do not name a printable file.

TEST_F(Faults, InputNamesThatNameNoPrintableFile) {
  dir.write("notes.txt", "text\r\n");
  std::filesystem::create_directory(dir.file("folder"));
  const std::set<std::string> before = listing();

  const std::string doesNotExist = "Does not exist!\n";
  // A wildcard name passes the existence test when it matches a file, but
  // no file can be opened by it: the analysis' open fails, before the
  // output is opened.
  auto badName = [](const std::string& name) {
    return "\n" + errorReport("Error number 64 \n" + name + " holds * or ?: give the name in full");
  };
  const struct {
    std::vector<std::string> args;
    std::string answers;
    std::string tail;
  } cases[] = {
      {{"folder", "/C"}, "", doesNotExist + "folder is a folder\n"},
      {{"FOLDER\\", "/C"}, "", doesNotExist + "FOLDER\\ is a folder\n"},
      {{"nofolder\\notes.txt", "/C"}, "", doesNotExist + "There is no folder nofolder\n"},
      {{"notes.txt\\more", "/C"}, "", doesNotExist + "notes.txt is not a folder\n"},
      {{"*.DOC", "/C"}, "", doesNotExist + "No file matches *.DOC\n"},
      {{"FOLD*", "/C"}, "", doesNotExist + "No file matches FOLD*\n"},
      {{"N*.TXT", "/C"}, "", badName("N*.TXT")},
      {{"NOTES.T?T", "/A", "/X"}, "out.prn\n", alternatePrompt("out.prn") + "\n" + badName("NOTES.T?T")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const BinaryRun run = runFolix(c.args, c.answers, dir.path(), 10);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, kBanner + c.tail);
    EXPECT_EQ(dir.read("notes.txt"), "text\r\n");
    EXPECT_EQ(listing(), before);
  }
}

// A name typed at the prompt is taken whole up to 4,095 bytes, the longest
// path Linux opens; a longer line is refused whole ("Name too long", the
// error report), never cut into another name. The command line takes names
// of any length, and a part longer than the file system allows names
// nothing.
TEST_F(Faults, LongNames) {
  const std::string name200 = std::string(196, 'l') + ".txt";
  const std::string name300 = std::string(123, 'p') + ".txt" + std::string(173, 'q');
  const std::string prefix127 = name300.substr(0, 127);
  dir.write(name200, "x\r\n");
  dir.write(prefix127, "y\r\n");
  const std::set<std::string> before = listing();

  const std::string counted = kAnalysis + sheetReport("1 sheet");
  const std::string tooLong = "\n*** Error ***\nError number 64 \nName too long\n\nPress any key to exit.\n";
  const std::string longest(4095, 'n');
  // The words for a name the system refuses as too long: its length, not
  // the name again.
  auto tooLongFor = [](int bytes) {
    return "The name is too long for the system: " + std::to_string(bytes) +
           " bytes (at most 255 in one part, 4095 in all)\n";
  };
  const struct {
    const char* label;
    std::vector<std::string> args;
    std::string answers;
    std::string transcript;
    int exitCode;
  } cases[] = {
      {"200 bytes on the command line", {name200, "/C"}, "", counted, 0},
      {"300 bytes on the command line", {std::string(300, 'n'), "/C"}, "", "Does not exist!\n" + tooLongFor(300), 1},
      {"200 bytes typed", {"/C"}, name200 + "\n", "Enter file name to print: " + name200 + "\n\n" + counted, 0},
      // Whole: not the file its first 127 bytes name.
      {"300 bytes typed",
       {"/C"},
       name300 + "\n",
       "Enter file name to print: " + name300 + "\n\nDoes not exist!\n" + tooLongFor(300),
       1},
      {"4,095 bytes typed",
       {"/C"},
       longest + "\n",
       "Enter file name to print: " + longest + "\n\nDoes not exist!\n" + tooLongFor(4095),
       1},
      // The echo shows what was kept of the line.
      {"4,096 bytes typed",
       {"/C"},
       longest + "nn\nnotes\n",
       "Enter file name to print: " + longest + "\n" + tooLong,
       1},
      {"4,096 bytes typed at the output prompt",
       {name200, "/C", "/A"},
       longest + "n\r\n",
       "\nEnter alternate output file: " + longest + "\n" + tooLong,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const BinaryRun run = runFolix(c.args, c.answers, dir.path(), 10);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, kBanner + c.transcript);
    EXPECT_EQ(listing(), before);
  }
}

// Redirected input has no line editing: a Backspace byte in a typed line is
// part of the name, shown as its code page 437 character.
TEST_F(Faults, BackspaceInRedirectedInputIsTakenAsTyped) {
  dir.write("notes.txt", "text\r\n");
  const std::string typed = "notez\bs.txt";
  const std::string prompt = "Enter file name to print: notez\xE2\x97\x98s.txt\n\n";
  {
    SCOPED_TRACE("only notes.txt exists");
    const BinaryRun run = runFolix({"/C"}, typed + "\n", dir.path(), 10);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, kBanner + prompt + "Does not exist!\nThere is no file notez\xE2\x97\x98s.txt\n");
  }
  {
    SCOPED_TRACE("a file of the name with the Backspace exists");
    dir.write(typed, "a\fb\fc\fd\fe");
    const BinaryRun run = runFolix({"/C"}, typed + "\n", dir.path(), 10);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kBanner + prompt + kAnalysis + sheetReport("2 sheets"));
  }
  EXPECT_EQ(listing(), (std::set<std::string>{"notes.txt", typed}));
}

// The system reads a name only up to a NUL byte, so a typed name holding
// one would reach another file: notes.txt for "notes.txt<NUL>.prn", which
// as the output would be emptied. Such a name names nothing.
TEST_F(Faults, NamesHoldingANulNameNoFile) {
  const std::string text = "precious\r\n";
  dir.write("notes.txt", text);
  const std::set<std::string> before = listing();
  const std::string withNul("notes.txt\0.prn", 14);
  const struct {
    const char* label;
    std::vector<std::string> args;
    std::string answers;
    std::string transcript;
  } cases[] = {
      {"as the input",
       {"/C"},
       withNul + "\n",
       "Enter file name to print: notes.txt .prn\n\nDoes not exist!\nThe name holds a NUL byte\n"},
      {"as the output",
       {"notes.txt", "/A", "/X"},
       withNul + "\n",
       alternatePrompt("notes.txt .prn") + "\n" + kAnalysis +
           errorReport("Error number 64 \nThe name holds a NUL byte")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const BinaryRun run = runFolix(c.args, c.answers, dir.path(), 10);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, kBanner + c.transcript);
    EXPECT_EQ(dir.read("notes.txt"), text);
    EXPECT_EQ(listing(), before);
  }
}

// ---------------------------------------------------------------------------
// Printing itself.

// Nothing in a text can change the printer's state: escape sequences and
// control bytes are left out, a PCL command's parameters print as text,
// and bytes beyond ASCII go as they are.
TEST_F(Faults, EscapesAndControlsNeverReachThePrinterHighBytesDo) {
  const std::string text = std::string("BEL\x07 and SO\x0E inside\r\n") + "cp437 \x80\xB0\xDB\xE9\xFF\r\n" +
                           "utf-8 caf\xC3\xA9\r\n" +
                           "\x1B"
                           "E\x1B&l0O reset, turn\x1B(B\x1B[m\r\n" +
                           "end\x1A\x7F\r\n";
  const std::string printed = std::string("BEL and SO inside\r\n") + "cp437 \x80\xB0\xDB\xE9\xFF\r\n" +
                              "utf-8 caf\xC3\xA9\r\n" + "0O reset, turn\r\n" + "end\r\n";
  dir.write("odd.txt", text);
  const BinaryRun run = runFolix({"odd.txt", "/A", "/X"}, "out.prn\n", dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, kBanner + alternatePrompt("out.prn") + "\n" + kAnalysis +
                            "4 escape sequences left out, 4 control characters left out\n" + printingLine(2) +
                            "\nPrinting completed\n");
  EXPECT_EQ(dir.read("out.prn"), expectedSetUp(true, false, false) + expectedSide(std::nullopt, printed) +
                                     expectedSide(std::nullopt, std::nullopt) + kReset);
  EXPECT_EQ(dir.read("odd.txt"), text);
}

TEST_F(Faults, OutputThatCannotBeOpenedIsReportedAfterTheAnalysis) {
  dir.write("notes.txt", "text\r\n");
  std::filesystem::create_directory(dir.file("folder"));
  std::filesystem::create_directory(dir.file("My Docs"));
  const std::set<std::string> before = listing();

  const struct {
    std::string answer;
    std::string message;
  } cases[] = {
      {"folder", "Error number 75 \nfolder is a folder"},
      {"notes.txt\\out.prn", "Error number 76 \nnotes.txt is not a folder"},
      {"My Docs", "Error number 75 \nMy Docs is a folder"},
      {"nofolder/x.prn", "Error number 76 \nThere is no folder nofolder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const BinaryRun run = runFolix({"notes.txt", "/A", "/X"}, c.answer + "\n", dir.path(), 10);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, kBanner + alternatePrompt(c.answer) + "\n" + kAnalysis + errorReport(c.message));
    EXPECT_EQ(dir.read("notes.txt"), "text\r\n");
    EXPECT_EQ(listing(), before);
  }
}

}  // namespace
}  // namespace folix::testing
