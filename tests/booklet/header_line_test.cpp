#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "booklet/half_page.h"
#include "options/job_options.h"

namespace folix {
namespace {

const std::string date = "12-23-2026";

// 80 blanks with each piece put at its 1-based column; the pieces of a case
// never overlap, so each column is stated once.
std::string lineWith(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string line(80, ' ');
  for (const auto& [column, text] : pieces) line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return line;
}

// Digits change nowhere under upper case, and each position shows which
// part of a long name is on the line.
std::string digitName(std::size_t length) {
  std::string name;
  for (std::size_t i = 0; i < length; ++i) name.push_back(static_cast<char>('0' + i % 10));
  return name;
}

TEST(HeaderLine, ItemsStandWhereTheirLengthsAndThePageSidePutThem) {
  const std::string name76 = digitName(76);
  const std::string name79 = digitName(79);
  const struct {
    const char* what;
    std::string inputName;
    bool fileName, pageNumbers, showDate;
    int n;
    std::string expected;
  } cases[] = {
      {"page 7, all items", "REPORT.TXT", true, true, true, 7,
       lineWith({{1, date}, {35, "REPORT.TXT"}, {74, "Page 7"}})},
      {"page 8, all items", "REPORT.TXT", true, true, true, 8,
       lineWith({{1, "Page 8"}, {35, "REPORT.TXT"}, {70, date}})},
      {"1-character name", "A", true, false, false, 1, lineWith({{40, "A"}})},
      {"2-character name", "AB", true, false, false, 1, lineWith({{39, "AB"}})},
      {"76-character name alone", name76, true, false, false, 1, lineWith({{2, name76}})},
      // A name keeps a blank from the date and from the label: it moves off
      // the centre where it must, and is shortened from the left, three dots
      // and its end filling the room, where it is too long for it.
      {"60-character name moved right of the date", digitName(60), true, true, true, 1,
       lineWith({{1, date}, {12, digitName(60)}, {74, "Page 1"}})},
      {"60-character name moved left of the date", digitName(60), true, true, true, 2,
       lineWith({{1, "Page 2"}, {9, digitName(60)}, {70, date}})},
      {"61-character name fills its room", digitName(61), true, true, true, 1,
       lineWith({{1, date}, {12, digitName(61)}, {74, "Page 1"}})},
      {"76-character name under the later items", name76, true, true, true, 1,
       lineWith({{1, date}, {12, "..." + name76.substr(18)}, {74, "Page 1"}})},
      {"79-character name", name79, true, false, false, 2, lineWith({{1, name79}})},
      {"80-character name alone", digitName(80), true, false, false, 2,
       lineWith({{1, "..." + digitName(80).substr(4)}})},
      {"80-character name", digitName(80), true, true, true, 3,
       lineWith({{1, date}, {12, "..." + digitName(80).substr(22)}, {74, "Page 3"}})},
      {"81-character name", digitName(81), true, true, false, 4,
       lineWith({{1, "Page 4"}, {8, "..." + digitName(81).substr(12)}})},
      {"120-character name", digitName(120), true, false, true, 4,
       lineWith({{1, "..." + digitName(120).substr(55)}, {70, date}})},
      {"a path keeps the file's own name", "/home/ann/reports/2026/december/" + digitName(40) + "-quarterly-report.txt",
       true, true, true, 512,
       lineWith(
           {{1, "Page 512"}, {10, "..." + ("/" + digitName(40) + "-quarterly-report.txt").substr(6)}, {70, date}})},
      // Nothing of a name can change the printer's state or take a row.
      {"a name holding ESC E",
       "a\x1B"
       "Eb.txt",
       true, false, false, 1, lineWith({{37, "ab.txt"}})},
      {"a name holding a tab and a line feed", "my\tnotes\n.txt", true, false, false, 1,
       lineWith({{35, "mynotes.txt"}})},
      {"9-character name and a blank", "NOTES.TXT ", true, false, false, 1, lineWith({{35, "NOTES.TXT"}})},
      {"9-character name", "NOTES.TXT", true, false, false, 1, lineWith({{36, "NOTES.TXT"}})},
      {"name as given, case and high bytes kept", "caf\xC3\xA9 Notes.txt", true, false, false, 1,
       lineWith({{33, "caf\xC3\xA9 Notes.txt"}})},
      {"page 511", "X", false, true, false, 511, lineWith({{72, "Page 511"}})},
      {"page 512", "X", false, true, false, 512, lineWith({{1, "Page 512"}})},
      {"only the label, odd", "X", false, true, false, 1, lineWith({{74, "Page 1"}})},
      {"only the date, odd", "X", false, false, true, 5, lineWith({{1, date}})},
      {"only the date, even", "X", false, false, true, 6, lineWith({{70, date}})},
  };
  for (const auto& c : cases) {
    JobOptions options;
    options.showFileName = c.fileName;
    options.showPageNumbers = c.pageNumbers;
    options.showDate = c.showDate;
    const TextValue line = headerLine(options, c.inputName, false, c.n, date);
    EXPECT_EQ(line, c.expected) << c.what;
    ASSERT_EQ(line.size(), 80u) << c.what;
    EXPECT_EQ(line[79], ' ') << c.what << ": column 80";
  }
}

// With UTF-8 text a character of the name takes one column: the line holds
// 80 characters, and its bytes go to the printer through the symbol sets.
TEST(HeaderLine, Utf8NameCountsCharacters) {
  const std::string cafe = "caf\xC3\xA9.txt";  // 8 characters, 9 bytes
  const struct {
    const char* what;
    std::string inputName;
    bool pageNumbers;
    int n;
    std::string expected;  // UTF-8
  } cases[] = {
      {"8 characters start at column 36", cafe, false, 1,
       std::string(35, ' ') + "caf\xC3\xA9.txt" + std::string(37, ' ')},
      {"with the page label", cafe, true, 1,
       std::string(35, ' ') + "caf\xC3\xA9.txt" + std::string(30, ' ') + "Page 1 "},
      {"79 characters fill columns 1 to 79", std::string(78, 'x') + "\xE2\x80\x9C", false, 2,
       std::string(78, 'x') + "\xE2\x80\x9C "},
      {"80 characters, shortened with an ellipsis", std::string(79, 'x') + "\xE2\x80\x9C", true, 2,
       "Page 2 \xE2\x80\xA6" + std::string(70, 'x') + "\xE2\x80\x9C "},
      {"an ASCII name in UTF-8 text, shortened with an ellipsis", std::string(90, 'y'), true, 1,
       "\xE2\x80\xA6" + std::string(71, 'y') + " Page 1 "},
  };
  for (const auto& c : cases) {
    JobOptions options;
    options.showFileName = true;
    options.showPageNumbers = c.pageNumbers;
    EXPECT_EQ(headerLine(options, c.inputName, true, c.n, date), c.expected) << c.what;
  }

  // Not transcoded, the same name counts its bytes: 9, starting at column 36
  // all the same (40 - 9 / 2), and ending one column later.
  JobOptions bytes;
  bytes.showFileName = true;
  EXPECT_EQ(headerLine(bytes, cafe, false, 1, date), std::string(35, ' ') + "caf\xC3\xA9.txt" + std::string(36, ' '));
}

// The widest page label leaves a name the least room: 61 columns on pages
// 1 to 9 under the date, 59 from page 100 on.
TEST(HeaderLine, WhetherSomePageShortensTheName) {
  JobOptions all;
  all.showFileName = all.showPageNumbers = all.showDate = true;
  EXPECT_FALSE(headerShortensName(all, digitName(61), false, 8));
  EXPECT_TRUE(headerShortensName(all, digitName(61), false, 12));
  EXPECT_FALSE(headerShortensName(all, digitName(59), false, 512));
  EXPECT_TRUE(headerShortensName(all, digitName(60), false, 512));
  // Left-out bytes do not count.
  EXPECT_FALSE(headerShortensName(all,
                                  digitName(59) + "\x1B"
                                                  "E",
                                  false, 512));
  JobOptions nameOnly;
  nameOnly.showFileName = true;
  EXPECT_FALSE(headerShortensName(nameOnly, digitName(79), false, 2000));
  EXPECT_TRUE(headerShortensName(nameOnly, digitName(80), false, 4));
  JobOptions noName = all;
  noName.showFileName = false;
  EXPECT_FALSE(headerShortensName(noName, digitName(200), false, 4));
}

}  // namespace
}  // namespace folix
