#include "booklet/half_page.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "booklet_fixture.h"

namespace folix {
namespace {

using testing::BookletTest;
using testing::hex;
using testing::visible;

const std::string rightHalf = hex("1B 26 66 32 79 32 58  1B 26 61 30 72 39 35 43");  // &f2y2X &a0r95C
const std::string leftHalf = hex("1B 26 66 31 79 32 58  1B 26 61 30 72 30 43");      // &f1y2X &a0r0C
const std::string formFeed = hex("0C");
const std::string crlf = hex("0D 0A");

std::string line80(int column, const std::string& text) {
  std::string line(80, ' ');
  line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return line;
}

// A text that shows where every byte came from: pieces sent out of order or
// twice would not compare equal.
std::string patterned(std::size_t length) {
  std::string text(length, ' ');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return text;
}

class HalfPageTest : public BookletTest {};

// The inner side of a 4-page booklet's only sheet: page 3 on the right
// half, page 2 on the left half, then the form feed.
TEST_F(HalfPageTest, WholeSideWithoutHeader) {
  openPrinter();
  useInput({"one\r\n\f", "two\r\nlines\r\n\f", "three\r\n\f"});
  EXPECT_TRUE(printHalf(SheetHalf::right, 3).ok());
  EXPECT_TRUE(printHalf(SheetHalf::left, 2).ok());
  EXPECT_TRUE(writer().endSide().ok());
  EXPECT_EQ(visible(printed()),
            visible(rightHalf + "three" + crlf + leftHalf + "two" + crlf + "lines" + crlf + formFeed));
}

TEST_F(HalfPageTest, WholeSideWithHeader) {
  openPrinter();
  useInput({"one\r\n\f", "two\r\n\f", "three\r\n\f"});
  fileName = "book.txt";
  options.showFileName = options.showPageNumbers = options.showDate = true;
  EXPECT_TRUE(printHalf(SheetHalf::right, 3).ok());
  EXPECT_TRUE(printHalf(SheetHalf::left, 2).ok());
  EXPECT_TRUE(writer().endSide().ok());

  std::string header3 = line80(1, "12-23-2026");
  header3.replace(35, 8, "book.txt");  // columns 36 to 43, as the name was given
  header3.replace(73, 6, "Page 3");    // columns 74 to 79
  std::string header2 = line80(1, "Page 2");
  header2.replace(35, 8, "book.txt");
  header2.replace(69, 10, "12-23-2026");                                                      // columns 70 to 79
  EXPECT_EQ(visible(printed()), visible(rightHalf + header3 + crlf + crlf + "three" + crlf +  //
                                        leftHalf + header2 + crlf + crlf + "two" + crlf + formFeed));
}

// Entry page + 1 of 0 marks a page that only rounds the booklet up.
TEST_F(HalfPageTest, BlankHalfWritesNothingAtAll) {
  openPrinter();
  useInput({"only page\f"});
  options.showPageNumbers = true;
  for (int page : {2, 3, 4}) {
    EXPECT_TRUE(printHalf(SheetHalf::left, page).ok()) << page;
    EXPECT_TRUE(printHalf(SheetHalf::right, page).ok()) << page;
  }
  EXPECT_EQ(printed(), "");
}

TEST_F(HalfPageTest, TextGoesUpToTheFirstFormFeed) {
  options.showPageNumbers = true;
  const std::string header = line80(74, "Page 1") + crlf + crlf;
  const struct {
    const char* what;
    std::string page;
    std::string body;
  } cases[] = {
      {"form feed in the middle", "ab\r\n\fcd\r\n\f", "ab\r\n"},
      {"begins with a form feed", "\fcd\r\n", ""},
      {"empty page", "", ""},
      {"last page without a form feed", "ab\r\ncd", "ab\r\ncd"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(closeAll().ok());
    openPrinter();
    useInput({c.page});
    EXPECT_TRUE(printHalf(SheetHalf::right, 1).ok()) << c.what;
    EXPECT_EQ(visible(printed()), visible(rightHalf + header + c.body)) << c.what;
  }
}

// The page table can promise more than the file still holds; what the read
// does not deliver goes out as blanks, so the half keeps its length.
// The page table belongs to the file as it was analysed: a page that reads
// short, or whose bytes are no longer those its checksum was made of,
// stops the half with 62 before the piece that would hold blanks or other
// text is sent. A page too large for one read is checked whole first.
TEST_F(HalfPageTest, ShortReadOrChangedPageStopsTheHalfWith62) {
  const std::string big(70000, 'x');
  const struct {
    const char* what;
    std::string file;
    std::int64_t start, next;
    std::string checksummed;  // the page's bytes as analysed; empty: no checksum
    std::string rewritten;    // the file after its open; empty: as it was
    std::string sent;
    std::string words;
  } cases[] = {
      {"4 of 10 bytes", "abcd", 1, 11, "", "", "", "it now ends before page 1 does"},
      {"start beyond the end", "abcd", 9, 13, "", "", "", "it now ends before page 1 does"},
      {"short in the second piece", big, 1, 200001, "", "", std::string(65536, 'x'), "it now ends before page 1 does"},
      {"rewritten at the same length", "abcdefghij", 1, 11, "abcdefghij", "abcdefghiJ", "",
       "page 1 is no longer what was analysed"},
      {"rewritten in the second piece", big, 1, 70001, big, big.substr(0, 69999) + "y", "",
       "page 1 is no longer what was analysed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(closeAll().ok());
    openPrinter();
    const std::string path = dir.write("short.txt", c.file);
    openInput(path);
    if (!c.rewritten.empty()) dir.write("short.txt", c.rewritten);
    pageTable.clear();
    pageTable.set(1, c.start);
    pageTable.set(2, c.next);
    if (!c.checksummed.empty()) pageTable.setChecksum(1, XXH3_64bits(c.checksummed.data(), c.checksummed.size()));
    const Status status = printHalf(SheetHalf::left, 1);
    EXPECT_EQ(status.number(), ErrorNumber::shortRead);
    EXPECT_EQ(status.operation(), Operation::read);
    EXPECT_EQ(status.channel(), inputChannel);
    EXPECT_NE(status.words().find(c.words), std::string::npos) << status.words();
    EXPECT_TRUE(printed() == leftHalf + c.sent) << printed().size() << " bytes";
  }
}

// A page whose checksum matches prints, however the file's length or time
// moved since its open.
TEST_F(HalfPageTest, PageWithItsAnalysedBytesPrints) {
  openPrinter();
  useInput({"one\r\n\f", "two\r\n"});
  dir.write("input.txt", "one\r\n\ftwo\r\nand more\r\n");
  EXPECT_TRUE(printHalf(SheetHalf::left, 2).ok());
  EXPECT_EQ(visible(printed()), visible(leftHalf + "two\r\n"));
}

// Pages far beyond one read's size (text without line feeds) go out whole,
// and a form feed ends them wherever it falls.
TEST_F(HalfPageTest, LongPageIsSentWholeUpToItsFirstFormFeed) {
  const std::string big = patterned(5 * 1024 * 1024 + 123);
  std::string withFeedAtPiece = patterned(200000);
  withFeedAtPiece[65536] = '\f';  // first byte of the second 64 KiB
  std::string withLateFeed = patterned(200000);
  withLateFeed[150000] = '\f';
  withLateFeed[180000] = '\f';
  const struct {
    const char* what;
    const std::string& page;
    std::size_t sent;
  } cases[] = {
      {"5 MiB without line feeds", big, big.size()},
      {"form feed opening the second piece", withFeedAtPiece, 65536},
      {"form feed in the third piece", withLateFeed, 150000},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(closeAll().ok());
    openPrinter();
    useInput({"x\f", c.page});
    EXPECT_TRUE(printHalf(SheetHalf::right, 2).ok()) << c.what;
    const std::string out = printed();
    EXPECT_EQ(out.size(), rightHalf.size() + c.sent) << c.what;
    EXPECT_TRUE(out == rightHalf + c.page.substr(0, c.sent)) << c.what;
  }
}

// A read that fails (not merely short) stops the half at once: the half's
// commands are out, nothing of its text.
TEST_F(HalfPageTest, FailedReadStopsTheHalfWithItsNumber) {
  openPrinter();
  // The read fails as it does on a folder.
  openInput(dir.write("input.txt", std::string(100, 'x')));
  test.system.fail(testing::Call::read, EISDIR, "input.txt", 0, -1);
  pageTable.set(1, 1);
  pageTable.set(2, 100);
  const Status status = printHalf(SheetHalf::right, 1);
  EXPECT_EQ(status.number(), ErrorNumber{75});
  EXPECT_EQ(status.operation(), Operation::read);
  EXPECT_EQ(visible(printed()), visible(rightHalf));
}

TEST_F(HalfPageTest, FailedWriteStopsTheHalfWithItsNumber) {
  openPrinter();
  useInput({patterned(200000)});
  // A file grown to its size limit, which no error number names.
  test.system.limitWrites(100000, EFBIG);
  const Status status = printHalf(SheetHalf::right, 1);
  EXPECT_EQ(status.number(), ErrorNumber{57});
  EXPECT_EQ(status.operation(), Operation::write);
  EXPECT_EQ(printed().size(), 100000u);
}

// The halves of A4 stand at columns 6 and 101; letter and any other paper
// keep 0 and 95.
TEST_F(HalfPageTest, HalvesOfEachPaper) {
  const struct {
    PaperSize paper;
    std::string right, left;
  } cases[] = {
      {PaperSize::letter, rightHalf, leftHalf},
      {PaperSize::other, rightHalf, leftHalf},
      {PaperSize::a4, hex("1B 26 66 32 79 32 58  1B 26 61 30 72 31 30 31 43"),  // &f2y2X &a0r101C
       hex("1B 26 66 31 79 32 58  1B 26 61 30 72 36 43")},                      // &f1y2X &a0r6C
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(closeAll().ok());
    openPrinter();
    useInput({"one\r\n\f", "two\r\n"});
    paper = c.paper;
    EXPECT_TRUE(printHalf(SheetHalf::right, 1).ok());
    EXPECT_TRUE(printHalf(SheetHalf::left, 2).ok());
    EXPECT_EQ(visible(printed()), visible(c.right + "one" + crlf + c.left + "two" + crlf));
  }
}

// Text as the printer must get it: tabs as blanks, colour sequences left
// out, and UTF-8 text in the symbol sets, the set in force carried from
// half to half in the order they are sent. A page read in pieces goes out
// the same.
TEST_F(HalfPageTest, TabsColourSequencesAndUtf8) {
  const std::string latin1 = hex("1B 28 31 39 55");  // (19U
  const std::string pc8 = hex("1B 28 31 30 55");     // (10U
  openPrinter();
  // Page 1: tabs and a colour sequence; page 2 in UTF-8 with a box line;
  // page 3 a quote, which needs Windows 3.1 Latin 1 again.
  useInput({"a\tb\x1B[31mc\x1B[0m\r\n\f", "Caf\xC3\xA9\t|\r\n\xE2\x94\x80\xE2\x94\x80\r\n\f",
            "\xE2\x80\x9Cq\xE2\x80\x9D \xC3\xA9\r\n"});
  analysis.utf8Text = true;
  // One writer holds the set in force for all three halves.
  EXPECT_TRUE(printHalf(SheetHalf::right, 2).ok());
  EXPECT_TRUE(printHalf(SheetHalf::left, 1).ok());
  EXPECT_TRUE(printHalf(SheetHalf::right, 3).ok());
  EXPECT_EQ(visible(printed()),
            visible(rightHalf + "Caf" + hex("E9") + "    |" + crlf + pc8 + hex("C4 C4") + crlf +  //
                    leftHalf + "a       bc" + crlf +                                              //
                    rightHalf + latin1 + hex("93") + "q" + hex("94") + " " + hex("E9") + crlf));

  // Not transcoded, the same bytes go out as they are, each a column.
  EXPECT_TRUE(closeAll().ok());
  openPrinter();
  useInput({"Caf\xC3\xA9\t|\r\n"});
  analysis.utf8Text = false;
  EXPECT_TRUE(printHalf(SheetHalf::right, 1).ok());
  EXPECT_EQ(visible(printed()), visible(rightHalf + "Caf" + hex("C3 A9") + "   |" + crlf));
}

TEST_F(HalfPageTest, UtfEightPageLongerThanAPieceKeepsItsCharacters) {
  // 40000 two-byte characters: the 64 KiB piece boundary falls inside one.
  const std::string text = [] {
    std::string t;
    for (int i = 0; i < 40000; ++i) t += "\xC3\xA9";
    return t;
  }();
  openPrinter();
  useInput({text});
  analysis.utf8Text = true;
  EXPECT_TRUE(printHalf(SheetHalf::right, 1).ok());
  EXPECT_EQ(printed(), rightHalf + std::string(40000, '\xE9'));
}

}  // namespace
}  // namespace folix
