#include "text/columns.h"

#include <gtest/gtest.h>

#include <string>

#include "pagination/page_test_support.h"

namespace folix {
namespace {

using testing::repeated;
using testing::run;

constexpr auto npos = std::string::npos;

// Each case is a line without its line feed, measured both ways: bytes
// each a column, and UTF-8 characters by what prints of them (a character
// the printer holds one column, a mark or a zero-width character none, a
// wide one two, a stand-in its length, a stray byte one).
TEST(ColumnRule, WidthAndRowsOfALine) {
  const struct {
    const char* what;
    std::string line;
    std::int64_t byteWidth;
    std::int64_t utf8Width;
  } cases[] = {
      {"empty", "", 0, 0},
      {"80 letters", run('a', 80), 80, 80},
      {"80 letters and the CR of CR LF", run('a', 80) + "\r", 80, 80},
      {"81 letters", run('a', 81), 81, 81},
      {"a tab alone", "\t", 8, 8},
      {"a tab after one letter", "a\t", 8, 8},
      {"a tab after eight letters", run('a', 8) + "\t", 16, 16},
      {"a tab at column 79", run('a', 79) + "\t", 80, 80},
      {"a tab at column 80", run('a', 80) + "\t", 88, 88},
      // 12 tabs and 55 other bytes: 67 bytes, 103 columns.
      {"12 tabs and 55 letters", repeated("abcd\t", 12) + run('e', 7), 103, 103},
      {"nroff bold", "N\bN", 1, 1},
      {"nroff underline", "_\bx", 1, 1},
      {"backspace stops at 0", "\b\b\ba", 1, 1},
      {"backspaces back over a word", "abc\b\b\b\bd", 3, 3},
      {"carriage return in the line", "abcdef\rgh", 6, 6},
      {"colour sequences", "\x1B[1;31mred\x1B[0m", 3, 3},
      {"colour sequence with an intermediate byte", "\x1B[ q" + run('a', 5), 5, 5},
      {"ESC ( and its final byte, then PCL parameters", "\x1B(s0p", 2, 2},
      {"colour sequence cut short by a CR", "\x1B[31\rab", 2, 2},
      {"colour sequence cut short by a byte beyond ASCII", "\x1B[31\xC3\xA9", 2, 1},
      {"other controls",
       std::string("\x07"
                   "a\x00"
                   "b\x0E\x7F",
                   6),
       2, 2},
      {"form feed and ^Z left out",
       "a\x1A"
       "b\x1C",
       2, 2},
      {"accents",
       "Caf\xC3\xA9 \xC3\xBC"
       "ber",
       11, 9},
      {"typographic quotes and euro",
       "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC"
       "5",
       12, 6},
      {"an emoji of four bytes, two columns wide", "\xF0\x9F\x98\x80", 4, 2},
      {"tab after a UTF-8 character", "\xC3\xA9\t", 8, 8},
      {"tab after 7 UTF-8 characters", repeated("\xC3\xA9", 7) + "\t", 16, 8},
      {"a decomposed accent: the mark takes no column", "e\xCC\x81x", 4, 2},
      {"a byte-order mark and a zero-width space",
       "\xEF\xBB\xBF"
       "a\xE2\x80\x8B"
       "b",
       8, 2},
      {"joiners and a word joiner",
       "a\xE2\x80\x8C\xE2\x80\x8D\xE2\x81\xA0"
       "b",
       11, 2},
      {"CJK, two columns each", "\xE6\x97\xA5\xE6\x9C\xAC", 6, 4},
      {"a full-width letter", "\xEF\xBC\xA1", 3, 2},
      {"a hyphen the printer lacks: its stand-in",
       "a\xE2\x80\x90"
       "b",
       5, 3},
      {"an arrow, printed as two characters", "\xE2\x86\x90", 3, 2},
      {"a C1 control, left out",
       "a\xC2\x9B"
       "b",
       4, 2},
      {"stray bytes, a column each",
       "a\xE9\xE2\x82"
       "b",
       5, 5},
      {"a wide character at a tab stop", run('a', 7) + "\xE6\x97\xA5\t", 16, 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lineWidthOf(c.line, false), c.byteWidth) << c.what << " (bytes)";
    EXPECT_EQ(lineWidthOf(c.line, true), c.utf8Width) << c.what << " (UTF-8)";
  }

  const struct {
    std::int64_t width;
    std::int64_t rows;
  } rows[] = {{0, 1}, {1, 1}, {81, 1}, {82, 2}, {162, 2}, {163, 3}, {5346, 66}, {5347, 67}};
  for (const auto& r : rows) EXPECT_EQ(wrappedRows(r.width, 81), r.rows) << r.width;
}

TEST(ColumnRule, WhereAWrappedLineSplits) {
  const struct {
    const char* what;
    std::string line;
    std::int64_t rowsThatFit;
    bool utf8;
    std::size_t index;
  } cases[] = {
      // Rows of 81 columns, as a half prints them.
      {"200 letters, 1 row fits", run('a', 200), 1, false, 81},
      {"200 letters, 2 rows fit", run('a', 200), 2, false, 162},
      {"200 letters, 3 rows fit", run('a', 200), 3, false, npos},
      {"exactly 81 letters", run('a', 81), 1, false, npos},
      {"a tab from column 79 ends at 80, the row's last column", run('a', 79) + "\tb", 1, false, npos},
      {"a tab from column 79, then two letters", run('a', 79) + "\tbc", 1, false, 81},
      {"a tab from column 80 runs past the row", run('a', 80) + "\tb", 1, false, 80},
      {"a CR at column 81 brings the line back", run('a', 81) + "\rbbb", 1, false, npos},
      {"86 letters, CR, more", run('a', 86) + "\rbbb", 1, false, 81},
      {"a backspace from column 81", run('a', 81) + "\bc", 1, false, npos},
      {"escape sequences take no column", "\x1B[31m\x1B(B" + run('a', 81) + "b", 1, false, 89},
      {"UTF-8 characters, counted as bytes", repeated("\xC3\xA9", 40) + "xy", 1, false, 81},
      {"UTF-8 characters, counted as characters", repeated("\xC3\xA9", 81) + "x", 1, true, 162},
      {"before the first byte of a UTF-8 character", run('a', 81) + "\xE2\x80\x9C", 1, true, 81},
      {"80 UTF-8 characters fit", repeated("\xC3\xA9", 80) + "x", 1, true, npos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrapSplitIndex(c.line, c.rowsThatFit, 81, c.utf8), c.index) << c.what;
  }
}

// The roles the output relies on: what is sent, what is not.
TEST(ColumnRule, RolesOfBytes) {
  ColumnCounter counter(false);
  const struct {
    unsigned char byte;
    ByteRole role;
    std::int64_t column;
    std::int64_t next;
  } steps[] = {
      {'a', ByteRole::prints, 0, 1},   {'\t', ByteRole::prints, 1, 8},  {0x1B, ByteRole::dropped, 8, 8},
      {'[', ByteRole::dropped, 8, 8},  {'3', ByteRole::dropped, 8, 8},  {'m', ByteRole::dropped, 8, 8},
      {0x1B, ByteRole::dropped, 8, 8}, {'(', ByteRole::dropped, 8, 8},  {'B', ByteRole::dropped, 8, 8},
      {'(', ByteRole::prints, 8, 9},   {'\b', ByteRole::control, 9, 8}, {'\r', ByteRole::control, 8, 0},
      {0xE9, ByteRole::prints, 0, 1},  {0x07, ByteRole::dropped, 1, 1}, {0x00, ByteRole::dropped, 1, 1},
      {0x7F, ByteRole::dropped, 1, 1}, {'\n', ByteRole::control, 1, 1}, {'\f', ByteRole::control, 1, 1},
  };
  int i = 0;
  for (const auto& s : steps) {
    const ByteStep got = counter.step(s.byte);
    EXPECT_EQ(got.role, s.role) << "step " << i;
    EXPECT_EQ(got.column, s.column) << "step " << i;
    EXPECT_EQ(got.next, s.next) << "step " << i;
    ++i;
  }
  EXPECT_EQ(counter.width(), 9);
}

// Every escape form of a terminal is left out whole, and only the text
// around it prints: each case is the bytes, then what prints of them.
TEST(ColumnRule, EscapeFormsAreLeftOut) {
  const struct {
    const char* what;
    std::string bytes;
    std::string prints;
  } cases[] = {
      {"what tput sgr0 writes", "ok: \x1B[32mbuilt\x1B(B\x1B[m", "ok: built"},
      {"a control sequence with private parameters", "a\x1B[?25lb", "ab"},
      {"a control sequence with an intermediate byte", "a\x1B[2 qb", "ab"},
      {"a PCL reset",
       "a\x1B"
       "Eb",
       "ab"},
      {"a PCL command: its parameters print", "a\x1B&l0Ob", "a0Ob"},
      {"a PCL symbol set: the final byte is its first digit", "\x1B(10Ux", "0Ux"},
      {"two intermediate bytes", "a\x1B$)Ab", "ab"},
      {"G1 as line drawing", "a\x1B)0b", "ab"},
      {"the alignment test", "\x1B#8x", "x"},
      {"a full reset",
       "\x1B"
       "cx",
       "x"},
      {"cursor save and keypad mode",
       "\x1B"
       "7a\x1B=b\x1B>",
       "ab"},
      {"a window title ended by BEL",
       "a\x1B]0;t\xC3\xADtulo\x07"
       "b",
       "ab"},
      {"a hyperlink ended by ESC \\", "\x1B]8;;http://x/\x1B\\link\x1B]8;;\x1B\\", "link"},
      {"a device control string", "a\x1BPq#0;2;0;0;0\x1B\\b", "ab"},
      {"start of string, privacy message, application command", "\x1BXs\x1B\\a\x1B^p\x1B\\b\x1B_c\x1B\\", "ab"},
      {"BEL ends no device control string", "\x1BPa\x07b\x1B\\c", "c"},
      {"an ESC that cuts a string short opens a sequence", "\x1BPab\x1B[1mc", "c"},
      {"a lone ESC before a control byte",
       "a\x1B\x01"
       "b",
       "ab"},
      {"a lone ESC before a byte beyond ASCII", "a\x1B\xE9", "a\xE9"},
      {"ESC ESC [ m", "a\x1B\x1B[mb", "ab"},
      {"a sequence cut short by a byte beyond ASCII", "\x1B(\xE9", "\xE9"},
      {"a control sequence cut short by a control byte",
       "\x1B[3\x01"
       "1m",
       "1m"},
      {"DOS end of file and a NUL",
       std::string("a\x1A\x00"
                   "b",
                   4),
       "ab"},
      {"shift out and shift in",
       "a\x0E"
       "b\x0F",
       "ab"},
      {"DEL",
       "a\x7F"
       "b",
       "ab"},
  };
  for (const auto& c : cases) {
    ColumnCounter counter(false);
    std::string printed;
    for (const char b : c.bytes) {
      const ByteStep step = counter.step(static_cast<unsigned char>(b));
      EXPECT_NE(step.role, ByteRole::control) << c.what;
      if (step.role == ByteRole::prints) printed.push_back(b);
    }
    EXPECT_EQ(printed, c.prints) << c.what;
    EXPECT_EQ(counter.width(), static_cast<std::int64_t>(c.prints.size())) << c.what;
    EXPECT_EQ(printableText(c.bytes), c.prints) << c.what;
  }
}

// A line end closes whatever is open, so that a string never swallows the
// lines after it; what follows prints.
TEST(ColumnRule, LineEndsCloseSequencesAndStrings) {
  for (const std::string opened : {"\x1B", "\x1B[1;", "\x1B(", "\x1B]0;title", "\x1BPdata", "\x1BPdata\x1B"}) {
    for (const char end : {'\n', '\f'}) {
      ColumnCounter counter(false);
      for (const char b : opened) counter.step(static_cast<unsigned char>(b));
      EXPECT_EQ(counter.step(static_cast<unsigned char>(end)).role, ByteRole::control) << opened;
      EXPECT_TRUE(counter.betweenSequences()) << opened;
      counter.startLine();
      EXPECT_EQ(counter.step('x').role, ByteRole::prints) << opened;
    }
  }
}

// A header's file name keeps only what prints on one row.
TEST(ColumnRule, PrintableTextOfAName) {
  EXPECT_EQ(printableText("notes.txt"), "notes.txt");
  EXPECT_EQ(printableText("a\tb\nc\rd\be\ff.txt"), "abcdef.txt");
  EXPECT_EQ(printableText("caf\xC3\xA9\x1B"
                          "E.txt"),
            "caf\xC3\xA9.txt");
}

}  // namespace
}  // namespace folix
