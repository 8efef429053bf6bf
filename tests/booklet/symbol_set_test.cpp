#include "printer/symbol_sets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "booklet_fixture.h"
#include "printer/pcl5_page_text.h"

namespace folix {
namespace {

using testing::visible;

// The symbol set commands, as the printer takes them.
const std::string latin1 = "\x1B(19U";
const std::string pc8 = "\x1B(10U";

using Byte = std::optional<unsigned char>;
constexpr Byte none = std::nullopt;

// From the code page charts: 1252 for Windows 3.1 Latin 1, 437 for PC-8.
TEST(SymbolSets, WhichSetHoldsACharacter) {
  const struct {
    const char* what;
    char32_t codePoint;
    Byte windowsLatin1;
    Byte pc8;
  } cases[] = {
      {"A", U'A', 0x41, 0x41},
      {"tilde", U'~', 0x7E, 0x7E},
      {"e acute", 0x00E9, 0xE9, 0x82},
      {"u umlaut", 0x00FC, 0xFC, 0x81},
      {"sharp s", 0x00DF, 0xDF, 0xE1},
      {"plus-minus", 0x00B1, 0xB1, 0xF1},
      {"one half", 0x00BD, 0xBD, 0xAB},
      {"no-break space", 0x00A0, 0xA0, 0xFF},
      {"florin", 0x0192, 0x83, 0x9F},
      {"pound", 0x00A3, 0xA3, 0x9C},
      {"left double quote", 0x201C, 0x93, none},
      {"right double quote", 0x201D, 0x94, none},
      {"left single quote", 0x2018, 0x91, none},
      {"right single quote", 0x2019, 0x92, none},
      {"en dash", 0x2013, 0x96, none},
      {"em dash", 0x2014, 0x97, none},
      {"euro", 0x20AC, 0x80, none},
      {"ellipsis", 0x2026, 0x85, none},
      {"bullet", 0x2022, 0x95, none},
      {"trade mark", 0x2122, 0x99, none},
      {"Y diaeresis", 0x0178, 0x9F, none},
      {"y diaeresis", 0x00FF, 0xFF, 0x98},
      {"box horizontal", 0x2500, none, 0xC4},
      {"box double corner", 0x2554, none, 0xC9},
      {"full block", 0x2588, none, 0xDB},
      {"light shade", 0x2591, none, 0xB0},
      {"alpha", 0x03B1, none, 0xE0},
      {"greater or equal", 0x2265, none, 0xF2},
      {"infinity", 0x221E, none, 0xEC},
      {"square root", 0x221A, none, 0xFB},
      {"peseta", 0x20A7, none, 0x9E},
      {"hyphen U+2010", 0x2010, none, none},
      {"CJK", 0x4E2D, none, none},
      {"C1 control", 0x0081, none, none},
      {"DEL", 0x007F, none, none},
      {"emoji", 0x1F600, none, none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(symbolSetByte(SymbolSet::windowsLatin1, c.codePoint), c.windowsLatin1) << c.what;
    EXPECT_EQ(symbolSetByte(SymbolSet::pc8, c.codePoint), c.pc8) << c.what;
  }
}

// Each set holds its code page's characters beyond ASCII once each: 123 of
// 1252 (five bytes are undefined there) and all 128 of 437.
TEST(SymbolSets, EveryByteOfEachSetOnce) {
  for (const auto set : {SymbolSet::windowsLatin1, SymbolSet::pc8}) {
    std::vector<int> used(256, 0);
    int held = 0;
    for (char32_t cp = 0x80; cp < 0x30000; ++cp) {
      if (const Byte b = symbolSetByte(set, cp)) {
        ++held;
        ++used[*b];
        EXPECT_GE(*b, 0x80) << static_cast<unsigned>(cp);
      }
    }
    EXPECT_EQ(held, set == SymbolSet::windowsLatin1 ? 123 : 128);
    for (int b = 0x80; b < 0x100; ++b) EXPECT_LE(used[static_cast<std::size_t>(b)], 1) << b;
  }
  EXPECT_EQ(symbolSetCommand(SymbolSet::windowsLatin1), latin1);
  EXPECT_EQ(symbolSetCommand(SymbolSet::pc8), pc8);
}

// The set switches only when the next character is missing from it.
TEST(SymbolSets, EncoderSwitchesOnlyWhenNeeded) {
  const struct {
    const char* what;
    std::u32string text;
    std::string bytes;
  } cases[] = {
      {"Latin 1 throughout", U"Caf\u00E9 \u201Cq\u201D", "Caf\xE9 \x93q\x94"},
      {"box drawing", U"a\u2500b",
       "a" + pc8 +
           "\xC4"
           "b"},
      {"in both sets: no switch back", U"\u2500\u00E9", pc8 + "\xC4\x82"},
      {"back to Latin 1 for a quote", U"\u2500\u201C", pc8 + "\xC4" + latin1 + "\x93"},
      {"in neither set", U"\u4E2D\u2010", "??"},
      {"in neither set, no switch", U"\u2500\u4E2D\u00E9", pc8 + "\xC4?\x82"},
  };
  for (const auto& c : cases) {
    SymbolSetEncoder encoder;
    std::string out;
    for (const char32_t cp : c.text) encoder.encode(cp, out);
    EXPECT_EQ(visible(out), visible(c.bytes)) << c.what;
  }
}

// Page bytes as they go to the printer.
TEST(PageText, TabsSequencesAndTranscoding) {
  const struct {
    const char* what;
    std::string page;
    bool transcode;
    std::string bytes;
  } cases[] = {
      {"plain text unchanged", "abc\r\nde\n", false, "abc\r\nde\n"},
      {"tab after one letter", "a\tb", false, "a       b"},
      {"tab after eight letters", "abcdefgh\tx", false, "abcdefgh        x"},
      {"tab after a CR", "ab\r\tc", false, "ab\r        c"},
      {"tab columns restart after a line feed", "abc\n\tx", false, "abc\n        x"},
      {"nroff bold", "N\bN", false, "N\bN"},
      {"colour sequences left out", "\x1B[1;31mred\x1B[0m\r\n", false, "red\r\n"},
      {"colour sequence cut short by a line feed", "\x1B[31\nx", false, "\nx"},
      {"a PCL command left out, its parameters printed", "\x1B(s0p", false, "0p"},
      {"a PCL reset and orientation left out",
       "a\x1B"
       "E\x1B&l0Ob\r\n",
       false, "a0Ob\r\n"},
      {"what tput sgr0 writes", "ok: \x1B[32mbuilt\x1B(B\x1B[m\n", false, "ok: built\n"},
      {"a window title", "\x1B]0;build\x07log\n", false, "log\n"},
      {"a string cut short by a line feed", "\x1BPq#0\nnext", false, "\nnext"},
      {"ESC ending the page", "ab\x1B", false, "ab"},
      {"controls and DEL left out",
       std::string("a\x00\x07\x0E\x1A\x7F"
                   "b\r\n",
                   10),
       false, "ab\r\n"},
      {"escape forms in UTF-8 text",
       "\x1B]0;caf\xC3\xA9\x07\xC3\xA9\x1B"
       "E\n",
       true, "\xE9\n"},
      {"bytes beyond ASCII unchanged", "Caf\x82\t|", false, "Caf\x82    |"},
      {"UTF-8 not transcoded: each byte a column", "\xC3\xA9\tx", false, "\xC3\xA9      x"},
      {"UTF-8 transcoded: each character a column", "\xC3\xA9\tx", true, "\xE9       x"},
      {"accents, quotes, dash, euro",
       "Caf\xC3\xA9 \xE2\x80\x9Cquotes\xE2\x80\x9D \xE2\x80\x93 \xE2\x82\xAC"
       "5 Stra\xC3\x9F"
       "e \xC3\xBC"
       "ber",
       true,
       "Caf\xE9 \x93quotes\x94 \x96 \x80"
       "5 Stra\xDF"
       "e \xFC"
       "ber"},
      {"box drawing", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n", true, pc8 + "\xC9\xCD\xBB\r\n"},
      {"hyphen U+2010 of man pages: its stand-in",
       "a\xE2\x80\x90"
       "b",
       true, "a-b"},
      {"a cut character: each of its bytes", "ab\xE2\x80", true, "ab??"},
      // Found by the fuzz check: the page ends inside a window title.
      {"a cut character inside a string: left out with it", "\xE2\x1B]0;\xE6\x97\xA5\xE6\x90", true, "?"},
      {"a stray byte among characters", "\xC3\xA9\xE9\xC3\xA9", true, "\xE9?\xE9"},
      {"a decomposed accent, composed", "Cafe\xCC\x81 nai\xCC\x88ve", true, "Caf\xE9 na\xEFve"},
      // Found by the fuzz check: U+0341 is U+0301 in canonical form.
      {"a mark that is another in canonical form, composed", "Cafe\xCD\x81", true, "Caf\xE9"},
      {"a mark that composes with nothing, left out", "q\xCC\x83|", true, "q|"},
      {"a mark after a tab, on nothing", "\t\xCC\x81x", true, "        x"},
      {"a byte-order mark and zero-width characters, left out",
       "\xEF\xBB\xBFzero\xE2\x80\x8Bwidth\xE2\x81\xA0\xEF\xBB\xBF|", true, "zerowidth|"},
      {"letters the printer lacks, as their letter",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA \xC5\x91",
       true,
       "L\xF3"
       "dz o"},
      {"wide characters, as ? and a blank", "\xE6\x97\xA5\xE6\x9C\xAC|", true, "? ? |"},
      {"a wide character before a tab keeps the tab's stop", "\xE6\x97\xA5\tx", true, "?       x"},
      {"a C1 control left out",
       "a\xC2\x85"
       "b",
       true, "ab"},
  };
  for (const auto& c : cases) {
    // Whole and byte by byte: the same bytes.
    for (const bool bytewise : {false, true}) {
      SymbolSetEncoder encoder;
      PageTextFilter filter(c.transcode, encoder);
      std::string out;
      filter.startPage();
      if (bytewise) {
        for (const char b : c.page) filter.put(std::string_view(&b, 1), out);
      } else {
        filter.put(c.page, out);
      }
      filter.finishPage(out);
      EXPECT_EQ(visible(out), visible(c.bytes)) << c.what << (bytewise ? " (byte by byte)" : "");
    }
  }
}

// Long runs of plain letters are looked through many bytes at a time: a
// tab, a line feed or a byte beyond ASCII at any place of a long line still
// comes out where it stands.
TEST(PageText, SpecialBytesAtEveryPlaceOfALongRun) {
  for (std::size_t at = 0; at < 48; ++at) {
    const std::string before(at, 'a');
    const std::string after(40, 'b');
    const struct {
      const char* what;
      std::string page;
      std::string bytes;
    } cases[] = {
        {"tab", before + "\t" + after, before + std::string(8 - at % 8, ' ') + after},
        {"line feed", before + "\n\t" + after, before + "\n" + std::string(8, ' ') + after},
        {"CR LF", before + "\r\n\t" + after, before + "\r\n" + std::string(8, ' ') + after},
        {"CR alone", before + "\r\t" + after, before + "\r" + std::string(8, ' ') + after},
        {"byte beyond ASCII", before + "\x82\t" + after, before + "\x82" + std::string(8 - (at + 1) % 8, ' ') + after},
        {"colour sequence", before + "\x1B[1m" + after, before + after},
        {"a control to leave out", before + "\x0E" + after, before + after},
        {"DEL", before + "\x7F" + after, before + after},
        {"a two-byte escape sequence",
         before +
             "\x1B"
             "E" +
             after,
         before + after},
    };
    for (const auto& c : cases) {
      SymbolSetEncoder encoder;
      PageTextFilter filter(false, encoder);
      std::string out;
      filter.startPage();
      filter.put(c.page, out);
      filter.finishPage(out);
      EXPECT_EQ(visible(out), visible(c.bytes)) << c.what << " at " << at;
    }
  }
}

// Lines without a tab or a control byte to leave out go out whole and the
// others step by step:
// a page that mixes them, cut in two at every place (a piece can end inside
// a colour sequence or in the middle of a line whose tab comes in the next
// piece), gives the same bytes.
TEST(PageText, MixedLinesCutAnywhere) {
  const std::string page =
      "plain one\r\n"
      "\tindent\r\n"
      "two\x1B[1mbold\x1B[0m\n"
      "back\r\tx\n"
      "\x0B\x7F\x82\n"
      "title\x1B]2;t\x1B\\ here\n"
      "N\bN\tz";
  const std::string bytes = "plain one\r\n" + std::string(8, ' ') + "indent\r\n" +
                            "twobold\n"
                            "back\r" +
                            std::string(8, ' ') + "x\n" + "\x82\n" + "title here\n" + "N\bN" + std::string(7, ' ') +
                            "z";
  for (std::size_t cut = 0; cut <= page.size(); ++cut) {
    SymbolSetEncoder encoder;
    PageTextFilter filter(false, encoder);
    std::string out;
    filter.startPage();
    filter.put(std::string_view(page).substr(0, cut), out);
    filter.put(std::string_view(page).substr(cut), out);
    filter.finishPage(out);
    EXPECT_EQ(visible(out), visible(bytes)) << "cut at " << cut;
  }
}

// The set in force carries from page to page of the stream; columns start
// afresh with every page.
TEST(PageText, SetCarriesAcrossPages) {
  SymbolSetEncoder encoder;
  PageTextFilter filter(true, encoder);
  std::string out;
  const std::string pages[] = {"ab\xE2\x94\x80", "\t\xC3\xA9", "\xE2\x80\x9C"};
  for (const auto& page : pages) {
    filter.startPage();
    filter.put(page, out);
    filter.finishPage(out);
    out += "|";
  }
  EXPECT_EQ(visible(out), visible("ab" + pc8 + "\xC4|        \x82|" + latin1 + "\x93|"));
}

}  // namespace
}  // namespace folix
