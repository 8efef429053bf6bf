// Whole jobs through both binaries, side by side: one PNG per side, gray
// unless asked for colour, the same PNG bytes from one thread as from many,
// every shape of job the folix binary writes drawn, and one pass of a queue
// job counted as the one pass it is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_words.h"
#include "run_binary.h"
#include "support/temp_dir.h"

namespace folix::testing {
namespace {

// A form feed stands between pages and none follows the last, so the text has exactly count pages:
// for 2 it is page 1's two lines, a form feed, page 2's two lines.
std::string pagesWithFormFeeds(int count) {
  std::string text;
  for (int k = 1; k <= count; ++k) {
    if (k > 1) text += "\f";
    text += "p" + std::to_string(k) + "first words\r\nsecond line of page " + std::to_string(k) + "\r\n";
  }
  return text;
}

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string, not
// an error.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Joins four bytes, highest first, as PNG stores them: 00 00 06 72 gives 0x672, or 1650. The cast
// keeps a byte of 0x80 or more from being sign-extended over the bits already gathered.
unsigned word(const std::string& bytes, std::size_t at) {
  unsigned v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return v;
}

// The width and height in pixels from a PNG's header chunk, and its colour
// type (0 gray, 2 RGB).
struct PngHeader {
  unsigned width = 0, height = 0;
  // No byte of a PNG can give -1, so a header that could not be read never equals an expected one.
  int colorType = -1;
  friend bool operator==(const PngHeader&, const PngHeader&) = default;
};

PngHeader pngHeader(const std::string& bytes) {
  // The colour type at index 25 is the last byte needed, hence 26. The length 16 is passed to
  // std::string because the literal holds zero bytes, and without it the string would end at the
  // first.
  if (bytes.size() < 26 || bytes.compare(0, 16, std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16)) != 0) return {};
  return {word(bytes, 16), word(bytes, 20), static_cast<unsigned char>(bytes[25])};
}

// Five pages, at two a side and four a sheet, need two sheets, and all four sides are drawn. No
// --dpi is given: 1650 x 1275 pixels are 11 x 8.5 inches at 150 dpi.
TEST(BookletSides, OnePngPerSide) {
  const TempDir dir;
  dir.write("notes.txt", pagesWithFormFeeds(5));
  // The first answer names the output; jobs run without /X get empty lines after it. The file is
  // notes.txt, so folix has to find it in spite of the capitals.
  const BinaryRun folix = runFolix({"NOTES.TXT", "/A"}, "out.prn\n\n", dir.path());
  ASSERT_EQ(folix.exitCode, 0) << folix.output;
  // Both rounds write to the same folder, gray first, so finding colour type 2 in the second also
  // shows that the older pictures were replaced.
  for (const bool color : {false, true}) {
    SCOPED_TRACE(color ? "--color" : "gray");
    std::vector<std::string> argv{FOLIX_PREVIEW_BINARY, "--png", "sides", "--guides", "out.prn"};
    if (color) argv.push_back("--color");
    const ProgramRun preview = runProgram(argv, dir.path());
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    EXPECT_EQ(preview.out, "sides: 4 sides, 2 sheets, 2 passes\n");
    for (const char* name : {"side-001.png", "side-002.png", "side-003.png", "side-004.png"}) {
      EXPECT_EQ(pngHeader(dir.read(std::string("sides/") + name)), (PngHeader{1650, 1275, color ? 2 : 0})) << name;
    }
    EXPECT_FALSE(dir.exists("sides/side-005.png"));
    EXPECT_FALSE(dir.exists("out.pdf"));
  }
}

TEST(BookletSides, ManyThreadsDrawTheBytesOfOne) {
  const TempDir dir;
  dir.write("notes.txt", pagesWithFormFeeds(40));
  const BinaryRun folix = runFolix({"NOTES.TXT", "/A", "/P"}, "out.prn\n\n", dir.path());
  ASSERT_EQ(folix.exitCode, 0) << folix.output;
  for (const std::vector<std::string>& look : {std::vector<std::string>{}, {"--color", "--guides", "--dpi", "60"}}) {
    std::vector<std::string> folders;
    for (const char* threads : {"1", "3", "8"}) {
      // The suffix keeps the second look's folders apart from the first's, t1c from t1.
      const std::string folder = std::string("t") + threads + (look.empty() ? "" : "c");
      std::vector<std::string> argv{FOLIX_PREVIEW_BINARY, "--threads", threads, "--png", folder, "out.prn"};
      argv.insert(argv.end(), look.begin(), look.end());
      const ProgramRun run = runProgram(argv, dir.path());
      ASSERT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.out, folder + ": 20 sides, 10 sheets, 2 passes\n");
      folders.push_back(folder);
    }
    for (int side = 1; side <= 20; ++side) {
      char name[32];
      std::snprintf(name, sizeof name, "/side-%03d.png", side);
      const std::string one = dir.read(folders[0] + name);
      // Empty files would be equal too, so the reference picture must have some size.
      ASSERT_GT(one.size(), 100u) << name;
      EXPECT_EQ(dir.read(folders[1] + name), one) << name;
      EXPECT_EQ(dir.read(folders[2] + name), one) << name;
    }
  }
}

// Every shape of job the folix binary writes, as it writes it today, is
// drawn: the previewer refuses none of them.
TEST(BookletSides, EveryShapeOfJobFolixWritesIsDrawn) {
  const TempDir dir;
  const std::string examples = std::string(FOLIX_SOURCE_DIR) + "/examples/";
  for (const char* name : {"harbour-log.txt", "paragraphs.txt", "accents.txt", "chapters.txt", "tabs.c"}) {
    dir.write(name, contentOf(examples + name));
  }
  std::string unixLines, overprinted, longPage;
  for (int k = 1; k <= 150; ++k) unixLines += "unix line " + std::to_string(k) + "\n";
  // Each backspace returns to the column just printed, so 300 A's, the underscore and the x all
  // land in the first column: 605 bytes a line, line end included.
  for (int k = 0; k < 70; ++k) {
    for (int i = 0; i < 300; ++i) overprinted += "A\b";
    overprinted += "_\bx\r\n";
  }
  longPage = std::string(70000, 'x') + "\r\nnext\r\n";
  dir.write("unix.txt", unixLines);
  dir.write("over.txt", overprinted);
  dir.write("long.txt", longPage);
  dir.write("pages.txt", pagesWithFormFeeds(9));
  // The literal is split before "end" because a hex escape takes every hex digit after it, and e
  // is one.
  dir.write("mixed.txt",
            "┌─┐ Ωλ Жд 日本語 😀 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xEF\xBB\xBF"
            "end\n");
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string answers;
    const char* paper;
  } jobs[] = {
      {"duplex with every header item", {"harbour-log.txt", "/X", "/P", "/F", "/D"}, "out.prn\n", "letter"},
      {"two passes with every header item", {"harbour-log.txt", "/P", "/F", "/D"}, "out.prn\n\n", "letter"},
      {"wrapped lines, duplex", {"paragraphs.txt", "/W", "/X"}, "out.prn\n", "letter"},
      {"wrapped lines, two passes", {"paragraphs.txt", "/W"}, "out.prn\n\n", "letter"},
      {"sections of one sheet, duplex", {"harbour-log.txt", "/X", "/B1", "/P"}, "out.prn\n", "letter"},
      {"sections of one sheet, two passes", {"pages.txt", "/B1", "/P"}, "out.prn\n\n\n\n\n\n", "letter"},
      {"A4, duplex", {"harbour-log.txt", "/X", "/P"}, "out.prn\n", "a4"},
      {"A4, two passes", {"chapters.txt", "/F"}, "out.prn\n\n", "a4"},
      {"UTF-8 text in two symbol sets", {"accents.txt", "/X", "/F"}, "out.prn\n", "letter"},
      {"Unix line ends", {"unix.txt", "/X"}, "out.prn\n", "letter"},
      {"form feeds", {"pages.txt", "/P"}, "out.prn\n\n", "letter"},
      {"tabs, wrapped", {"tabs.c", "/X", "/W"}, "out.prn\n", "letter"},
      {"overprinted text", {"over.txt", "/X"}, "out.prn\n", "letter"},
      {"a page of 70 KB, wrapped", {"long.txt", "/X", "/W"}, "out.prn\n", "a4"},
      {"a title of its own in the header",
       {"harbour-log.txt", "/X", "/F", "/P", "--title=Notes été"},
       "out.prn\n",
       "letter"},
      {"sections of eight sheets", {"chapters.txt", "/X", "/B"}, "out.prn\n", "letter"},
      {"box drawing, CJK and emoji", {"mixed.txt", "/X", "/W"}, "out.prn\n", "letter"},
      {"the second pass turned back", {"harbour-log.txt", "/P", "--turn-back"}, "out.prn\n\n", "letter"},
      {"the second pass forward", {"harbour-log.txt", "/P", "--second-pass=forward"}, "out.prn\n\n", "a4"},
      {"one sheet reprinted", {"harbour-log.txt", "/P", "--sheets=2"}, "out.prn\n\n", "letter"},
      {"the test sheet", {"--test-sheet"}, "out.prn\n\n", "letter"},
  };
  // regex_match has to cover the whole output, so an extra line fails the job. Group 1 is the
  // number of sides.
  const std::regex summary("out\\.pdf: ([0-9]+) sides?, [0-9]+ sheets?, [12] pass(es)?\n");
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.what);
    ::setenv("PAPERSIZE", job.paper, 1);
    std::vector<std::string> args = job.args;
    args.push_back("/A");
    // PAPERSIZE is cleared before the assertion below, because a failed ASSERT returns from the
    // test at once and would leave the variable set for later tests.
    const BinaryRun folix = runFolix(args, job.answers, dir.path());
    ::unsetenv("PAPERSIZE");
    // The jobs share one out.prn, so folix must have succeeded before the previewer runs, or an
    // earlier job's stream could be drawn instead.
    ASSERT_EQ(folix.exitCode, 0) << folix.output;
    const ProgramRun preview = runProgram({FOLIX_PREVIEW_BINARY, "out.prn"}, dir.path());
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    std::smatch sides;
    ASSERT_TRUE(std::regex_match(preview.out, sides, summary)) << preview.out;
    std::string error;
    EXPECT_EQ(readWords(dir.file("out.pdf"), &error).size(), std::stoul(sides[1])) << error;
  }
}

TEST(BookletSides, OnePassOfAQueueJobIsOnePass) {
  // A queue prints each pass of a run as a job of its own: the set-up, that
  // pass's sides, the reset. The first pass of a 12-page booklet holds its
  // 3 outer sides: the whole run's stream up to its third side, and a reset.
  const TempDir dir;
  dir.write("notes.txt", pagesWithFormFeeds(12));
  const BinaryRun folix = runFolix({"notes.txt", "/A", "/P"}, "whole.prn\n\n", dir.path());
  ASSERT_EQ(folix.exitCode, 0) << folix.output;
  const std::string whole = dir.read("whole.prn");
  std::size_t end = 0;
  // Steps just past each form feed, so end becomes the length of the stream through the third
  // side. Where find meets none, npos + 1 wraps to 0, so 0 after the last step means that its
  // search failed.
  for (int side = 0; side < 3; ++side) end = whole.find('\f', end) + 1;
  ASSERT_NE(end, 0u);
  dir.write("first.prn", whole.substr(0, end) + "\033E");
  const ProgramRun first = runProgram({FOLIX_PREVIEW_BINARY, "first.prn"}, dir.path());
  // With one pass in the stream each side counts as a sheet of its own; in the whole run below, 6
  // sides pair up on 3 sheets.
  EXPECT_EQ(first.out, "first.pdf: 3 sides, 3 sheets, 1 pass\n") << first.err;
  const ProgramRun both = runProgram({FOLIX_PREVIEW_BINARY, "whole.prn"}, dir.path());
  EXPECT_EQ(both.out, "whole.pdf: 6 sides, 3 sheets, 2 passes\n") << both.err;
}

}  // namespace
}  // namespace folix::testing
