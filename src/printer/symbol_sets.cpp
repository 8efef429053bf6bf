#include "printer/symbol_sets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "printer/pcl5_commands.h"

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
// clang-format on

// Code page 437 at 0x80-0xFF.
// clang-format off
constexpr std::array<char32_t, 128> pc8High = {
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

// The code page's characters beyond ASCII sorted by code point, for the
// reverse look-up.
template <std::size_t N>
std::array<Entry, N> sortedEntries(const std::array<char32_t, N>& high) {
  std::array<Entry, N> entries{};
  for (std::size_t i = 0; i < N; ++i) entries[i] = {high[i], static_cast<unsigned char>(0x80 + i)};
  std::sort(entries.begin(), entries.end());
  return entries;
}

template <std::size_t N>
std::optional<unsigned char> lookUp(const std::array<Entry, N>& entries, char32_t codePoint) {
  const auto it = std::lower_bound(entries.begin(), entries.end(), Entry{codePoint, 0});
  if (it == entries.end() || it->first != codePoint) return std::nullopt;
  return it->second;
}

}  // namespace

std::string_view symbolSetCommand(SymbolSet set) {
  return set == SymbolSet::windowsLatin1 ? pcl5::windowsLatin1 : pcl5::pc8;
}

std::optional<unsigned char> symbolSetByte(SymbolSet set, char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint <= 0x7E) return static_cast<unsigned char>(codePoint);
  if (set == SymbolSet::windowsLatin1) {
    if (codePoint >= 0xA0 && codePoint <= 0xFF) return static_cast<unsigned char>(codePoint);
    static const auto entries = sortedEntries(windowsLatin1High);
    // The undefined bytes sort first as code point 0, which is never asked.
    if (codePoint == 0) return std::nullopt;
    return lookUp(entries, codePoint);
  }
  static const auto entries = sortedEntries(pc8High);
  return lookUp(entries, codePoint);
}

void SymbolSetEncoder::encode(char32_t codePoint, std::string& out) {
  if (const auto here = symbolSetByte(current_, codePoint)) {
    out.push_back(static_cast<char>(*here));
    return;
  }
  const SymbolSet other = current_ == SymbolSet::windowsLatin1 ? SymbolSet::pc8 : SymbolSet::windowsLatin1;
  if (const auto there = symbolSetByte(other, codePoint)) {
    current_ = other;
    out += symbolSetCommand(other);
    out.push_back(static_cast<char>(*there));
    return;
  }
  out.push_back('?');
}

}  // namespace folix
