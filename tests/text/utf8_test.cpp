#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folix {
namespace {

TEST(Utf8Text, WellFormedOrNot) {
  const struct {
    const char* what;
    std::string bytes;
    bool valid;
    bool beyondAscii;
  } cases[] = {
      {"nothing", "", true, false},
      {"ASCII", "plain text\r\n\f\t\x1B[0m", true, false},
      {"accents",
       "Caf\xC3\xA9 Stra\xC3\x9F"
       "e",
       true, true},
      {"quotes, dash, euro", "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x93 \xE2\x82\xAC", true, true},
      {"four bytes", "\xF0\x9F\x98\x80", true, true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true, true},
      {"ASCII run, then an accent", std::string(37, 'a') + "\xC3\xA9", true, true},
      {"code page 437 text",
       "Caf\x82 \x81"
       "ber",
       false, false},
      {"cut short at the end", "abc\xC3", false, false},
      {"cut short by ASCII", "\xC3(", false, false},
      {"stray continuation byte", "a\x80", false, false},
      {"overlong two bytes", "\xC0\xAF", false, false},
      {"overlong three bytes", "\xE0\x80\xAF", false, false},
      {"overlong four bytes", "\xF0\x80\x80\xAF", false, false},
      {"surrogate", "\xED\xA0\x80", false, false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, false},
      {"byte FF", "\xFF", false, false},
      {"valid, then invalid", "\xC3\xA9" + std::string(20, 'x') + "\xFE", false, true},
  };
  for (const auto& c : cases) {
    // Whole, byte by byte, and cut in two at every place: the same answer.
    std::vector<std::vector<std::string>> feeds = {{c.bytes}};
    std::vector<std::string> bytes;
    for (const char b : c.bytes) bytes.emplace_back(1, b);
    feeds.push_back(bytes);
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut)
      feeds.push_back({c.bytes.substr(0, cut), c.bytes.substr(cut)});
    for (const auto& pieces : feeds) {
      Utf8Check check;
      for (const auto& piece : pieces) check.feed(piece);
      EXPECT_EQ(check.valid(), c.valid) << c.what << " in " << pieces.size() << " pieces";
      if (c.valid) {
        EXPECT_EQ(check.beyondAscii(), c.beyondAscii) << c.what;
      }
    }
  }
}

TEST(Utf8Text, DecodedCharacters) {
  const struct {
    std::string bytes;
    std::vector<char32_t> characters;  // 0xFFFD: one malformed piece
  } cases[] = {
      {"A\r", {0x41, 0x0D}},
      {"\xC3\xA9", {0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xE2\x80\x90", {0x2010}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xC3"
       "A",
       {0xFFFD, 0x41}},
      {"\xE2\x82"
       "\xC3\xA9",
       {0xFFFD, 0xE9}},
      {"\xFF"
       "b",
       {0xFFFD, 0x62}},
  };
  for (const auto& c : cases) {
    Utf8Decoder decoder;
    std::vector<char32_t> got;
    for (const char b : c.bytes) {
      const auto byte = static_cast<unsigned char>(b);
      for (bool again = true; again;) {
        again = false;
        switch (decoder.feed(byte)) {
          case Utf8Decoder::Result::character: got.push_back(decoder.codePoint()); break;
          case Utf8Decoder::Result::more: break;
          case Utf8Decoder::Result::malformed: got.push_back(0xFFFD); break;
          case Utf8Decoder::Result::malformedBefore:
            got.push_back(0xFFFD);
            again = true;
            break;
        }
      }
    }
    EXPECT_EQ(got, c.characters) << ::testing::PrintToString(c.bytes);
  }
}

// Stray bytes, counted one by one: each byte of a character cut short, and
// a byte that starts no character; decoding goes on at the next byte.
TEST(Utf8Census, StrayBytesAndCharacters) {
  const struct {
    const char* what;
    std::string bytes;
    std::int64_t characters;
    std::int64_t stray;
  } cases[] = {
      {"ASCII", "plain\r\n", 0, 0},
      {"accents",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       2, 0},
      {"a Latin-1 byte", "caf\xE9", 0, 1},
      {"a euro cut short by ASCII",
       "\xE2\x82"
       "A",
       0, 2},
      {"a euro cut short by a euro", "\xE2\x82\xE2\x82\xAC", 1, 2},
      {"overlong: both bytes", "\xC0\xAF", 0, 2},
      {"a lead byte before a byte out of its range", "\xF0\x80", 0, 2},
      {"surrogate: every byte", "\xED\xA0\x80", 0, 3},
      {"cut short by the end", "ab\xF0\x9F\x98", 0, 3},
      {"four bytes", "\xF0\x9F\x98\x80", 1, 0},
  };
  for (const auto& c : cases) {
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      Utf8Census census;
      census.feed(c.bytes.substr(0, cut));
      census.feed(c.bytes.substr(cut));
      census.finish();
      EXPECT_EQ(census.characters(), c.characters) << c.what << ", cut at " << cut;
      EXPECT_EQ(census.strayBytes(), c.stray) << c.what << ", cut at " << cut;
    }
  }
}

// A text reads as UTF-8 when it is UTF-8 beyond ASCII but for at most one
// stray byte in a hundred of its characters and stray bytes, and at most
// 1,000 of them.
TEST(Utf8Census, Utf8ButForAFewBytes) {
  const struct {
    std::int64_t characters;
    std::int64_t stray;
    bool utf8;
  } cases[] = {
      {0, 0, false},        {1, 0, true},           {0, 1, false},        {99, 1, true},
      {98, 1, false},       {990, 10, true},        {989, 10, false},     {99000, 1000, true},
      {99099, 1001, false}, {1000000, 1001, false}, {5000000, 500, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readsAsUtf8(c.characters, c.stray), c.utf8) << c.characters << " and " << c.stray;
  }
  // The same from a text: 99 letters of UTF-8 and one Latin-1 byte.
  std::string text;
  for (int i = 0; i < 99; ++i) text += "\xC3\xA9";
  Utf8Census census;
  census.feed(text + "\xE9");
  census.finish();
  EXPECT_TRUE(census.readsAsUtf8());
  census.feed("\xE9");
  census.finish();
  EXPECT_FALSE(census.readsAsUtf8());
}

TEST(Utf8Text, GraphemeClusters) {
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> clusters;
  } cases[] = {
      {"letters", "ab", {"a", "b"}},
      {"a letter and its marks", "e\xCC\x81\xCC\x88x", {"e\xCC\x81\xCC\x88", "x"}},
      {"CR LF", "\r\na", {"\r\n", "a"}},
      {"a flag", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA!", {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "!"}},
      {"an emoji sequence with a joiner",
       "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB",
       {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"}},
      {"a stray byte stands alone", "a\xFF\xCC\x81", {"a", "\xFF", "\xCC\x81"}},
  };
  for (const auto& c : cases) EXPECT_EQ(graphemeClusters(c.text), c.clusters) << c.what;
}

TEST(Utf8Text, WidthsOnATerminal) {
  const struct {
    char32_t codePoint;
    int width;
  } cases[] = {
      {U'A', 1},    {0xE9, 1},   {0x301, 0},  {0x200B, 0}, {0xFEFF, 0}, {0x4E2D, 2},
      {0x1F600, 2}, {0xFF21, 2}, {0x2500, 1}, {0x1B, 0},   {0x85, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(unicodeWidth(c.codePoint), c.width) << std::hex << int(c.codePoint);
}

}  // namespace
}  // namespace folix
