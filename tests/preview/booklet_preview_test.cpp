// Whole jobs: the folix binary prints a text into a file, folix-preview
// draws it, and poppler's pdftotext reads the PDF back. Every page's text
// must stand on the half of the side where the booklet order puts it,
// starting in the half's first cell, and nothing in the gutter or below the
// page's last line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_words.h"
#include "run_binary.h"
#include "support/temp_dir.h"

namespace folix::testing {
namespace {

// Geometry in points (1/72 in): measured on a printer's interpreter.
constexpr double kColumn = 72 / 16.66;
// The line pitch comes to 8.175 points.
constexpr double kLine = 72 * 5.45 / 48;
constexpr double kLeftHalf = 72 * 0.19;                  // column 0
// About 424.24 points, 410.56 to the right of the left half's first cell.
constexpr double kRightHalf = kLeftHalf + 95 * kColumn;  // column 95
// The left half ends at about 363.74 points, which leaves 14 columns of gutter before column 95.
constexpr double kHalfWidth = 81 * kColumn;
constexpr double kRow0 = 72 * 0.31;  // baseline, with the top margin of 2 lines
// Close to a hundredth of a column, so text that is one cell off can never pass.
constexpr double kTolerance = 0.05;  // points
constexpr int kLinesPerPage = 66;
constexpr int kLineWidth = 80;

// The booklet order for P pages: (left page, right page) of each side sent.
std::vector<std::pair<int, int>> bookletSides(int pages, bool duplex) {
  // The page count must be a multiple of 4. The two sides of a sheet are neighbours in a duplex
  // job, but lie in different passes otherwise.
  std::vector<std::pair<int, int>> sides;
  if (duplex) {
    for (int j = 1; j <= pages / 2; ++j) {
      // The two numbers of a side add up to pages + 1, and the lower one changes halves from side
      // to side. For 12 pages this gives (12, 1), (2, 11), (10, 3) and ends with (6, 7).
      sides.push_back(j % 2 == 1 ? std::pair(pages + 1 - j, j) : std::pair(j, pages + 1 - j));
    }
  } else {
    // The first pass holds one side of each sheet. For 8 pages it is (8, 1), (6, 3).
    for (int i = 1; i <= pages / 4; ++i) sides.emplace_back(pages - 2 * i + 2, 2 * i - 1);
    // The second pass starts with the innermost pages: for 8 pages (4, 5), (2, 7). The last side
    // sent, (2, 7), therefore belongs on the back of the first one, (8, 1).
    for (int i = 1; i <= pages / 4; ++i) sides.emplace_back(pages / 2 - 2 * i + 2, pages / 2 + 2 * i - 1);
  }
  return sides;
}

struct Place {
  std::size_t side;
  bool left;
};

Place placeOf(int page, const std::vector<std::pair<int, int>>& sides) {
  for (std::size_t s = 0; s < sides.size(); ++s) {
    if (sides[s].first == page) return {s, true};
    if (sides[s].second == page) return {s, false};
  }
  // An assertion that returns is not possible in a function with a result, so the failure is
  // recorded and a place on side 0 lets the caller go on.
  ADD_FAILURE() << "page " << page << " is on no side";
  return {0, true};
}

// Row 2, where the text starts under a header, has its baseline at 38.67 points. The row of a word
// is found the other way round, from the bottom of its box: 40 points give (40 - 22.32) / 8.175 =
// 2.16, so row 2.
double baselineOf(int row) { return kRow0 + row * kLine; }

// The row whose baseline lies inside the word's box.
int rowOf(const PdfWord& w) { return static_cast<int>(std::floor((w.yMax - kRow0) / kLine)); }

// The words read from the PDF carry no blanks or line ends, and the printer may have wrapped lines
// elsewhere, so only the remaining characters can be compared.
std::string withoutBlanks(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' && c != '\r' && c != '\n' && c != '\f' && c != '\t') out += c;
  }
  return out;
}

// The fields must agree with each other: duplex has to match /X in the options, and header has to
// be true when /P asks for page numbers, because the checks go by these fields and do not look at
// the options.
struct JobCase {
  const char* what;
  std::string text;  // the file given to folix
  std::vector<std::string> options;
  int pages;  // in the booklet, rounded up to a multiple of 4
  bool duplex;
  bool header;
  std::vector<std::string> firstWords;  // of page 1, 2, ... as far as given
  std::string printedText;              // the text without blanks, as UTF-8; empty: the text itself
};

// Numbering starts at 1 and runs through the whole text, so a line's number tells its page and
// row.
std::string numberedLines(int count, const std::string& eol) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "line" + std::to_string(n) + " of the test text" + eol;
  return text;
}

std::string pagesWithFormFeeds(int count) {
  std::string text;
  for (int k = 1; k <= count; ++k) {
    // The form feed stands between pages. One before the first would begin the text with a page
    // end.
    if (k > 1) text += "\f";
    text += "p" + std::to_string(k) + "first words\r\nsecond line of page " + std::to_string(k) + "\r\n";
  }
  return text;
}

std::string sourceFile(const std::string& name) {
  // Binary mode keeps the file's bytes as they are. A file that cannot be opened gives an empty
  // text.
  std::ifstream in(std::string(FOLIX_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> fullPageFirstWords(int pages) {
  std::vector<std::string> words;
  // Page 1 starts with line1, page 2 with line67 and page 3 with line133, which holds only while
  // each line fits on one printed row.
  for (int k = 1; k <= pages; ++k) words.push_back("line" + std::to_string((k - 1) * kLinesPerPage + 1));
  return words;
}

std::vector<std::string> formFeedFirstWords(int pages) {
  std::vector<std::string> words;
  for (int k = 1; k <= pages; ++k) words.push_back("p" + std::to_string(k) + "first");
  return words;
}

std::string expectedSummary(int pages, bool duplex) {
  // A sheet has two sides of two pages each, so 12 pages give "6 sides, 3 sheets", and 4 pages
  // need the singular "1 sheet".
  const int sides = pages / 2;
  return "out.pdf: " + std::to_string(sides) + " sides, " + std::to_string(pages / 4) +
         (pages / 4 == 1 ? " sheet, " : " sheets, ") + (duplex ? "1 pass" : "2 passes") + "\n";
}

TEST(BookletPreview, EveryPageOnItsHalfInBookletOrder) {
  const JobCase cases[] = {
      {"duplex, full pages, page numbers",
       numberedLines(10 * kLinesPerPage, "\r\n"),
       {"/X", "/P"},
       12,
       true,
       true,
       fullPageFirstWords(10),
       ""},
      {"two passes, pages ended by form feeds",
       pagesWithFormFeeds(7),
       {"/P"},
       8,
       false,
       true,
       formFeedFirstWords(7),
       ""},
      {"paragraphs wrapped by the printer",
       sourceFile("examples/paragraphs.txt"),
       {"/W", "/X"},
       4,
       true,
       false,
       {},
       ""},
      {"a form feed in the middle of a line",
       "alpha beta\fgamma delta\r\nend\r\n",
       {"/X"},
       4,
       true,
       false,
       {"alpha", "gamma"},
       ""},
      {"Unix line ends and PC-8 text",
       "caf\x82 cr\x8Ame\n\xC4\xC4\xC4\xC4\n\fnext page\n",
       {"/X"},
       4,
       true,
       false,
       {"café", "next"},
       "cafécrème────nextpage"},
      {"the sample log with file name, numbers and date",
       sourceFile("examples/harbour-log.txt"),
       {"/F", "/P", "/D", "/X"},
       12,
       true,
       true,
       {},
       ""},
  };
  for (const JobCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory per case makes sure that the out.prn and out.pdf read below were made by
    // this case.
    const TempDir dir;
    dir.write("notes.txt", c.text);
    // The file was written in lower case but is asked for in upper case, so folix has to find it
    // regardless of case.
    std::vector<std::string> args{"NOTES.TXT", "/A"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // Standard input answers with the output file's name. A job in two passes needs one more
    // Enter, hence the extra empty line.
    const BinaryRun folix = runFolix(args, c.duplex ? "out.prn\n" : "out.prn\n\n", dir.path());
    ASSERT_EQ(folix.exitCode, 0) << folix.output;
    ASSERT_NE(folix.output.find("Printing completed"), std::string::npos) << folix.output;

    const ProgramRun preview = runProgram({FOLIX_PREVIEW_BINARY, "out.prn"}, dir.path());
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    // No PDF name is given, so the previewer derives out.pdf from out.prn.
    EXPECT_EQ(preview.out, expectedSummary(c.pages, c.duplex));
    EXPECT_EQ(preview.err, "");
    std::string error;
    const std::vector<PdfPage> pdf = readWords(dir.file("out.pdf"), &error);
    ASSERT_EQ(error, "");
    // A PDF page stands for one side. The size has to be right before sides are used as indexes
    // below.
    ASSERT_EQ(pdf.size(), static_cast<std::size_t>(c.pages / 2));
    const auto sides = bookletSides(c.pages, c.duplex);

    // Nothing in the gutter, nothing beside or below the halves.
    const int lastRow = (c.header ? 2 : 0) + kLinesPerPage - 1;
    // The last permitted row is 65, or 67 with a header, which moves the text down by two rows.
    for (std::size_t s = 0; s < pdf.size(); ++s) {
      // US Letter in landscape: 11 by 8.5 inches.
      EXPECT_NEAR(pdf[s].width, 792, 0.01);
      EXPECT_NEAR(pdf[s].height, 612, 0.01);
      for (const PdfWord& w : pdf[s].words) {
        // The whole word must lie in one half. A word that starts in the left half and reaches
        // into the gutter is in neither and fails.
        const bool inLeft = w.xMin > kLeftHalf - kTolerance && w.xMax < kLeftHalf + kHalfWidth + kTolerance;
        const bool inRight = w.xMin > kRightHalf - kTolerance && w.xMax < kRightHalf + kHalfWidth + kTolerance;
        EXPECT_TRUE(inLeft || inRight) << "side " << s + 1 << ": \"" << w.text << "\" from " << w.xMin << " to "
                                       << w.xMax << " pt";
        EXPECT_GE(rowOf(w), 0) << w.text;
        EXPECT_LE(rowOf(w), lastRow) << "side " << s + 1 << ": \"" << w.text << "\" below the page's last line";
        // Words stand in whole cells.
        const double cells = (w.xMin - (inLeft ? kLeftHalf : kRightHalf)) / kColumn;
        // The distance from the half's first cell must be a whole number of columns, so a wrong
        // character pitch shows even where the words stay inside the half.
        EXPECT_NEAR(cells, std::round(cells), 0.01) << w.text;
      }
    }

    // Each page's words, in reading order, from the half the order gives it.
    auto wordsOfPage = [&](int page, bool withHeader) {
      const Place place = placeOf(page, sides);
      std::vector<PdfWord> words;
      for (const PdfWord& w : pdf[place.side].words) {
        // The middle of the sheet, 396 points, lies in the gutter between 363.74 and 424.24, so it
        // separates the halves.
        const bool left = w.xMax < 792 / 2.0;
        if (left != place.left) continue;
        // Rows 0 and 1 belong to the header and would mix page numbers, names and dates into the
        // text.
        if (!withHeader && c.header && rowOf(w) < 2) continue;
        words.push_back(w);
      }
      // The order of words in the PDF need not be the reading order. Comparing rows instead of
      // heights keeps words of one line together even if their boxes differ slightly.
      std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
        return rowOf(a) != rowOf(b) ? rowOf(a) < rowOf(b) : a.xMin < b.xMin;
      });
      return words;
    };

    // Joining the pages by number undoes the booklet order, so the result equals the input only if
    // no text is lost, doubled or put on another page out of turn. Blank pages add nothing.
    std::string printed;
    for (int page = 1; page <= c.pages; ++page) {
      for (const PdfWord& w : wordsOfPage(page, false)) printed += w.text;
    }
    EXPECT_EQ(printed, c.printedText.empty() ? withoutBlanks(c.text) : c.printedText);

    // The list may be shorter than the booklet: the job with 10 text pages has 12 pages, and the
    // two blank ones have no first word.
    for (std::size_t k = 0; k < c.firstWords.size(); ++k) {
      const int page = static_cast<int>(k) + 1;
      SCOPED_TRACE("page " + std::to_string(page));
      const std::vector<PdfWord> words = wordsOfPage(page, false);
      ASSERT_FALSE(words.empty());
      const PdfWord& first = words.front();
      EXPECT_EQ(first.text, c.firstWords[k]);
      const double start = placeOf(page, sides).left ? kLeftHalf : kRightHalf;
      EXPECT_NEAR(first.xMin, start, kTolerance);
      const double baseline = baselineOf(c.header ? 2 : 0);
      // The baseline must run through the word's box and the box may reach at most 0.3 of a line,
      // about 2.45 points, below it. Both together pin the word to this row.
      EXPECT_LT(first.yMin, baseline);
      EXPECT_GT(first.yMax, baseline);
      EXPECT_LT(first.yMax - baseline, 0.3 * kLine);
    }

    if (c.header) {
      // The label "Page n" ends in the header's column 79 on odd pages and
      // starts in column 1 on even ones.
      for (int page = 1; page <= c.pages; ++page) {
        const std::vector<PdfWord> all = wordsOfPage(page, true);
        // A page without a single word is one that fills up the booklet; it is not expected to
        // have a header.
        if (all.empty()) continue;
        SCOPED_TRACE("header of page " + std::to_string(page));
        const std::string number = std::to_string(page);
        // The words are sorted by row, so a "Page" in the header is found before one in the text.
        const auto label = std::find_if(all.begin(), all.end(), [](const PdfWord& w) { return w.text == "Page"; });
        ASSERT_NE(label, all.end());
        // The number is the next word, which must exist before it is looked at.
        ASSERT_NE(label + 1, all.end());
        EXPECT_EQ((label + 1)->text, number);
        EXPECT_EQ(rowOf(*label), 0);
        const double start = placeOf(page, sides).left ? kLeftHalf : kRightHalf;
        // For page 1 the label has 6 characters and starts in 0-based column 80 - 6 - 1 = 73; for
        // page 11 it has 7 and starts in 72. Both end in 0-based column 78.
        const int column = page % 2 == 1 ? kLineWidth - static_cast<int>(5 + number.size()) - 1 : 0;
        EXPECT_NEAR(label->xMin, start + column * kColumn, kTolerance);
      }
    }
  }
}

TEST(BookletPreview, HeaderWithFileNameAndDate) {
  const TempDir dir;
  // Two pages of text are rounded up to a booklet of four, so pages 3 and 4 are blank and only the
  // halves of pages 1 and 2 are checked.
  dir.write("notes.txt", pagesWithFormFeeds(2));
  const BinaryRun folix = runFolix({"NOTES.TXT", "/A", "/X", "/F", "/D"}, "out.prn\n", dir.path());
  ASSERT_EQ(folix.exitCode, 0) << folix.output;
  const ProgramRun preview = runProgram({FOLIX_PREVIEW_BINARY, "out.prn", "booklet.pdf"}, dir.path());
  ASSERT_EQ(preview.exitCode, 0) << preview.err;
  EXPECT_EQ(preview.out, "booklet.pdf: 2 sides, 1 sheet, 1 pass\n");
  std::string error;
  const std::vector<PdfPage> pdf = readWords(dir.file("booklet.pdf"), &error);
  ASSERT_EQ(pdf.size(), 2u) << error;
  // Side 1: page 4 (blank) left, page 1 right; side 2: page 2 left, page 3 right.
  const std::regex date("[0-9]{2}-[0-9]{2}-[0-9]{4}");
  struct Expected {
    std::size_t side;
    double halfStart;
    int dateColumn;  // 0-based within the half
  } halves[] = {{0, kRightHalf, 0}, {1, kLeftHalf, 69}};
  for (const Expected& e : halves) {
    SCOPED_TRACE("side " + std::to_string(e.side + 1));
    std::map<std::string, double> row0;
    for (const PdfWord& w : pdf[e.side].words) {
      const bool inHalf = w.xMin >= e.halfStart - kTolerance && w.xMax <= e.halfStart + kHalfWidth + kTolerance;
      // The date changes from day to day, so it is filed under a fixed key and its form is all
      // that is checked.
      if (inHalf && rowOf(w) == 0) row0[std::regex_match(w.text, date) ? std::string("date") : w.text] = w.xMin;
    }
    // Without /P the header row holds nothing but the name and the date.
    ASSERT_EQ(row0.size(), 2u);
    // The name is the word "NOTES.TXT" as typed, 9 characters: it starts
    // in the header's column 40 - 4, 0-based 35.
    ASSERT_TRUE(row0.count("NOTES.TXT"));
    EXPECT_NEAR(row0["NOTES.TXT"], e.halfStart + 35 * kColumn, kTolerance);
    ASSERT_TRUE(row0.count("date"));
    EXPECT_NEAR(row0["date"], e.halfStart + e.dateColumn * kColumn, kTolerance);
  }
}

// A4 and the Windows 3.1 Latin 1 set, in a stream made by hand from the
// command table, since the folix binary does not send them yet.
TEST(BookletPreview, A4AndWindowsLatin1) {
  // The set-up defines two macros that set the margins of the halves, columns 6 to 86 and 101 to
  // 181. The right half is then sent before the left one, on the same row. Some literals are split
  // because a hex escape would swallow a following digit or letter: \x80 before 5 and \xDF before
  // e. An octal escape ends after three digits, so "\0339" is an escape and a 9.
  const std::string stream = std::string(
                                 "\033E"
                                 "\x1B&l26A"
                                 "\x1B&l1o5.45C"
                                 "\x1B(s0p16.66H"
                                 "\x1B&l0L"
                                 "\x1B&l2S"
                                 "\x1B&l2E"
                                 "\x1B(19U") +
                             "\x1B&f1Y\x1B&f0X\0339\x1B&a6l86M\x1B&f1y1X\x1B&f1y9X" +
                             "\x1B&f2Y\x1B&f0X\0339\x1B&a101l181M\x1B&f2y1X\x1B&f2y9X" +
                             "\x1B&f2y2X\x1B&a0r101C"
                             "Caf\xE9 \x93quoted\x94 \x96 \x80"
                             "5 Stra\xDF"
                             "e\r\n" +
                             "\x1B&f1y2X\x1B&a0r6C"
                             "left\r\n"
                             "\f"
                             "\033E";
  const TempDir dir;
  dir.write("a4.prn", stream);
  const ProgramRun preview = runProgram({FOLIX_PREVIEW_BINARY, "a4.prn"}, dir.path());
  ASSERT_EQ(preview.exitCode, 0) << preview.err;
  // The stream has a single form feed and so makes one side, which still counts as a whole sheet.
  EXPECT_EQ(preview.out, "a4.pdf: 1 side, 1 sheet, 1 pass\n");
  std::string error;
  const std::vector<PdfPage> pdf = readWords(dir.file("a4.pdf"), &error);
  ASSERT_EQ(pdf.size(), 1u) << error;
  // A4 in landscape, 297 by 210 mm, in points.
  EXPECT_NEAR(pdf[0].width, 841.89, 0.01);
  EXPECT_NEAR(pdf[0].height, 595.28, 0.01);
  std::vector<std::pair<std::string, double>> words;
  // Columns are counted from column 0 of the sheet for both halves, so words on the right start at
  // 101 and not at 0.
  for (const PdfWord& w : pdf[0].words) words.emplace_back(w.text, (w.xMin - kLeftHalf) / kColumn);
  // All the words stand on one row, so the column alone gives the reading order, whichever half
  // was sent first.
  std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  // Each byte takes one cell, also where its UTF-8 form is longer: the quoted word fills 106 to
  // 113 with its marks, and after a blank the dash stands in 115.
  const std::vector<std::pair<std::string, int>> expected = {{"left", 6}, {"Café", 101}, {"“quoted”", 106},
                                                             {"–", 115},  {"€5", 117},   {"Straße", 120}};
  ASSERT_EQ(words.size(), expected.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].first, expected[i].first);
    EXPECT_NEAR(words[i].second, expected[i].second, 0.01) << expected[i].first;
  }
}

TEST(BookletPreview, RefusesAStreamWithACommandItDoesNotKnow) {
  const TempDir dir;
  // A booklet set-up, one half with text, then a raster graphics command.
  const std::string head = std::string(
                               "\033E"
                               "\x1B&l1o5.45C"
                               "\x1B(s0p16.66H"
                               "\x1B&l0L"
                               "\x1B&l2E") +
                           "\x1B&f2y2X\x1B&a0r95C"
                           "text\r\n";
  // The unknown command comes directly after head, so the length of head is the offset that the
  // message must name.
  dir.write("bad.prn", head +
                           "\x1B*r1A"
                           "more\f\033E");
  const ProgramRun preview = runProgram({FOLIX_PREVIEW_BINARY, "bad.prn"}, dir.path());
  EXPECT_EQ(preview.exitCode, 1);
  // A refused stream gives no summary, and the check below shows that no PDF is left behind,
  // although a half with text came before the unknown command.
  EXPECT_EQ(preview.out, "");
  EXPECT_EQ(preview.err, "folix-preview: bad.prn: stopped at byte offset " + std::to_string(head.size()) +
                             ": ESC *r1A (1B 2A 72 31 41): a command this previewer does not know\n");
  EXPECT_FALSE(dir.exists("bad.pdf"));
}

// A text that holds the escape sequences of terminals and of PCL prints as
// its words only, and the previewer reads the booklet Folix made of it.
TEST(BookletPreview, ReadsABookletOfATextThatHoldsEscapeSequences) {
  const TempDir dir;
  // Sequences vanish but the text around them stays: "ok: built", "reset here". An escape with an
  // intermediate byte ends at its next final byte, so both ESC ( B and ESC & l are three bytes
  // long and the "0O" after the latter is kept as text. The title sequence goes with its contents
  // up to the bell character.
  dir.write("log.txt", std::string("ok: \x1B[32mbuilt\x1B(B\x1B[m\r\n") +
                           "reset\x1B"
                           "E here\r\n" +
                           "turn\x1B&l0O here\r\n" +
                           "title\x1B]0;build\x07 here\x1B"
                           "c\x0E\r\n");
  const BinaryRun folix = runFolix({"log.txt", "/A", "/X"}, "out.prn\n", dir.path());
  ASSERT_EQ(folix.exitCode, 0) << folix.output;
  const ProgramRun preview = runProgram({FOLIX_PREVIEW_BINARY, "out.prn", "booklet.pdf"}, dir.path());
  ASSERT_EQ(preview.exitCode, 0) << preview.err;
  EXPECT_EQ(preview.out, "booklet.pdf: 2 sides, 1 sheet, 1 pass\n");
  std::string error;
  const std::vector<PdfPage> pdf = readWords(dir.file("booklet.pdf"), &error);
  ASSERT_EQ(pdf.size(), 2u) << error;
  std::vector<std::string> words;
  // Side 1 holds the blank page 4 and page 1, so its words are those of page 1 alone, taken here
  // in the order in which they were read.
  for (const PdfWord& w : pdf[0].words) words.push_back(w.text);
  EXPECT_EQ(words, (std::vector<std::string>{"ok:", "built", "reset", "here", "turn0O", "here", "title", "here"}));
}

}  // namespace
}  // namespace folix::testing
