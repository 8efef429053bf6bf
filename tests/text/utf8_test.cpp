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

}  // namespace
}  // namespace folix
