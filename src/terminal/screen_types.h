// Named numbers of the text screen, so that a row is never passed where a
// column belongs, nor a colour for either.
#pragma once

#include <compare>
#include <cstdint>

namespace folix {

// A screen row, 1 to 25 from the top.
struct Row {
  constexpr explicit Row(int v) noexcept : value(v) {}
  friend constexpr auto operator<=>(const Row&, const Row&) = default;
  int value;
};

// A screen column, 1 to 80 from the left.
struct Column {
  constexpr explicit Column(int v) noexcept : value(v) {}
  friend constexpr auto operator<=>(const Column&, const Column&) = default;
  int value;
};

// A PC text-screen attribute byte: bits 0-3 the foreground colour, bits
// 4-6 the background, bit 7 blink. The program's own, all on black:
enum class Attribute : std::uint8_t {
  brown = 6,
  lightGrey = 7,
  lightGreen = 10,
  yellow = 14,
  brightWhite = 15,
};

// The attribute of a colour number: its low byte, as the PC screen takes it.
constexpr Attribute attributeOf(int colour) { return static_cast<Attribute>(colour & 0xFF); }

}  // namespace folix
