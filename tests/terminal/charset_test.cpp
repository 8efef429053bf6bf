// What the screen can show: the locale's character set and the glyphs that
// stand in for the PC ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "terminal/locale_charset.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace folix {
namespace {

TEST(Charset, LocaleAndCharsetNamesThatMeanUtf8) {
  const struct {
    const char* name;
    bool utf8;
  } cases[] = {
      {"UTF-8", true},
      {"utf8", true},
      {"en_US.UTF-8", true},
      {"C.utf8", true},
      {"de_DE.Utf-8@euro", true},
      {"", false},
      {"C", false},
      {"ANSI_X3.4-1968", false},
      {"ISO-8859-1", false},
      {"UTF-16", false},
      {"en_US.ISO-8859-15", false},
  };
  for (const auto& c : cases) EXPECT_EQ(namesUtf8(c.name), c.utf8) << c.name;
}

TEST(Charset, AsciiStandInsKeepOneCellEach) {
  const struct {
    unsigned char byte;
    char standIn;
  } cases[] = {
      {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'}, {0xDA, '+'}, {0xC2, '+'}, {0xBF, '+'},
      {0xC0, '+'}, {0xD9, '+'}, {0xC5, '+'}, {0xCE, '+'}, {0xB0, '.'}, {0xB1, '#'}, {0xB2, '#'},
      {0xDB, '#'}, {'A', 'A'},  {' ', ' '},  {'~', '~'},  {0x00, ' '}, {0x1B, '?'}, {0x07, '?'},
      {0x7F, '?'}, {0x80, '?'}, {0x9B, '?'}, {0xE9, '?'}, {0xFF, '?'},
  };
  for (const auto& c : cases) EXPECT_EQ(asciiStandIn(c.byte), c.standIn) << int(c.byte);
}

TEST(Charset, CellsOfACharacterOnATerminal) {
  const struct {
    char32_t codePoint;
    int cells;
  } cases[] = {
      {U'A', 1},   {0xE9, 1},   {0x2500, 1}, {0x65E5, 2}, {0xAC00, 2},  {0xD7A3, 2},  {0xD7A4, 1},
      {0xFF21, 2}, {0xFF61, 1}, {0x3000, 2}, {0x1100, 2}, {0x1F600, 2}, {0x20000, 2}, {0x10FFFF, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(cellsFor(c.codePoint), c.cells) << std::hex << static_cast<long>(c.codePoint);
}

// The locale's encoding is the default only where it is neither UTF-8 nor
// ASCII; a locale the system lacks is judged by its name.
TEST(Charset, TheLocalesEncodingOfTexts) {
  const struct {
    const char* lang;
    const char* encoding;
  } cases[] = {
      {"de_DE.ISO-8859-1", "ISO-8859-1"},
      {"fr_FR.ISO-8859-15@euro", "ISO-8859-15"},
      {"en_US.UTF-8", ""},
      {"xx_XX.utf8", ""},
      {"C", ""},
      {"POSIX", ""},
  };
  const char* saved[3] = {std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")};
  const std::string kept[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_CTYPE");
  for (const auto& c : cases) {
    ::setenv("LANG", c.lang, 1);
    EXPECT_EQ(localeTextEncoding(), c.encoding) << c.lang;
  }
  const char* names[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (int k = 0; k < 3; ++k) {
    if (saved[k] != nullptr) {
      ::setenv(names[k], kept[k].c_str(), 1);
    } else {
      ::unsetenv(names[k]);
    }
  }
}

}  // namespace
}  // namespace folix
