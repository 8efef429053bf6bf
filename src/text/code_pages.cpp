#include "text/code_pages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace folix {

namespace {

// Code page 1252 at 0x80-0x9F; 0 where the code page leaves a byte
// undefined. From 0xA0 on it is Latin 1: byte and code point agree.
// clang-format off
constexpr std::array<char32_t, 32> windowsLatin1High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

// Code page 437: the glyphs of the control bytes 00-1F, then 80-FF.
constexpr std::array<char32_t, 32> pc437Low = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};
constexpr std::array<char32_t, 128> pc437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};
// clang-format on

using Entry = std::pair<char32_t, unsigned char>;

// A code page's characters at 0x80-0xFF sorted by code point, for the
// reverse look-up; the undefined bytes sort first as code point 0.
std::array<Entry, 128> sortedHigh(CodePage page) {
  std::array<Entry, 128> entries{};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto b = static_cast<unsigned char>(0x80 + i);
    entries[i] = {characterOfByte(page, b), b};
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace

char32_t characterOfByte(CodePage page, unsigned char b) {
  if (page == CodePage::windowsLatin1) {
    if (b >= 0x80 && b < 0xA0) return windowsLatin1High[b - 0x80u];
    return b;
  }
  if (b >= 0x80) return pc437High[b - 0x80u];
  if (b < 0x20) return pc437Low[b];
  return b == 0x7F ? 0x2302 : b;
}

std::optional<unsigned char> highByteOf(CodePage page, char32_t codePoint) {
  if (codePoint < 0xA0) return std::nullopt;
  if (page == CodePage::windowsLatin1 && codePoint <= 0xFF) return static_cast<unsigned char>(codePoint);
  static const std::array<Entry, 128> latin1 = sortedHigh(CodePage::windowsLatin1);
  static const std::array<Entry, 128> pc437 = sortedHigh(CodePage::pc437);
  const auto& entries = page == CodePage::windowsLatin1 ? latin1 : pc437;
  const auto it = std::lower_bound(entries.begin(), entries.end(), Entry{codePoint, 0});
  if (it == entries.end() || it->first != codePoint) return std::nullopt;
  return it->second;
}

bool heldByACodePage(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint <= 0x7E) return true;
  return highByteOf(CodePage::windowsLatin1, codePoint) || highByteOf(CodePage::pc437, codePoint);
}

}  // namespace folix
