// The command line and the prompts as a user at a Linux shell meets them:
// paths with "/", names in their own case, the usual help and version
// words, and answers ended the way a pipe ends them.
#include <filesystem>

#include <gtest/gtest.h>

#include "run_binary.h"
#include "support/temp_dir.h"
#include "transcript.h"

namespace folix::testing {
namespace {

std::string sheetReport(const std::string& count) { return "\nYou will need " + count + " of paper.\n"; }

class CommandLineRun : public ::testing::Test {
 protected:
  CommandLineRun() {
    dir.write("notes.txt", "one page\r\n");
    std::filesystem::create_directory(dir.file("docs"));
    dir.write("docs/notes.txt", "1\f2\f3\f4\f5\f");  // more than four pages: two sheets
  }
  TempDir dir;
};

TEST_F(CommandLineRun, PathsWithSlashesNameTheFile) {
  const std::string here = dir.path();
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string transcript;
  } cases[] = {
      {{here + "/docs/notes.txt", "/C"}, "", kBanner + kAnalysis + sheetReport("2 sheets")},
      {{"docs/notes.txt", "/C"}, "", kBanner + kAnalysis + sheetReport("2 sheets")},
      {{"/C", "docs/notes.txt"}, "", kBanner + kAnalysis + sheetReport("2 sheets")},
      {{"/C", here + "/notes.txt"}, "", kBanner + kAnalysis + sheetReport("1 sheet")},
      // A new file in an existing folder is a path too: it is looked for.
      {{here + "/docs/new.txt", "/C"}, "", kBanner + "Does not exist!\n"},
      {{"docs/new.txt"}, "", kBanner + "Does not exist!\n"},
      // No word is a path: the tail's first "/" starts the options.
      {{"nofolder/notes.txt", "/C"}, "", kBanner + "Does not exist!\n"},
      // A word that is no option is the name, whether or not it is a path.
      {{"/C", "nofile.txt"}, "", kBanner + "Does not exist!\n"},
      {{"/C"},
       "docs\\notes.txt\n",
       kBanner + "Enter file name to print: docs\\notes.txt\n\n" + kAnalysis + sheetReport("2 sheets")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1 % c.args.size()]);
    const BinaryRun run = runFolix(c.args, c.input, dir.path(), 10);
    EXPECT_EQ(run.output, c.transcript);
    EXPECT_FALSE(run.timedOut);
  }
}

TEST_F(CommandLineRun, HelpAndVersionWords) {
  for (const char* word : {"--help", "-h", "-?", "/h", "-H"}) {
    const BinaryRun run = runFolix({word}, "", dir.path(), 10);
    EXPECT_EQ(run.output, kBanner + kHelp) << word;
    EXPECT_EQ(run.exitCode, 0) << word;
  }
  const BinaryRun version = runFolix({"--version"}, "", dir.path(), 10);
  EXPECT_EQ(version.output, "folix " FOLIX_VERSION "\n");
  EXPECT_EQ(version.exitCode, 0);
}

TEST_F(CommandLineRun, AnswersEndAtACarriageReturnAlone) {
  const BinaryRun run = runFolix({"/C"}, "docs/notes.txt\r", dir.path(), 10);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.output, kBanner + "Enter file name to print: docs/notes.txt\n\n" + kAnalysis + sheetReport("2 sheets"));
}

}  // namespace
}  // namespace folix::testing
