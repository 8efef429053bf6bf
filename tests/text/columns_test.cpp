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
// each a column, and UTF-8 characters each a column.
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
      {"ESC not followed by [", "\x1B(s0p", 4, 4},
      {"colour sequence cut short by a CR", "\x1B[31\rab", 2, 2},
      {"colour sequence cut short by a byte beyond ASCII", "\x1B[31\xC3\xA9", 2, 1},
      {"other controls",
       std::string("\x07"
                   "a\x00"
                   "b\x0E\x7F",
                   6),
       2, 2},
      {"accents",
       "Caf\xC3\xA9 \xC3\xBC"
       "ber",
       11, 9},
      {"typographic quotes and euro",
       "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC"
       "5",
       12, 6},
      {"a character of four bytes", "\xF0\x9F\x98\x80", 4, 1},
      {"tab after a UTF-8 character", "\xC3\xA9\t", 8, 8},
      {"tab after 7 UTF-8 characters", repeated("\xC3\xA9", 7) + "\t", 16, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lineWidthOf(c.line, false), c.byteWidth) << c.what << " (bytes)";
    EXPECT_EQ(lineWidthOf(c.line, true), c.utf8Width) << c.what << " (UTF-8)";
  }

  const struct {
    std::int64_t width;
    std::int64_t rows;
  } rows[] = {{0, 1}, {1, 1}, {80, 1}, {81, 2}, {160, 2}, {161, 3}, {5280, 66}, {5281, 67}};
  for (const auto& r : rows) EXPECT_EQ(wrappedRows(r.width, 80), r.rows) << r.width;
}

TEST(ColumnRule, WhereAWrappedLineSplits) {
  const struct {
    const char* what;
    std::string line;
    std::int64_t rowsThatFit;
    bool utf8;
    std::size_t index;
  } cases[] = {
      {"200 letters, 1 row fits", run('a', 200), 1, false, 80},
      {"200 letters, 2 rows fit", run('a', 200), 2, false, 160},
      {"200 letters, 3 rows fit", run('a', 200), 3, false, npos},
      {"exactly 80 letters", run('a', 80), 1, false, npos},
      {"a tab from column 79 stays on the row", run('a', 79) + "\tb", 1, false, 80},
      {"a tab from column 78 fills the row", run('a', 78) + "\tb", 1, false, 79},
      {"a tab at column 80 opens the next row", run('a', 80) + "\tb", 1, false, 80},
      {"a CR at column 80 brings the line back", run('a', 80) + "\rbbb", 1, false, npos},
      {"85 letters, CR, more", run('a', 85) + "\rbbb", 1, false, 80},
      {"a backspace from column 80", run('a', 80) + "\bc", 1, false, npos},
      {"colour sequences take no column", "\x1B[31m" + run('a', 80) + "b", 1, false, 85},
      {"UTF-8 characters, counted as bytes", repeated("\xC3\xA9", 79) + "x", 1, false, 80},
      {"UTF-8 characters, counted as characters", repeated("\xC3\xA9", 80) + "x", 1, true, 160},
      {"before the first byte of a UTF-8 character", run('a', 80) + "\xE2\x80\x9C", 1, true, 80},
      {"79 UTF-8 characters fit", repeated("\xC3\xA9", 79) + "x", 1, true, npos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrapSplitIndex(c.line, c.rowsThatFit, 80, c.utf8), c.index) << c.what;
  }
}

// The roles the output relies on: what is sent, what is not, what waits.
TEST(ColumnRule, RolesOfBytes) {
  ColumnCounter counter(false);
  const struct {
    unsigned char byte;
    ByteRole role;
    std::int64_t column;
    std::int64_t next;
    bool heldEscapeSent;
  } steps[] = {
      {'a', ByteRole::prints, 0, 1, false},   {'\t', ByteRole::prints, 1, 8, false},
      {0x1B, ByteRole::held, 8, 8, false},    {'[', ByteRole::dropped, 8, 8, false},
      {'3', ByteRole::dropped, 8, 8, false},  {'m', ByteRole::dropped, 8, 8, false},
      {0x1B, ByteRole::held, 8, 8, false},    {'(', ByteRole::prints, 8, 9, true},
      {'\b', ByteRole::control, 9, 8, false}, {'\r', ByteRole::control, 8, 0, false},
      {0xE9, ByteRole::prints, 0, 1, false},  {0x07, ByteRole::control, 1, 1, false},
  };
  int i = 0;
  for (const auto& s : steps) {
    const ByteStep got = counter.step(s.byte);
    EXPECT_EQ(got.role, s.role) << "step " << i;
    EXPECT_EQ(got.column, s.column) << "step " << i;
    EXPECT_EQ(got.next, s.next) << "step " << i;
    EXPECT_EQ(got.heldEscapeSent, s.heldEscapeSent) << "step " << i;
    ++i;
  }
  EXPECT_EQ(counter.width(), 9);
}

}  // namespace
}  // namespace folix
