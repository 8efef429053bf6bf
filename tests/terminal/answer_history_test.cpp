// The answers kept between runs: where the file is, what a line of it
// holds, how many answers stay, and that a file the program cannot read as
// its own, or a write that fails at any step, leaves the user's file as it
// was.
#include "terminal/answer_history.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/faulty_system.h"
#include "support/temp_dir.h"
#include "terminal/keyboard.h"

namespace folix {
namespace {

using testing::Call;
using testing::FaultySystem;
using testing::TempDir;

// The entries of folder, in byte order.
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

unsigned modeOf(const std::string& path) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return 0;
  return s.st_mode & 07777;
}

TEST(HistoryPath, StateHomeWhenAbsoluteElseTheHomeFolders) {
  const struct {
    const char* stateHome;
    const char* home;
    const char* path;
  } cases[] = {
      {"/var/state", "/home/ann", "/var/state/folix/history"},
      {nullptr, "/home/ann", "/home/ann/.local/state/folix/history"},
      {"", "/home/ann", "/home/ann/.local/state/folix/history"},
      {"relative/state", "/home/ann", "/home/ann/.local/state/folix/history"},
      {nullptr, "/home/ann/", "/home/ann/.local/state/folix/history"},
      {nullptr, "", ""},
      {"/var/state", "", "/var/state/folix/history"},
  };
  for (const auto& c : cases) EXPECT_EQ(historyPath(c.stateHome, c.home), c.path) << (c.stateHome ? c.stateHome : "-");
}

TEST(AnswerHistory, TheFirstAnswerMakesTheFoldersAndTheFile) {
  TempDir dir;
  const std::string path = dir.file("state/folix/history");
  FaultySystem system;
  AnswerHistory history(system, path);
  EXPECT_TRUE(history.answers("input").empty());
  ASSERT_TRUE(history.add("input", "notes.txt").ok());
  ASSERT_TRUE(history.add("output", "~/out.prn").ok());
  EXPECT_EQ(dir.read(path), "input\tnotes.txt\noutput\t~/out.prn\n");
  EXPECT_EQ(modeOf(dir.file("state/folix")) & 0077, 0u) << "the folder is the user's alone";
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(entriesOf(dir.file("state/folix")), std::vector<std::string>{"history"}) << "no new file is left behind";
  EXPECT_EQ(history.answers("input"), std::vector<TextValue>{"notes.txt"});
  EXPECT_EQ(AnswerHistory(system, path).answers("output"), std::vector<TextValue>{"~/out.prn"});
}

TEST(AnswerHistory, EachPromptKeepsItsNewestHundredOnceEach) {
  TempDir dir;
  const std::string path = dir.file("history");
  std::string file;
  for (int i = 1; i <= 100; ++i) file += "input\tname" + std::to_string(i) + "\noutput\tout" + std::to_string(i) + "\n";
  dir.write("history", file);
  FaultySystem system;
  AnswerHistory history(system, path);
  ASSERT_EQ(history.answers("input").size(), 100u);
  ASSERT_TRUE(history.add("input", "name50").ok()) << "an answer given again is the newest, once";
  ASSERT_TRUE(history.add("input", "name101").ok()) << "the oldest goes";

  std::vector<TextValue> inputs;
  for (int i = 2; i <= 101; ++i) {
    if (i != 50) inputs.push_back("name" + std::to_string(i));
  }
  inputs.insert(inputs.end() - 1, "name50");
  EXPECT_EQ(history.answers("input"), inputs);
  EXPECT_EQ(history.answers("output").size(), 100u) << "the other prompt's answers stay";
  std::string expected;
  for (int i = 1; i <= 100; ++i) {
    if (i != 1 && i != 50) expected += "input\tname" + std::to_string(i) + "\n";
    expected += "output\tout" + std::to_string(i) + "\n";
  }
  expected += "input\tname50\ninput\tname101\n";
  EXPECT_EQ(dir.read(path), expected);
}

// Two runs at once: each adds to the file as it is when it writes.
TEST(AnswerHistory, AnotherRunsAnswersStay) {
  TempDir dir;
  const std::string path = dir.file("history");
  FaultySystem system;
  AnswerHistory first(system, path);
  AnswerHistory second(system, path);
  ASSERT_TRUE(first.add("input", "a.txt").ok());
  ASSERT_TRUE(second.add("input", "b.txt").ok());
  EXPECT_EQ(dir.read(path), "input\ta.txt\ninput\tb.txt\n");
}

TEST(AnswerHistory, LinesOfAnotherKindAreKeptAsTheyAre) {
  TempDir dir;
  const std::string path = dir.write("history", "# answers\ninput\tone.txt\n\nno tab here\nInput\tcased\nlater\tx\n");
  FaultySystem system;
  AnswerHistory history(system, path);
  EXPECT_EQ(history.answers("input"), std::vector<TextValue>{"one.txt"});
  EXPECT_EQ(history.answers("later"), std::vector<TextValue>{"x"});
  ASSERT_TRUE(history.add("input", "two.txt").ok());
  EXPECT_EQ(dir.read(path), "# answers\ninput\tone.txt\n\nno tab here\nInput\tcased\nlater\tx\ninput\ttwo.txt\n");
}

TEST(AnswerHistory, AnswersThatCannotBeALineAreNotKept) {
  TempDir dir;
  const std::string path = dir.file("history");
  FaultySystem system;
  AnswerHistory history(system, path);
  for (const TextValue& answer : {TextValue(""), TextValue("   "), TextValue("a\nb"), TextValue("a\tb"),
                                  TextValue("a\x1b[2Jb"), TextValue(kLongestAnswer + 1, 'x')}) {
    EXPECT_TRUE(history.add("input", answer).ok());
  }
  EXPECT_FALSE(dir.exists("history"));
  ASSERT_TRUE(history.add("input", TextValue(kLongestAnswer, 'x')).ok()) << "the longest answer is kept";
  EXPECT_EQ(dir.read(path), "input\t" + std::string(kLongestAnswer, 'x') + "\n");
}

// A file that is no history of the program's offers nothing and is never
// written over.
TEST(AnswerHistory, AFileItCannotReadIsLeftAlone) {
  const struct {
    const char* what;
    std::string content;  // of the file "history"; empty for none
    bool folder;          // "history" is a folder
    bool fifo;            // "history" is a FIFO (opening it would wait)
    int failOpen;         // errno of its open
  } cases[] = {
      {"unreadable", "input\tone.txt\n", false, false, EACCES},
      {"a NUL byte", std::string("input\tone.txt\n\0\n", 16), false, false, 0},
      {"too large", "input\tone.txt\n" + std::string(AnswerHistory::kLargestFile, 'x'), false, false, 0},
      {"a folder", "", true, false, 0},
      {"a FIFO", "", false, true, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.file("history");
    if (c.folder) {
      ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    } else if (c.fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      dir.write("history", c.content);
    }
    FaultySystem system;
    if (c.failOpen != 0) system.fail(Call::open, c.failOpen, "history", 0, -1);
    AnswerHistory history(system, path);
    EXPECT_TRUE(history.answers("input").empty()) << c.what;
    static_cast<void>(history.add("input", "two.txt"));
    EXPECT_EQ(system.calls(Call::rename), 0) << c.what;
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"history"}) << c.what;
    if (!c.folder && !c.fifo) {
      EXPECT_EQ(dir.read(path), c.content) << c.what;
    }
  }
}

// The new file takes the old one's place only once it is whole and on the
// disk; a failure at any step leaves the old file and no new one.
TEST(AnswerHistory, AFailedWriteLeavesTheOldFileWhole) {
  const struct {
    const char* what;
    Call call;
    int error;
    const char* pathEnd;  // of the call that fails (a rename's is its target)
  } cases[] = {
      {"the open of the new file", Call::open, EACCES, ".new"},
      {"a write", Call::write, ENOSPC, ".new"},
      {"the sync", Call::sync, EIO, ".new"},
      {"the close", Call::close, EIO, ".new"},
      {"the rename", Call::rename, EXDEV, "/history"},
      {"a folder on the way", Call::makeFolder, EACCES, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string old = "input\tone.txt\n";
    const std::string path = dir.write("history", old);
    FaultySystem system;
    AnswerHistory history(system, path);
    system.fail(c.call, c.error, c.pathEnd, 0, -1);
    const Status added = history.add("input", "two.txt");
    EXPECT_FALSE(added.ok()) << c.what;
    EXPECT_EQ(added.words(), "History " + path) << c.what;
    EXPECT_EQ(dir.read(path), old) << c.what;
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"history"}) << c.what;
    EXPECT_EQ(AnswerHistory(system, path).answers("input"), std::vector<TextValue>{"one.txt"}) << c.what;
  }
}

}  // namespace
}  // namespace folix
