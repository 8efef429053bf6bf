/*
 * Concatenates the expected bytes piece by piece; the caller joins set-up, sides and closing
 * reset, passing the same a4 to both string builders.
 */
#include "expected_stream.h"

namespace folix::testing {

std::string expectedSetUp(bool duplex, bool wrap, bool lineFeedAsCrLf, bool a4, bool utf8) {
  std::string s;
  // Octal, because \x1BE would take the E as a hex digit; likewise the 9 below.
  s += "\033E";
  if (a4) s += "\x1B&l26A";
  s += "\x1B&l1o5.45C";
  s += "\x1B(s0p16.66H";
  s += "\x1B&l0L";
  if (duplex) s += "\x1B&l2S";
  if (wrap) s += "\x1B&s0C";
  s += "\x1B&l2E";
  s += "\x1B&f1Y\x1B&f0X";
  s += "\0339";
  // Either paper keeps 80 columns between the margins: 6 to 86, or 0 to 80.
  s += a4 ? "\x1B&a6l86M" : "\x1B&a0l80M";
  s += "\x1B&f1y1X\x1B&f1y9X";
  s += "\x1B&f2Y\x1B&f0X";
  s += "\0339";
  s += a4 ? "\x1B&a101l181M" : "\x1B&a95l175M";
  s += "\x1B&f2y1X\x1B&f2y9X";
  if (lineFeedAsCrLf) s += "\x1B&k2G";
  if (utf8) s += "\x1B(19U";
  return s;
}

std::vector<std::pair<int, int>> expectedSides(int pageCount, bool duplex) {
  const int p = pageCount;
  std::vector<std::pair<int, int>> sides;
  if (duplex) {
    for (int j = 1; j <= p / 2; ++j) {
      // Eight pages give (8,1), (2,7), (6,3), (4,5).
      if (j % 2 == 1) {
        sides.emplace_back(p + 1 - j, j);
      } else {
        sides.emplace_back(j, p + 1 - j);
      }
    }
  } else {
    for (int i = 1; i <= p / 4; ++i) sides.emplace_back(p - 2 * i + 2, 2 * i - 1);
    // With eight pages, (8,1), (6,3) are followed by (4,5), (2,7); a count not divisible by 4
    // would lose pages.
    for (int i = 1; i <= p / 4; ++i) sides.emplace_back(p / 2 - 2 * i + 2, p / 2 + 2 * i - 1);
  }
  return sides;
}

std::string expectedSide(const std::optional<std::string>& left, const std::optional<std::string>& right, bool a4) {
  std::string s;
  if (right) s += (a4 ? "\x1B&f2y2X\x1B&a0r101C" : "\x1B&f2y2X\x1B&a0r95C") + *right;
  if (left) s += (a4 ? "\x1B&f1y2X\x1B&a0r6C" : "\x1B&f1y2X\x1B&a0r0C") + *left;
  // Added even when both halves are absent, so a blank side keeps its place.
  s += "\x0C";
  return s;
}

}  // namespace folix::testing
