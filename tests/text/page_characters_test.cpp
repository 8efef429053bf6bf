#include "text/page_characters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folix {
namespace {

std::u32string textOf(const PrintedForm& form) {
  return std::u32string(form.text.begin(), form.text.begin() + form.length);
}

const char* nameOf(Rendering r) {
  switch (r) {
    case Rendering::itself: return "itself";
    case Rendering::nearest: return "nearest";
    case Rendering::question: return "question";
    case Rendering::markLeftOut: return "markLeftOut";
    case Rendering::controlLeftOut: return "controlLeftOut";
    case Rendering::unseen: return "unseen";
  }
  return "?";
}

// What a character prints as where the printer holds code pages 1252 and
// 437 only, one column a printed character.
TEST(PrintedForm, WhatACharacterPrintsAs) {
  const struct {
    const char* what;
    char32_t codePoint;
    Rendering rendering;
    std::u32string text;
  } cases[] = {
      {"ASCII", U'A', Rendering::itself, U"A"},
      {"e acute, in 1252", 0xE9, Rendering::itself, U"\u00E9"},
      {"euro, in 1252", 0x20AC, Rendering::itself, U"\u20AC"},
      {"en dash, in 1252", 0x2013, Rendering::itself, U"\u2013"},
      {"em dash, in 1252", 0x2014, Rendering::itself, U"\u2014"},
      {"soft hyphen, in 1252", 0xAD, Rendering::itself, U"\u00AD"},
      {"box rule, in 437", 0x2500, Rendering::itself, U"\u2500"},
      {"alpha, in 437", 0x3B1, Rendering::itself, U"\u03B1"},
      {"hyphen", 0x2010, Rendering::nearest, U"-"},
      {"non-breaking hyphen", 0x2011, Rendering::nearest, U"-"},
      {"figure dash", 0x2012, Rendering::nearest, U"-"},
      {"horizontal bar", 0x2015, Rendering::nearest, U"-"},
      {"minus sign", 0x2212, Rendering::nearest, U"-"},
      {"L with stroke", 0x141, Rendering::nearest, U"L"},
      {"o with double acute", 0x151, Rendering::nearest, U"o"},
      {"z with acute", 0x17A, Rendering::nearest, U"z"},
      {"a with ring and acute: the held a with ring", 0x1FB, Rendering::nearest, U"\u00E5"},
      {"e with circumflex and dot below: e", 0x1EC7, Rendering::nearest, U"e"},
      {"leftwards arrow, transliterated", 0x2190, Rendering::nearest, U"<-"},
      {"not equal to, transliterated", 0x2260, Rendering::nearest, U"!="},
      {"one third, without the blanks around it", 0x2153, Rendering::nearest, U"1/3"},
      {"the fi ligature", 0xFB01, Rendering::nearest, U"fi"},
      {"CJK: wide", 0x4E2D, Rendering::question, U"? "},
      {"Hangul syllable: wide", 0xAC00, Rendering::question, U"? "},
      {"full-width A: wide", 0xFF21, Rendering::question, U"? "},
      {"emoji: wide", 0x1F600, Rendering::question, U"? "},
      {"private use: nothing near", 0xE000, Rendering::question, U"?"},
      {"unassigned: nothing near", 0x378, Rendering::question, U"?"},
      {"combining acute", 0x301, Rendering::markLeftOut, U""},
      {"combining enclosing circle", 0x20DD, Rendering::markLeftOut, U""},
      {"zero-width space", 0x200B, Rendering::unseen, U""},
      {"zero-width non-joiner", 0x200C, Rendering::unseen, U""},
      {"zero-width joiner", 0x200D, Rendering::unseen, U""},
      {"word joiner", 0x2060, Rendering::unseen, U""},
      {"byte-order mark", 0xFEFF, Rendering::unseen, U""},
      {"left-to-right mark", 0x200E, Rendering::unseen, U""},
      {"variation selector 16", 0xFE0F, Rendering::unseen, U""},
      {"C1 next line", 0x85, Rendering::controlLeftOut, U""},
      {"C1 control sequence introducer", 0x9B, Rendering::controlLeftOut, U""},
  };
  for (const auto& c : cases) {
    const PrintedForm form = printedFormOf(c.codePoint);
    EXPECT_STREQ(nameOf(form.rendering), nameOf(c.rendering)) << c.what;
    EXPECT_EQ(textOf(form), c.text) << c.what;
    EXPECT_EQ(form.columns(), static_cast<int>(c.text.size())) << c.what;
    // Every character of a stand-in is one the printer holds.
    for (const char32_t printed : textOf(form)) {
      EXPECT_EQ(printedFormOf(printed).rendering, Rendering::itself) << c.what;
    }
  }
}

class Collected final : public PrintedSink {
 public:
  void print(const PrintedForm& form) override {
    text += textOf(form);
    renderings.push_back(form.rendering);
  }
  std::u32string text;
  std::vector<Rendering> renderings;
};

// A character with the marks after it prints composed where the code pages
// hold the result, in the columns its parts take alone.
TEST(MarkComposer, MarksComposeOntoTheirCharacter) {
  const struct {
    const char* what;
    std::u32string text;
    std::u32string printed;
    std::vector<Rendering> renderings;
  } cases[] = {
      {"e and acute", U"e\u0301x", U"\u00E9x", {Rendering::itself, Rendering::itself}},
      {"a and diaeresis", U"a\u0308", U"\u00E4", {Rendering::itself}},
      {"Z and caron, in 1252", U"Z\u030C", U"\u017D", {Rendering::itself}},
      {"c and cedilla", U"c\u0327", U"\u00E7", {Rendering::itself}},
      {"o and double acute: a letter the printer lacks", U"o\u030B", U"o", {Rendering::nearest}},
      {"q and tilde compose to nothing: the mark is left out",
       U"q\u0303",
       U"q",
       {Rendering::itself, Rendering::markLeftOut}},
      {"marks out of canonical order", U"e\u0302\u0323", U"e", {Rendering::nearest}},
      {"a mark on nothing", U"\u0301b", U"b", {Rendering::markLeftOut, Rendering::itself}},
      {"composed already", U"\u00E9\u0301", U"\u00E9", {Rendering::itself, Rendering::markLeftOut}},
      {"a wide character keeps its mark apart", U"\u4E2D\u0301", U"? ", {Rendering::question, Rendering::markLeftOut}},
  };
  for (const auto& c : cases) {
    Collected sink;
    MarkComposer composer;
    for (const char32_t cp : c.text) composer.add(cp, sink);
    composer.flush(sink);
    EXPECT_EQ(sink.text, c.printed) << c.what;
    EXPECT_EQ(sink.renderings, c.renderings) << c.what;
  }
}

// Memory stays small: a letter takes 30 marks at most, and the marks after
// them stand on nothing.
TEST(MarkComposer, ThirtyMarksAtMost) {
  Collected sink;
  MarkComposer composer;
  composer.add(U'a', sink);
  for (int i = 0; i < 40; ++i) composer.add(0x301, sink);
  composer.flush(sink);
  EXPECT_EQ(sink.text, U"\u00E1");
  ASSERT_EQ(sink.renderings.size(), 1u + 29u + 10u);
  EXPECT_EQ(sink.renderings.front(), Rendering::itself);
  for (std::size_t i = 1; i < sink.renderings.size(); ++i) EXPECT_EQ(sink.renderings[i], Rendering::markLeftOut);
}

// Nothing is printed until the character after it shows that no mark
// follows.
TEST(MarkComposer, ACharacterWaitsForItsMarks) {
  Collected sink;
  MarkComposer composer;
  composer.add(U'e', sink);
  EXPECT_TRUE(sink.text.empty());
  composer.add(0x301, sink);
  EXPECT_TRUE(sink.text.empty());
  composer.add(U'x', sink);
  EXPECT_EQ(sink.text, U"\u00E9");
  composer.flush(sink);
  EXPECT_EQ(sink.text, U"\u00E9x");
  composer.flush(sink);
  EXPECT_EQ(sink.text, U"\u00E9x");
}

}  // namespace
}  // namespace folix
