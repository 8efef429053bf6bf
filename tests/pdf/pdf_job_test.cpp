// Whole jobs on the test machine that speak PDF: a name ending in ".pdf",
// or --language, picks the language; a PDF file holds every side in the
// duplex order with no reinsert prompt; without the plugin the job is
// refused before any file is made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/job_driver.h"
#include "options/command_line.h"
#include "poppler_readback.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace folix::testing {
namespace {

// Runs jobs from command tail to output file on a TestMachine and checks what they leave: the
// transcript, the cells written to the display and the files in a temporary folder. The PdfJob
// constructor lays down the input and an empty port file; each run() then builds a new machine,
// queues one keyboard answer and keeps the machine in test and the outcome in end. Files outlive
// the machine, so a test can run two jobs in one folder. The last test starts no job and only
// reads command lines.
const std::string kRule(79, '\xC4');
// Uses kRule and so must stay below it: these namespace-scope objects are initialised in the order
// they are written.
const std::string kBanner = "\r\n" + kRule + "\r\nFolix - Orvane Booklet Printing Utility\r\n" + kRule + "\r\n";
// Expected in the refused job's transcript too: the scale is printed before the missing plugin is
// reported.
const std::string kAnalysis =
    "\r\n              0%   25%   50%   75%   100%\r\n"
    "              "
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xBF\r\n"
    "\r\n";

// Six pages of a numbered text, ended by form feeds: a booklet of 8 pages.
std::string sixPages() {
  std::string text;
  for (int page = 1; page <= 6; ++page) text += "page" + std::to_string(page) + " text\r\n\f";
  return text;
}

class PdfJob : public ::testing::Test {
 protected:
  PdfJob() : cwd(dir.path()) {
    dir.write("notes.txt", sixPages());
    dir.write("port1", "");
  }

  // The reference returned is to the machine held in test, which the next run replaces, so use it
  // before running again. Passing {} for pluginFolders means no folder at all, not the default
  // one.
  TestMachine& run(const std::string& tail, const std::string& answer,
                   std::vector<std::string> pluginFolders = {FOLIX_PDF_PLUGIN_BUILT}) {
    test = std::make_unique<TestMachine>(tail, DeviceMap{dir.file("port1"), dir.file("port1")});
    test->machine.pdfPluginFolders = std::move(pluginFolders);
    test->keyboard.lines.push_back(answer);
    end = runJob(test->machine);
    // Checked after every run, so a refused job must leave no file open either.
    EXPECT_EQ(test->system.openPaths(), std::vector<std::string>{}) << "every file is closed";
    return *test;
  }

  // Looks for a write at this column, in any row, that begins with text; "PDF " matches whatever
  // follows it.
  bool wrote(const std::string& text, int column) const {
    for (const auto& write : test->display.cellWrites) {
      if (write.column == column && write.text.rfind(text, 0) == 0) return true;
    }
    return false;
  }

  // The first word of each PDF page's right half, then of its left half.
  std::vector<std::string> firstWords(const std::string& name) const {
    // Gives one entry a side, written left/right, with - for a half without words: a side blank on
    // the left with page 1 on the right is -/page1.
    std::string error;
    const std::vector<PdfPage> pages = readWords(dir.file(name), &error);
    EXPECT_EQ(error, "");
    std::vector<std::string> words;
    for (const PdfPage& page : pages) {
      std::string right = "-", left = "-";
      for (const PdfWord& word : page.words) {
        // A reference, so the assignment below fills left or right itself; the test for - keeps
        // the first word seen in each half.
        std::string& half = word.xMin > page.width / 2 ? right : left;
        if (half == "-") half = word.text;
      }
      words.push_back(left + "/" + right);
    }
    return words;
  }

  // Stands before cwd because members are built in this order and cwd is given dir.path(); on
  // teardown dir goes last.
  TempDir dir;
  ScopedWorkingDir cwd;
  std::unique_ptr<TestMachine> test;
  JobEnd end = JobEnd::completed;
};

TEST_F(PdfJob, APdfFileHoldsEverySideInDuplexOrderWithoutAPrompt) {
  // Without /X, and the name in capitals.
  const TestMachine& t = run("notes.txt /A", "Booklet.PDF");
  EXPECT_EQ(end, JobEnd::completed);
  EXPECT_EQ(t.display.transcript, kBanner + "\r\nEnter alternate output file: Booklet.PDF\r\n\r\n" + kAnalysis +
                                      "\r\nPrinting completed\r\n");
  EXPECT_FALSE(wrote("Reinsert", 45));
  EXPECT_TRUE(wrote("PDF ", 45)) << "the status row says where the booklet goes";
  ASSERT_EQ(dir.read("Booklet.PDF").rfind("%PDF-", 0), 0u);
  // Sheet 1 outer (8 / 1), sheet 1 inner (2 / 7), sheet 2 outer (6 / 3),
  // sheet 2 inner (4 / 5); pages 7 and 8 are blank.
  EXPECT_EQ(firstWords("Booklet.PDF"), (std::vector<std::string>{"-/page1", "page2/-", "page6/page3", "page4/page5"}));
  // Still as empty as the constructor left it: nothing went to the port file.
  EXPECT_EQ(dir.read("port1"), "");
}

TEST_F(PdfJob, TheOptionChoosesTheLanguageWhateverTheName) {
  run("--language=pdf notes.txt /A /X", "booklet.prn");
  EXPECT_EQ(end, JobEnd::completed);
  EXPECT_EQ(dir.read("booklet.prn").rfind("%PDF-", 0), 0u);
  // 8 booklet pages, two to a side, make 4 sides.
  EXPECT_EQ(firstWords("booklet.prn").size(), 4u);

  const TestMachine& t = run("notes.txt /A /X --LANGUAGE=PCL", "booklet.pdf");
  EXPECT_EQ(end, JobEnd::completed);
  EXPECT_EQ(dir.read("booklet.pdf").rfind("\033E", 0), 0u) << "a PCL stream";
  EXPECT_FALSE(wrote("PDF", 45));
  EXPECT_EQ(t.display.transcript, kBanner + "\r\nEnter alternate output file: booklet.pdf\r\n\r\n" + kAnalysis +
                                      "\r\nPrinting completed\r\n");
}

TEST_F(PdfJob, WithoutThePluginThePdfJobIsRefusedAndNoFileMade) {
  const TestMachine& t = run("notes.txt /A /X", "booklet.pdf", {dir.file("plugins")});
  EXPECT_EQ(end, JobEnd::errorReport);
  EXPECT_EQ(t.display.transcript, kBanner + "\r\nEnter alternate output file: booklet.pdf\r\n\r\n" + kAnalysis +
                                      "\r\n*** Error ***\r\n\aError number 68 \r\n"
                                      "PDF output needs the plugin folix-pdf.so, which is in none of " +
                                      dir.file("plugins") +
                                      ": install folix's PDF plugin, or print PCL (--language=pcl)\r\n"
                                      "\r\nPress any key to exit.\r\n");
  EXPECT_FALSE(dir.exists("booklet.pdf"));

  // A PCL job needs no plugin.
  run("notes.txt /A /X", "booklet.prn", {});
  EXPECT_EQ(end, JobEnd::completed);
  EXPECT_EQ(dir.read("booklet.prn").rfind("\033E", 0), 0u);
}

TEST(LanguageOption, ChoosesTheLanguageAndIsNeverTheName) {
  // Says no to every text; the name read from NOTES.TXT/P must then stop before the slash.
  const PathTest noPaths = [](const TextValue&) { return false; };
  const struct {
    std::vector<TextValue> words;
    // The last --language wins, as in the row with pdf and then pcl; a refused value leaves
    // automatic.
    LanguageChoice language;
    TextValue name;
    const char* refusal;
  } cases[] = {
      {{"--language=pdf", "NOTES.TXT/P"}, LanguageChoice::pdf, "NOTES.TXT", ""},
      {{"NOTES.TXT/P", "--Language=PCL"}, LanguageChoice::pcl5, "NOTES.TXT", ""},
      {{"--language=pdf", "--language=pcl", "NOTES.TXT"}, LanguageChoice::pcl5, "NOTES.TXT", ""},
      {{"--language", "pdf", "NOTES.TXT"}, LanguageChoice::pdf, "NOTES.TXT", ""},
      {{"NOTES.TXT", "/P"}, LanguageChoice::automatic, "NOTES.TXT", ""},
      {{"NOTES.TXT", "--language=ps"},
       LanguageChoice::automatic,
       "NOTES.TXT",
       "Option --language wants pdf or pcl, not 'ps'"},
  };
  for (const auto& c : cases) {
    const CommandLine line = readCommandLine(c.words, noPaths);
    EXPECT_EQ(line.refusal, c.refusal) << c.words.front();
    EXPECT_EQ(line.choices.job.language, c.language) << c.words.front();
    if (line.refusal.empty()) {
      EXPECT_EQ(line.inputName, c.name) << c.words.front();
    }
  }
}

}  // namespace
}  // namespace folix::testing
