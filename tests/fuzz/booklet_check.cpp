#include "fuzz/booklet_check.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "booklet/booklet_job.h"
#include "booklet/page_reader.h"
#include "booklet/print_run.h"
#include "fuzz/broken_rule.h"
#include "fuzz/fuzz_choices.h"
#include "fuzz/page_model.h"
#include "fuzz/stream_model.h"
#include "fuzz/utf8_model.h"
#include "options/job_options.h"
#include "os/input_file.h"
#include "output/file_output.h"
#include "output/output.h"
#include "pagination/page_analysis.h"
#include "printer/pcl5_writer.h"
#include "support/test_machine.h"

namespace folix::fuzz {

namespace {

constexpr std::string_view limitMessage = "Too many pages- printing only 512";

// One folder per process, reused by every run: on tmpfs where there is
// one, since each run writes and reads back two small files.
class Workspace {
 public:
  Workspace() {
    std::error_code ignored;
    std::string base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ignored) || ::access(base.c_str(), W_OK | X_OK) != 0) {
      base = std::filesystem::temp_directory_path().string();
    }
    std::string pattern = base + "/folix-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "folix fuzz: cannot make a folder in %s\n", base.c_str());
      std::abort();
    }
    folder_ = pattern;
    setWorkspaceFolder(folder_);
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  std::string input() const { return folder_ + "/input.txt"; }
  std::string printer() const { return folder_ + "/printer.out"; }

 private:
  std::string folder_;
};

Workspace& workspace() {
  static Workspace instance;
  return instance;
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  require(static_cast<bool>(out), "the input file could be written (" + path + ")");
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// An output whose passes are jobs, as a print queue's are. It keeps what
// is sent and holds the print run to a queue's order: nothing is sent
// between the end of a pass's job and the beginning of the next, and every
// job ends with the printer reset.
class PassJobsOutput final : public Output {
 public:
  Status append(std::string_view bytes) override {
    require(jobOpen_, "nothing is sent between the end of a pass's job and the beginning of the next");
    stream_.append(bytes);
    return {};
  }
  Status flush() override { return {}; }
  bool passesAreJobs() const override { return true; }
  Status endPass(const PassProgress& progress) override {
    require(jobOpen_, "a pass's job ends once");
    require(stream_.ends_with("\x1B"
                              "E"),
            "a pass's job ends with the printer reset");
    // What a queue tells while the job prints, then that the wait is over.
    progress({"Printing", "Job held: the printer could not be reached"});
    progress({"", ""});
    jobOpen_ = false;
    ++passesEnded_;
    return {};
  }
  Status beginPass() override {
    require(!jobOpen_, "a pass's job begins once the one before has ended");
    jobOpen_ = true;
    return {};
  }
  Status close() override { return {}; }

  const std::string& stream() const { return stream_; }
  int passesEnded() const { return passesEnded_; }

 private:
  std::string stream_;
  bool jobOpen_ = true;
  int passesEnded_ = 0;
};

std::size_t occurrences(std::string_view haystack, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// An empty text, and one with a NUL among its first 64 KiB, are told
// before anything is drawn, and nothing else is done with them; false when
// the text is empty.
bool checkContent(std::string_view text, const LineRules& rules) {
  testing::TestMachine machine;
  InputFile input(machine.system);
  PageAnalysis pages;
  require(analyzePages(workspace().input(), rules, input, machine.console, pages).ok(),
          "the analysis of a readable file succeeds");
  const bool binary = text.substr(0, 64 * 1024).find('\0') != std::string_view::npos;
  const TextContent expected = text.empty() ? TextContent::empty : binary ? TextContent::binary : TextContent::text;
  require(pages.content == expected, "an empty text is empty, one with a NUL in its first 64 KiB binary");
  if (expected != TextContent::text) {
    require(pages.pagesFound == 0 && machine.display.cellWrites.empty() && machine.display.transcript == "\r\n",
            "nothing is drawn or analysed of an empty or binary text");
  }
  return !text.empty();
}

// The text the limit cut, analysed again: counting past the limit keeps
// the same table and counts the pages an analysis without a limit finds,
// whose first 512 are the same.
void checkCountPastLimit(std::string_view text, bool wrap, const PageAnalysis& limited) {
  const auto analysed = [&](PageLimit limit) {
    testing::TestMachine machine;
    InputFile input(machine.system);
    LineRules rules;
    rules.wrapLines = wrap;
    rules.limit = limit;
    rules.refuseBinary = false;
    PageAnalysis pages;
    require(analyzePages(workspace().input(), rules, input, machine.console, pages).ok(),
            "the analysis of a readable file succeeds");
    return pages;
  };
  const PageAnalysis counted = analysed(PageLimit{pageLimit, true});
  const PageAnalysis unlimited = analysed(PageLimit{0, false});
  require(counted.pageTable == limited.pageTable && counted.pagesFound == limited.pagesFound,
          "counting past the limit keeps the table of the limit");
  require(counted.utf8Text == limited.utf8Text, "counting past the limit makes the same choice of UTF-8");
  require(unlimited.pagesFound > pageLimit && !unlimited.limitReached, "without a limit the pages go past 512");
  require(counted.textPages == unlimited.pagesFound,
          "the pages counted past the limit are those found without it: " + std::to_string(counted.textPages) +
              " and " + std::to_string(unlimited.pagesFound));
  // Wrapped, the UTF-8 of the text decides the columns, and text past page
  // 512 counts for the whole text only.
  require(unlimited.utf8Text == readsAsUtf8(text), "without a limit UTF-8 is chosen from the whole text");
  if (wrap && unlimited.utf8Text != limited.utf8Text) return;
  for (int k = 1; k <= pageLimit + 1; ++k) {
    require(unlimited.pageTable[static_cast<std::size_t>(k)] == limited.pageTable[static_cast<std::size_t>(k)],
            "without a limit the first 512 pages are those of the limit (entry " + std::to_string(k) + ")");
  }
}

}  // namespace

void checkBooklet(std::string_view input) {
  Choices c = input.empty() ? Choices{} : choicesFrom(static_cast<unsigned char>(input.front()));
  const std::string_view text = input.empty() ? input : input.substr(1);
  chooseSections(c, text.size());
  setRunDescription(describe(c, text.size()));

  Workspace& place = workspace();
  writeFile(place.input(), text);

  testing::TestMachine test;
  // Keys that the prompt must ignore (a letter, a poll that found nothing,
  // an arrow key), then Enter; running out would answer Escape.
  const auto pressKeys = [&] {
    const int ignorable[] = {'x', 0, -72};
    for (int k = 0; k < c.ignoredKeys; ++k) test.keyboard.keys.push_back(ignorable[k]);
    test.keyboard.keys.push_back(13);
  };
  pressKeys();

  JobOptions options;
  options.wrapLines = c.wrap;
  options.duplex = c.duplex;
  options.sectionSheets = c.sectionSheets;
  options.showPageNumbers = c.pageNumbers;
  options.showDate = c.date;
  options.showFileName = c.fileName;
  // The header's name: from short enough to stand centred to long enough
  // to be shortened on every page.
  const std::string fileName = std::string(text.size() % 97, 'n') + place.input();

  InputFile inputFile(test.system);
  PageAnalysis pages;
  // Folded in sections a booklet has no page limit; as one, 512 pages.
  LineRules rules;
  rules.wrapLines = c.wrap;
  rules.limit = PageLimit{c.sectionSheets > 0 ? 0 : pageLimit, false};
  if (!checkContent(text, rules)) return;
  // A binary text is refused before its analysis; without the refusal it
  // is analysed and printed as any other, its NULs left out.
  rules.refuseBinary = false;
  const Status analysis = analyzePages(place.input(), rules, inputFile, test.console, pages);
  require(analysis.ok(), "the analysis of a readable file succeeds, not " + analysis.describe());
  require(inputFile.isOpen(), "the analysis leaves the input (channel 1) open on the file for the print run");
  const std::size_t messages = occurrences(test.display.transcript, limitMessage);
  require(messages <= 1, "the page-limit message is shown at most once");
  // UTF-8 goes out transcoded when the text on the pages is well-formed
  // UTF-8 beyond ASCII. When the limit cut the text, counting characters as
  // columns would have put more of it on the pages; turning transcoding
  // down with text that qualifies then needs a malformed byte further on.
  const std::string_view onPages =
      text.substr(0, static_cast<std::size_t>(pages.pageTable[static_cast<std::size_t>(pages.pagesFound) + 1] - 1));
  const bool qualifies = readsAsUtf8(onPages);
  if (pages.utf8Text) {
    require(qualifies, "only UTF-8 beyond ASCII on the pages (a stray byte in 100 at most) goes out transcoded");
  } else {
    // Cut by the limit, the pages of the two readings hold different text.
    require(!qualifies || messages == 1,
            "UTF-8 beyond ASCII on the pages (a stray byte in 100 at most) goes out transcoded");
  }
  checkPageTable(pages, text, c.wrap, pages.utf8Text, messages == 1, c.sectionSheets == 0);
  require(pages.limitReached == (messages == 1), "the analysis says the limit cut the text exactly when it says so");
  if (pages.limitReached) checkCountPastLimit(text, c.wrap, pages);

  const int analysedPages = pages.pagesFound;
  // The booklet's pages: the pages found, up to a multiple of 4.
  const int bookletPages = analysedPages % 4 == 0 ? analysedPages : analysedPages - analysedPages % 4 + 4;
  const PrintSetup setup{c.a4 ? PaperSize::a4 : PaperSize::letter, c.duplex, c.wrap, pages.bareLineFeeds,
                         pages.utf8Text};

  std::unique_ptr<FileOutput> output;
  require(FileOutput::openFile(test.system, FileDestination{place.printer()}, output).ok(), "the printer file opens");
  Pcl5Writer writer(*output, setup);
  PageReader reader(pages.pageTable, inputFile);
  const int keyReadsBefore = test.keyboard.keyReads;
  // The print run sends the set-up at its start and the reset at its end.
  const Status printed = printBooklet(BookletJob{options, pages, bookletPages, fileName}, reader, writer, *output,
                                      test.console, test.clock);
  require(printed.ok(), "the print run completes when Enter answers the prompt, not " + printed.describe());
  if (c.duplex) {
    require(test.keyboard.keyReads == keyReadsBefore, "a duplex run reads no key");
  } else {
    require(test.keyboard.keys.empty(), "the reinsert prompt waits through the ignored keys for Enter");
  }
  require(output->close().ok(), "the printer file closes");
  checkStream(readFile(place.printer()), pages.pageTable, fileName, bookletPages, analysedPages, text, c,
              pages.utf8Text, false);

  // The same booklet into an output whose passes are jobs, as a print
  // queue's are: each pass gets its own set-up and reset.
  if (!c.duplex) pressKeys();
  const int keyReadsBeforeJobs = test.keyboard.keyReads;
  PassJobsOutput jobs;
  Pcl5Writer queueWriter(jobs, setup);
  PageReader again(pages.pageTable, inputFile);
  const Status queued = printBooklet(BookletJob{options, pages, bookletPages, fileName}, again, queueWriter, jobs,
                                     test.console, test.clock);
  require(queued.ok(),
          "the print run into pass jobs completes when Enter answers the prompt, not " + queued.describe());
  require(jobs.passesEnded() == (c.duplex ? 1 : 2),
          "every pass ends its job, once: " + std::to_string(jobs.passesEnded()) + " jobs");
  if (c.duplex) {
    require(test.keyboard.keyReads == keyReadsBeforeJobs, "a duplex run into pass jobs reads no key");
  } else {
    require(test.keyboard.keys.empty(), "the prompt between the pass jobs waits through the ignored keys for Enter");
  }
  require(inputFile.close().ok(), "the input closes");
  checkStream(jobs.stream(), pages.pageTable, fileName, bookletPages, analysedPages, text, c, pages.utf8Text, true);
}

}  // namespace folix::fuzz
