#include "booklet/print_run.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "booklet/booklet_order.h"
#include "booklet_fixture.h"
#include "printer/pcl5_commands.h"
#include "terminal/keyboard.h"

namespace folix {
namespace {

using testing::BookletTest;
using testing::hex;
using testing::letterSetUp;
using testing::resetBytes;
using testing::visible;

constexpr int row = 20;
const std::string prompt = "Reinsert paper & press Enter";
const std::string rightHalf = hex("1B 26 66 32 79 32 58  1B 26 61 30 72 39 35 43");
const std::string leftHalf = hex("1B 26 66 31 79 32 58  1B 26 61 30 72 30 43");

// Page k's text is "p" and its number, so the stream names every page.
std::vector<std::string> numberedPages(int count) {
  std::vector<std::string> pages;
  for (int k = 1; k <= count; ++k) pages.push_back("p" + std::to_string(k) + "\f");
  return pages;
}

// Reads a header-less stream back as sides "left/right", one per form feed,
// 0 for a blank half. Every half must be the macro run, the cursor move to
// the top of that half and one page's text, the right half first.
std::vector<std::string> sidesOf(const std::string& stream) {
  std::vector<std::string> sides;
  int left = 0, right = 0;
  std::size_t i = 0;
  while (i < stream.size()) {
    if (stream[i] == '\f') {
      sides.push_back(std::to_string(left) + "/" + std::to_string(right));
      left = right = 0;
      ++i;
      continue;
    }
    const bool isRight = stream.compare(i, rightHalf.size(), rightHalf) == 0 && left == 0 && right == 0;
    const bool isLeft = stream.compare(i, leftHalf.size(), leftHalf) == 0 && left == 0;
    if (!isRight && !isLeft) {
      ADD_FAILURE() << "unexpected bytes at " << i << ": " << visible(stream.substr(i, 16));
      return sides;
    }
    const std::size_t textStart = i + (isRight ? rightHalf.size() : leftHalf.size());
    const std::size_t textEnd = std::min(stream.find_first_of("\x1B\f", textStart), stream.size());
    const std::string text = stream.substr(textStart, textEnd - textStart);
    if (text.size() < 2 || text[0] != 'p' || text.find_first_not_of("0123456789", 1) != std::string::npos) {
      ADD_FAILURE() << "unexpected page text at " << textStart << ": " << visible(text);
      return sides;
    }
    (isRight ? right : left) = std::stoi(text.substr(1));
    i = textEnd;
  }
  if (left != 0 || right != 0) ADD_FAILURE() << "side without its form feed";
  return sides;
}

// The status row's writes, one word each: "S8" the page status for page 8,
// "G19" 19 gauge cells, "R" the reinsert prompt, "E" its erasure, "Z" the
// gauge's 25 cells put back as they were before the run (any colour but
// the gauge's green).
std::vector<std::string> statusWrites(const testing::CaptureDisplay& display) {
  std::vector<std::string> words;
  for (const auto& w : display.cellWrites) {
    EXPECT_EQ(w.row, row);
    if (w.column == 1 && w.text == "Printing" && w.attr == 7) {
      words.push_back("Printing");
    } else if (w.column == 65 && w.attr == 7 && w.text.starts_with("Page: ") && w.text.ends_with("     ")) {
      words.push_back("S" + w.text.substr(6, w.text.size() - 11));
    } else if (w.column == 15 && w.attr == 10 && w.text == std::string(w.text.size(), '\xB2')) {
      words.push_back("G" + std::to_string(w.text.size()));
    } else if (w.column == 15 && w.attr != 10 && w.text.size() == 25) {
      words.push_back("Z");
    } else if (w.column == 45 && w.attr == 15 && w.text == prompt) {
      words.push_back("R");
    } else if (w.column == 45 && w.attr == 10 && w.text == std::string(28, ' ')) {
      words.push_back("E");
    } else {
      ADD_FAILURE() << "unexpected write at column " << w.column << ": " << visible(w.text);
    }
  }
  return words;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

class PrintRunTest : public BookletTest {
 protected:
  void prepare(int pageCount, bool duplex, int pagesOfText) {
    openPrinter();
    useInput(numberedPages(pagesOfText));
    bookletPages = pageCount;
    options.duplex = duplex;
  }

  // The print run on bookletPages: "completed", "abandoned" or "failed",
  // with the failure in lastStatus.
  std::string print() {
    PageReader reader(pageTable, input);
    lastStatus = printBooklet(BookletJob{options, analysis, bookletPages, fileName}, reader, writer(), *output,
                              test.console, test.clock);
    if (lastStatus.isAbandoned()) return "abandoned";
    return lastStatus.ok() ? "completed" : "failed";
  }

  // The stream between the run's set-up and its reset, which must stand
  // at its ends.
  std::string body() {
    const std::string stream = printed();
    const std::string setUp = letterSetUp(options.duplex);
    const std::string reset = resetBytes();
    if (stream.size() < setUp.size() + reset.size()) {
      ADD_FAILURE() << "a stream of " << stream.size() << " bytes cannot hold the set-up and the reset";
      return {};
    }
    EXPECT_EQ(visible(stream.substr(0, setUp.size())), visible(setUp)) << "the set-up opens the stream";
    EXPECT_EQ(visible(stream.substr(stream.size() - reset.size())), visible(reset)) << "the reset ends the stream";
    return stream.substr(setUp.size(), stream.size() - setUp.size() - reset.size());
  }

  int bookletPages = 0;
  Status lastStatus;

  // A blank status row, as a run that follows another one would not find it,
  // and no writes recorded yet.
  void freshRow() {
    test.console.writeAt(std::string(80, ' '), Row{row}, Column{1}, Attribute{7});
    test.display.cellWrites.clear();
  }

  // The sides in the order sent, "|" where the reinsert prompt stood.
  std::string order() {
    std::vector<std::size_t> promptsAfter;  // sides whose pages were shown before each prompt
    std::size_t statuses = 0;
    for (const auto& w : statusWrites(test.display)) {
      if (w[0] == 'S') ++statuses;
      if (w == "R") promptsAfter.push_back(statuses / 2);
    }
    const std::vector<std::string> sides = sidesOf(body());
    std::vector<std::string> words;
    for (std::size_t k = 0; k <= sides.size(); ++k) {
      for (std::size_t after : promptsAfter) {
        if (after == k) words.push_back("|");
      }
      if (k < sides.size()) words.push_back(sides[k]);
    }
    return joined(words);
  }

  // Per side the gauge cells written after its first page status (0 for
  // none), "/25" where a pass ended and "~" where the gauge was emptied.
  std::string gauge() {
    std::vector<std::string> words;
    int statuses = 0;
    bool sideHasGauge = false;
    for (const auto& w : statusWrites(test.display)) {
      if (w[0] == 'S') {
        if (++statuses % 2 == 1) {
          words.push_back("0");
          sideHasGauge = false;
        }
      } else if (w == "Z") {
        words.push_back("~");
      } else if (w[0] == 'G') {
        if (statuses % 2 == 1 && !sideHasGauge) {
          words.back() = w.substr(1);
          sideHasGauge = true;
        } else {
          words.push_back("/" + w.substr(1));
        }
      }
    }
    return joined(words);
  }

  std::string pageStatuses() {
    std::vector<std::string> words;
    for (const auto& w : statusWrites(test.display)) {
      if (w[0] == 'S') words.push_back(w.substr(1));
    }
    return joined(words);
  }
};

TEST_F(PrintRunTest, SidesGoOutInBookletOrder) {
  const struct {
    int pageCount;
    bool duplex;
    int pagesOfText;
    const char* order;
  } cases[] = {
      {4, false, 4, "4/1 | 2/3"},
      {4, true, 4, "4/1 2/3"},
      {8, false, 8, "8/1 6/3 | 4/5 2/7"},
      {8, true, 8, "8/1 2/7 6/3 4/5"},
      {12, false, 12, "12/1 10/3 8/5 | 6/7 4/9 2/11"},
      {12, true, 12, "12/1 2/11 10/3 4/9 8/5 6/7"},
      // Pages 2 to 4 are blank: the second pass sends a form feed alone.
      {4, false, 1, "0/1 | 0/0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pageCount << " pages, " << c.pagesOfText << " of text, duplex " << c.duplex);
    EXPECT_TRUE(closeAll().ok());
    freshRow();
    test.keyboard.keys = {key::enter};
    test.keyboard.keyReads = 0;
    prepare(c.pageCount, c.duplex, c.pagesOfText);
    EXPECT_EQ(print(), "completed");
    EXPECT_EQ(order(), c.order);
    EXPECT_EQ(test.keyboard.keyReads, c.duplex ? 0 : 1);
  }
}

// The way the printer stacks: the second pass's order, its turn (the PCL
// orientation and what it resets, between the passes), and the sheets
// --sheets keeps, in both modes and in sections. "|" stands where the
// reinsert prompt came, "^" where the sides turned upside down.
TEST_F(PrintRunTest, SecondPassOrderTurnAndSheets) {
  using Order = SecondPassOrder;
  const std::string turn = std::string(pcl5::reverseLandscapeLineSpacing) + std::string(pcl5::compressedPitch) +
                           std::string(pcl5::topMarginTwoLines);
  const struct {
    int pageCount;
    bool duplex;
    int sectionSheets;
    Order order;
    bool turnBack;
    std::vector<SheetRange> sheets;
    const char* sides;
  } cases[] = {
      {4, false, 0, Order::forward, false, {}, "4/1 | 2/3"},
      {4, false, 0, Order::reverse, true, {}, "4/1 | ^ 2/3"},
      {8, false, 0, Order::reverse, false, {}, "8/1 6/3 | 4/5 2/7"},
      {8, false, 0, Order::forward, false, {}, "8/1 6/3 | 2/7 4/5"},
      {8, false, 0, Order::reverse, true, {}, "8/1 6/3 | ^ 4/5 2/7"},
      {12, false, 0, Order::forward, true, {}, "12/1 10/3 8/5 | ^ 2/11 4/9 6/7"},
      // A duplex printer turns each sheet itself: neither applies.
      {8, true, 0, Order::forward, true, {}, "8/1 2/7 6/3 4/5"},
      // Sections: the rule holds for the sheets of the whole job.
      {12, false, 2, Order::forward, false, {}, "8/1 6/3 12/9 | 2/7 4/5 10/11"},
      {12, false, 2, Order::reverse, true, {}, "8/1 6/3 12/9 | ^ 10/11 4/5 2/7"},
      // Sheets reprinted go out as they did in the whole job.
      {12, false, 0, Order::reverse, false, {{2, 2}}, "10/3 | 4/9"},
      {12, false, 0, Order::reverse, false, {{1, 1}, {3, 3}}, "12/1 8/5 | 6/7 2/11"},
      {12, false, 0, Order::forward, true, {{1, 1}, {3, 3}}, "12/1 8/5 | ^ 2/11 6/7"},
      {12, true, 0, Order::reverse, false, {{2, 3}}, "10/3 4/9 8/5 6/7"},
      {12, false, 2, Order::reverse, false, {{3, 3}}, "12/9 | 10/11"},
      {12, true, 2, Order::reverse, false, {{2, 3}, {3, 3}}, "6/3 4/5 12/9 10/11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pageCount << " pages, duplex " << c.duplex << ", sections of "
                                      << c.sectionSheets << ", forward " << (c.order == Order::forward) << ", turn "
                                      << c.turnBack << ", " << c.sheets.size() << " ranges");
    EXPECT_TRUE(closeAll().ok());
    freshRow();
    test.keyboard.keys = {key::enter};
    prepare(c.pageCount, c.duplex, c.pageCount);
    options.sectionSheets = c.sectionSheets;
    options.secondPass = c.order;
    options.turnBack = c.turnBack;
    options.sheets = c.sheets;
    EXPECT_EQ(print(), "completed");
    std::string stream = body();
    std::size_t sidesBeforeTurn = std::string::npos;
    if (const std::size_t at = stream.find(turn); at != std::string::npos) {
      sidesBeforeTurn =
          static_cast<std::size_t>(std::count(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(at), '\f'));
      stream.erase(at, turn.size());
    }
    EXPECT_EQ(stream.find("\x1B&l"), std::string::npos) << "one turn at most, and no other page command";
    std::size_t promptAfter = std::string::npos;
    std::size_t statuses = 0;
    for (const auto& w : statusWrites(test.display)) {
      if (w[0] == 'S') ++statuses;
      if (w == "R") promptAfter = statuses / 2;
    }
    const std::vector<std::string> sides = sidesOf(stream);
    std::vector<std::string> words;
    for (std::size_t k = 0; k <= sides.size(); ++k) {
      if (k == promptAfter) words.push_back("|");
      if (k == sidesBeforeTurn) words.push_back("^");
      if (k < sides.size()) words.push_back(sides[k]);
    }
    EXPECT_EQ(joined(words), c.sides);
  }
}

// In sections the prompt still stands once, after every outer side of the
// job, and the gauge counts the sides of the whole job, not of a section.
TEST_F(PrintRunTest, SectionsGoOutAsOneJob) {
  const struct {
    int pageCount;
    bool duplex;
    int sectionSheets;
    int pagesOfText;
    const char* order;
    const char* cells;
  } cases[] = {
      {12, false, 2, 12, "8/1 6/3 12/9 | 10/11 4/5 2/7", "0 9 17 /25 ~ 0 9 17 /25"},
      {12, true, 2, 12, "8/1 2/7 6/3 4/5 12/9 10/11", "0 5 9 13 17 21 /25"},
      // The last section's blank pages are its last ones: 10 pages of text.
      {12, true, 2, 10, "8/1 2/7 6/3 4/5 0/9 10/0", "0 5 9 13 17 21 /25"},
      {12, false, 1, 12, "4/1 8/5 12/9 | 10/11 6/7 2/3", "0 9 17 /25 ~ 0 9 17 /25"},
      // Sections larger than the booklet change nothing.
      {8, false, 32, 8, "8/1 6/3 | 4/5 2/7", "0 13 /25 ~ 0 13 /25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pageCount << " pages in sections of " << c.sectionSheets << ", duplex "
                                      << c.duplex);
    EXPECT_TRUE(closeAll().ok());
    freshRow();
    test.keyboard.keys = {key::enter};
    test.keyboard.keyReads = 0;
    prepare(c.pageCount, c.duplex, c.pagesOfText);
    options.sectionSheets = c.sectionSheets;
    EXPECT_EQ(print(), "completed");
    EXPECT_EQ(order(), c.order);
    EXPECT_EQ(gauge(), c.cells);
    EXPECT_EQ(test.keyboard.keyReads, c.duplex ? 0 : 1);
  }
}

// Each page's text is read once. Pages that the order asks for one after the
// other from one end of a section come in one read: with duplex, 1 alone,
// 8 alone, then 2 to 7 with 7; without, only 4 with 5.
TEST_F(PrintRunTest, EveryPageIsReadOnce) {
  const struct {
    int pageCount;
    bool duplex;
    int sectionSheets;
    int pagesOfText;
    int reads;
  } cases[] = {
      {8, true, 0, 8, 3},
      {8, false, 0, 8, 7},
      // 1, 8, 2-7; then 9, 12, 10-11.
      {12, true, 2, 12, 6},
      // Blank pages are never read: 1 alone, then 2 to 5 with 2.
      {8, true, 0, 5, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pageCount << " pages, " << c.pagesOfText << " of text, duplex " << c.duplex
                                      << ", sections of " << c.sectionSheets);
    EXPECT_TRUE(closeAll().ok());
    test.keyboard.keys = {key::enter};
    prepare(c.pageCount, c.duplex, c.pagesOfText);
    options.sectionSheets = c.sectionSheets;
    const int readsBefore = test.system.calls(testing::Call::read);
    const std::int64_t bytesBefore = test.system.bytesRead;
    EXPECT_EQ(print(), "completed");
    EXPECT_EQ(test.system.calls(testing::Call::read) - readsBefore, c.reads);
    EXPECT_EQ(test.system.bytesRead - bytesBefore, pageTable[static_cast<std::size_t>(c.pagesOfText) + 1] - 1);
  }
}

// The text shrank after the analysis: page 1 is still whole and prints;
// page 8, read next, is cut, and the run stops there with 62.
TEST_F(PrintRunTest, CutTextStopsTheRunAtThePageItCuts) {
  prepare(8, true, 8);
  std::filesystem::resize_file(dir.file("input.txt"), 10);
  EXPECT_EQ(print(), "failed");
  EXPECT_EQ(lastStatus, Status(ErrorNumber::shortRead, Operation::read, inputChannel,
                               "The text was cut since its analysis: it now ends before page 8 does"));
  EXPECT_EQ(visible(printed()), visible(letterSetUp(true) + rightHalf + "p1" + leftHalf));
}

// A page changed after the analysis, at the same length: the read that
// takes pages 2 to 7 at once finds it by its checksum, and the run stops
// with 62 before any of their text is sent.
TEST_F(PrintRunTest, ChangedPageStopsAReadOfSeveralPages) {
  prepare(8, true, 8);
  dir.write("input.txt", "p1\fp2\fP3\fp4\fp5\fp6\fp7\fp8\f");
  EXPECT_EQ(print(), "failed");
  EXPECT_EQ(lastStatus, Status(ErrorNumber::shortRead, Operation::read, inputChannel,
                               "The text changed since its analysis: page 3 is no longer what was analysed"));
  EXPECT_EQ(visible(printed()), visible(letterSetUp(true) + rightHalf + "p1" + leftHalf + "p8\f" + rightHalf));
}

// A long booklet: every byte read once, in far fewer reads than pages with
// duplex, and never more reads than pages without; the stream is the same
// as page by page.
TEST_F(PrintRunTest, LongBookletReadsEachPageOnce) {
  std::vector<std::string> pages;
  for (int k = 1; k <= 512; ++k) pages.push_back("p" + std::to_string(k) + std::string(5000, 'x') + "\f");
  for (const bool duplex : {true, false}) {
    for (const int sectionSheets : {0, 8}) {
      SCOPED_TRACE(::testing::Message() << "duplex " << duplex << ", sections of " << sectionSheets);
      EXPECT_TRUE(closeAll().ok());
      test.keyboard.keys = {key::enter};
      openPrinter();
      useInput(pages);
      bookletPages = 512;
      options.duplex = duplex;
      options.sectionSheets = sectionSheets;
      const int readsBefore = test.system.calls(testing::Call::read);
      const std::int64_t bytesBefore = test.system.bytesRead;
      EXPECT_EQ(print(), "completed");
      const int reads = test.system.calls(testing::Call::read) - readsBefore;
      EXPECT_EQ(test.system.bytesRead - bytesBefore, pageTable[513] - 1);
      if (duplex) {
        EXPECT_LE(reads, 512 / 6);
      } else {
        EXPECT_LE(reads, 512);
      }
      std::string expected = letterSetUp(duplex);
      for (const BookletSide& side : bookletOrder(512, duplex, sectionSheets)) {
        // Each page up to its form feed.
        const auto text = [&](int page) {
          const std::string& whole = pages[static_cast<std::size_t>(page - 1)];
          return whole.substr(0, whole.size() - 1);
        };
        expected += rightHalf + text(side.rightPage) + leftHalf + text(side.leftPage) + "\f";
      }
      expected += resetBytes();
      EXPECT_TRUE(printed() == expected) << "the stream differs from the pages in booklet order";
    }
  }
}

// Side j: page j on the right and P + 1 - j on the left for odd j, the
// other way round for even j.
TEST_F(PrintRunTest, DuplexBookletOf512Pages) {
  prepare(512, true, 512);
  EXPECT_EQ(print(), "completed");
  std::vector<std::string> expected;
  for (int j = 1; j <= 256; ++j) {
    const int other = 513 - j;
    expected.push_back(j % 2 != 0 ? std::to_string(other) + "/" + std::to_string(j)
                                  : std::to_string(j) + "/" + std::to_string(other));
  }
  EXPECT_EQ(sidesOf(body()), expected);
  const std::vector<std::string> writes = statusWrites(test.display);
  ASSERT_GE(writes.size(), 4u);
  // The last side (257 on the right, 256 on the left) already shows the
  // full gauge before the end of the pass writes it once more.
  EXPECT_EQ(joined({writes.end() - 4, writes.end()}), "S257 G25 S256 G25");
  EXPECT_EQ(test.keyboard.keyReads, 0);
}

TEST_F(PrintRunTest, GaugeGrowsSideBySide) {
  const struct {
    int pageCount;
    bool duplex;
    const char* cells;
  } cases[] = {
      {4, true, "0 13 /25"},
      {4, false, "0 /25 ~ 0 /25"},
      {8, true, "0 7 13 19 /25"},
      {8, false, "0 13 /25 ~ 0 13 /25"},
      {12, true, "0 5 9 13 17 21 /25"},
      {12, false, "0 9 17 /25 ~ 0 9 17 /25"},
      {16, true, "0 4 7 10 13 16 19 22 /25"},
      {16, false, "0 7 13 19 /25 ~ 0 7 13 19 /25"},
      {20, false, "0 5 10 15 20 /25 ~ 0 5 10 15 20 /25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pageCount << " pages, duplex " << c.duplex);
    EXPECT_TRUE(closeAll().ok());
    freshRow();
    test.keyboard.keys = {key::enter};
    prepare(c.pageCount, c.duplex, c.pageCount);
    EXPECT_EQ(print(), "completed");
    EXPECT_EQ(gauge(), c.cells);
  }
}

// Over the analysis display's full yellow bar, the second pass starts from
// that bar again, not from the first pass's green one.
TEST_F(PrintRunTest, SecondPassGaugeStartsFromTheRowAsTheRunFoundIt) {
  const std::string bar(25, '\xB2');
  test.console.writeAt("Analyzing", Row{row}, Column{1}, Attribute{7});
  test.console.writeAt(bar, Row{row}, Column{15}, Attribute{14});
  test.display.cellWrites.clear();
  test.keyboard.keys = {key::enter};
  prepare(8, false, 8);
  EXPECT_EQ(print(), "completed");
  EXPECT_EQ(joined(statusWrites(test.display)), "Printing S1 S8 S3 G13 S6 G25 R E Z S5 S4 S7 G13 S2 G25");
  const auto put = std::find_if(test.display.cellWrites.begin(), test.display.cellWrites.end(),
                                [](const auto& w) { return w.column == 15 && w.attr == 14; });
  ASSERT_NE(put, test.display.cellWrites.end());
  EXPECT_EQ(put->row, row);
  EXPECT_EQ(put->text, bar);
  EXPECT_EQ(test.screenText(row, 15, 25), bar);
  EXPECT_EQ(test.screen().cell(row, 15).attr, 10);
  EXPECT_EQ(test.screen().cell(row, 39).attr, 10);
}

// Blank halves are named too: an 8-page booklet with 5 pages of text shows
// page 8 before the empty left half of its first side.
TEST_F(PrintRunTest, PageStatusNamesEveryHalfBeforeItIsSent) {
  prepare(8, true, 5);
  EXPECT_EQ(print(), "completed");
  EXPECT_EQ(pageStatuses(), "1 8 7 2 3 6 5 4");
  EXPECT_EQ(joined(sidesOf(body())), "0/1 2/0 0/3 4/5");
  ASSERT_GE(test.display.cellWrites.size(), 3u);
  const auto& second = test.display.cellWrites[1];
  EXPECT_EQ(second.column, 65);
  EXPECT_EQ(second.attr, 7);
  EXPECT_EQ(second.text, "Page: 1     ");
  EXPECT_EQ(test.screenText(row, 65, 12), "Page: 4     ");
}

// Nothing on the row is cleared: where the analysis display still stands,
// the ninth letter of "Analyzing" stays after "Printing".
TEST_F(PrintRunTest, PrintingIsWrittenOverWhatTheRowShows) {
  test.console.writeAt("Analyzing", Row{row}, Column{1}, Attribute{14});
  test.display.cellWrites.clear();
  prepare(4, true, 4);
  EXPECT_EQ(print(), "completed");
  ASSERT_FALSE(test.display.cellWrites.empty());
  EXPECT_EQ(statusWrites(test.display).front(), "Printing");
  EXPECT_EQ(test.screenText(row, 1, 9), "Printingg");
  EXPECT_EQ(test.screen().cell(row, 1).attr, 7);
  EXPECT_EQ(test.screen().cell(row, 9).attr, 14);
}

TEST_F(PrintRunTest, ReinsertPromptBeepsOnlyWithSound) {
  for (bool soundOn : {false, true}) {
    SCOPED_TRACE(soundOn ? "sound on" : "sound off");
    EXPECT_TRUE(closeAll().ok());
    freshRow();
    test.display.bells = 0;
    test.keyboard.keys = {key::enter};
    prepare(8, false, 8);
    options.soundOn = soundOn;
    EXPECT_EQ(print(), "completed");
    EXPECT_EQ(joined(statusWrites(test.display)), "Printing S1 S8 S3 G13 S6 G25 R E Z S5 S4 S7 G13 S2 G25");
    EXPECT_EQ(test.display.bells, soundOn ? 1 : 0);
  }
}

// Letters, function and arrow keys and polls that found no key change
// nothing: no redraw, no second beep; Enter erases the prompt and the
// second pass follows at once.
TEST_F(PrintRunTest, OnlyEnterEndsTheWait) {
  test.keyboard.keys = {'a', 'Q', ' ', key::f1, key::up, key::down, key::left, key::f12, 0, 0, key::enter};
  prepare(8, false, 8);
  options.soundOn = true;
  EXPECT_EQ(print(), "completed");
  EXPECT_EQ(test.keyboard.keyReads, 11);
  EXPECT_EQ(test.display.bells, 1);
  EXPECT_EQ(joined(statusWrites(test.display)), "Printing S1 S8 S3 G13 S6 G25 R E Z S5 S4 S7 G13 S2 G25");
  EXPECT_EQ(joined(sidesOf(body())), "8/1 6/3 4/5 2/7");
  // The erasure (colour 10) leaves columns 45 to 64 blank; the page status
  // has been written over the rest of it.
  EXPECT_EQ(test.screenText(row, 45, 20), std::string(20, ' '));
  EXPECT_EQ(test.screen().cell(row, 45).attr, 10);
  EXPECT_EQ(test.screenText(row, 65, 12), "Page: 2     ");
  EXPECT_EQ(test.screenText(row, 15, 25), std::string(25, '\xB2'));
}

// An Enter typed while the first pass printed is dropped once the prompt
// shows (never before it, nor with no prompt at all): the second pass waits
// for a key typed after it.
TEST_F(PrintRunTest, KeysTypedBeforeThePromptDoNotAnswerIt) {
  for (const bool duplex : {false, true}) {
    SCOPED_TRACE(duplex ? "duplex" : "two passes");
    EXPECT_TRUE(closeAll().ok());
    freshRow();
    test.keyboard.typedAhead = {key::enter, 'x'};
    test.keyboard.keys = {key::escape};
    test.keyboard.keyReads = 0;
    test.keyboard.discards = 0;
    std::string shownAtDiscard;
    test.keyboard.onDiscard = [&] { shownAtDiscard = test.screenText(row, 45, 28); };
    prepare(8, duplex, 8);
    EXPECT_EQ(print(), duplex ? "completed" : "abandoned");
    EXPECT_EQ(joined(sidesOf(body())), duplex ? "8/1 2/7 6/3 4/5" : "8/1 6/3");
    EXPECT_EQ(test.keyboard.discards, duplex ? 0 : 1);
    EXPECT_EQ(shownAtDiscard, duplex ? "" : prompt) << "the prompt shows before the keys go";
    EXPECT_EQ(test.keyboard.keyReads, duplex ? 0 : 1);
  }
}

// Escape ends the run after the first pass: the prompt stays on the screen
// and nothing of the second pass is sent.
TEST_F(PrintRunTest, EscapeAtThePromptAbandonsTheRun) {
  test.keyboard.keys = {'x', key::escape, key::enter};
  prepare(8, false, 8);
  EXPECT_EQ(print(), "abandoned");
  EXPECT_EQ(joined(sidesOf(body())), "8/1 6/3");
  EXPECT_EQ(joined(statusWrites(test.display)), "Printing S1 S8 S3 G13 S6 G25 R");
  EXPECT_EQ(test.screenText(row, 45, 28), prompt);
  EXPECT_EQ(test.screen().cell(row, 45).attr, 15);
  EXPECT_EQ(test.keyboard.keys.size(), 1u);
}

// The first write already fails. The stream goes out 64 KiB at a time, so
// an 8-page booklet is first sent right before the reinsert prompt: the run
// stops there, before the prompt, with the number the error report shows.
TEST_F(PrintRunTest, FailedWriteStopsTheRun) {
  const struct {
    const char* outputName;
    std::int16_t number;
  } cases[] = {{"printer.out", 61}, {"LPT1", 27}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outputName);
    EXPECT_TRUE(closeAll().ok());
    freshRow();
    openPrinter(c.outputName == std::string("LPT1") ? c.outputName : "");
    // A full disk, or a printer out of paper.
    test.system.fail(testing::Call::write, ENOSPC, "", 0, -1);
    useInput(numberedPages(8));
    bookletPages = 8;
    EXPECT_EQ(print(), "failed");
    EXPECT_EQ(lastStatus.number(), ErrorNumber{c.number});
    EXPECT_EQ(lastStatus.operation(), Operation::write);
    EXPECT_EQ(joined(statusWrites(test.display)), "Printing S1 S8 S3 G13 S6 G25");
    EXPECT_EQ(test.keyboard.keyReads, 0);
  }
}

// The disk fills partway: the run stops at the write that was lost, so the
// status row shows nothing after the page being sent and the stream holds
// what fitted.
TEST_F(PrintRunTest, WriteLostMidwayStopsTheRun) {
  const std::string firstSide = rightHalf + "p1" + leftHalf + "p8" + "\f";
  const struct {
    const char* what;
    std::size_t limit;
    const char* statusWrites;
  } cases[] = {
      // The pass is sent before the reinsert prompt, in one piece: the run
      // stops there, and the prompt never shows.
      {"left half's text", rightHalf.size() + 2 + leftHalf.size() + 1, "Printing S1 S8 S3 G13 S6 G25"},
      {"form feed", firstSide.size() - 1, "Printing S1 S8 S3 G13 S6 G25"},
      {"second side's half selection", firstSide.size() + 6, "Printing S1 S8 S3 G13 S6 G25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(closeAll().ok());
    freshRow();
    prepare(8, false, 8);
    // A file grown to its size limit, which no error number names.
    test.system.reset();
    // The limit counts from the end of the set-up that opens the stream.
    const std::string setUp = letterSetUp(false);
    test.system.limitWrites(static_cast<std::int64_t>(setUp.size() + c.limit), EFBIG, "printer.out");
    EXPECT_EQ(print(), "failed");
    EXPECT_EQ(lastStatus.number(), ErrorNumber{57});
    EXPECT_EQ(joined(statusWrites(test.display)), c.statusWrites);
    EXPECT_EQ(visible(printed()), visible(setUp + (firstSide + rightHalf).substr(0, c.limit)));
  }
}

// A stream larger than the buffer goes out as each 64 KiB fill: a lost write
// stops the run at the half that filled the buffer, not at the end of the
// pass.
TEST_F(PrintRunTest, WriteLostAtAFullBufferStopsTheRunThere) {
  const std::string filler(30000, 'x');
  std::vector<std::string> pages;
  for (int k = 1; k <= 8; ++k) pages.push_back("p" + std::to_string(k) + filler + "\f");
  const struct {
    const char* what;
    bool duplex;
    const char* statusWrites;
  } cases[] = {
      // 8 and 1 take 60,032 bytes; 3 fills the buffer.
      {"two passes", false, "Printing S1 S8 S3 G13"},
      // 8 and 1, then 7 on the right half of the inner side.
      {"duplex", true, "Printing S1 S8 S7 G7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(closeAll().ok());
    freshRow();
    openPrinter();
    useInput(pages);
    bookletPages = 8;
    options.duplex = c.duplex;
    // A file grown to its size limit, counted from the end of the set-up.
    const std::string setUp = letterSetUp(c.duplex);
    test.system.reset();
    test.system.limitWrites(static_cast<std::int64_t>(setUp.size() + 100), EFBIG, "printer.out");
    EXPECT_EQ(print(), "failed");
    EXPECT_EQ(lastStatus.number(), ErrorNumber{57});
    EXPECT_EQ(lastStatus.operation(), Operation::write);
    EXPECT_EQ(joined(statusWrites(test.display)), c.statusWrites);
    EXPECT_EQ(visible(printed()), visible(setUp + (rightHalf + "p1" + filler).substr(0, 100)));
    EXPECT_EQ(test.keyboard.keyReads, 0);
  }
}

// A read that fails, not merely short, stops the run as a failed write
// does: nothing follows the commands of the half whose text was lost, not
// even the side's form feed.
TEST_F(PrintRunTest, FailedReadStopsTheRun) {
  const struct {
    const char* what;
    std::vector<std::int64_t> table;  // entries 1 to 5
    std::string printed;
    const char* statusWrites;
  } cases[] = {
      {"right half", {1, 11, 21, 31, 41}, rightHalf, "Printing S1"},
      // Page 1 is blank, so the first read is the left half's page 4.
      {"left half", {0, 0, 0, 1, 11}, leftHalf, "Printing S1 S4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(closeAll().ok());
    freshRow();
    openPrinter();
    // The read fails as it does on a folder.
    openInput(dir.write("input.txt", std::string(50, 'x')));
    test.system.reset();
    test.system.fail(testing::Call::read, EISDIR, "input.txt", 0, -1);
    for (std::size_t k = 1; k <= 5; ++k) pageTable.set(k, c.table[k - 1]);
    bookletPages = 4;
    EXPECT_EQ(print(), "failed");
    EXPECT_EQ(lastStatus.number(), ErrorNumber{75});
    EXPECT_EQ(lastStatus.operation(), Operation::read);
    EXPECT_EQ(visible(printed()), visible(letterSetUp(false) + c.printed));
    EXPECT_EQ(joined(statusWrites(test.display)), c.statusWrites);
  }
}

}  // namespace
}  // namespace folix
