// What one page holds: cells of text and the marks drawn under them, in
// points (1/72 in), x from the page's left edge and y down from its top.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace folix::render {

// One grapheme cluster (UTF-8) whose first cell's left edge is x. cells is 1,
// or 2 for a wide character (East Asian Wide or Fullwidth, emoji): the glyph
// fills its cells, a glyph of the fixed-pitch font exactly, one of another
// font centred in them (or squeezed to their width when it is wider).
// Text that is not UTF-8 is drawn as U+FFFD, the replacement character.
struct CellText {
  double x = 0;
  double baseline = 0;
  double cellWidth = 0;
  int cells = 1;
  std::string text;
};

// Components from 0 to 1.
struct Color {
  double red = 0, green = 0, blue = 0;
};

inline constexpr Color kBlack{0, 0, 0};

struct Stroke {
  double width = 0.5;
  Color color = kBlack;
  // Both above 0 for a dashed line: the length of each dash and of each gap.
  double dash = 0, gap = 0;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

struct FilledRect {
  Rect rect;
  Color color = kBlack;
};

struct Line {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Stroke stroke;
};

// The outline of a rectangle.
struct Frame {
  Rect rect;
  Stroke stroke;
};

using Mark = std::variant<FilledRect, Line, Frame>;

struct Page {
  double width = 792, height = 612;  // letter, landscape
  // Drawn half round: the page's top left corner lands at the output's
  // bottom right, so the page prints upside down.
  bool upsideDown = false;
  std::vector<Mark> marks;  // drawn first, in order, under the text
  std::vector<CellText> cells;
};

}  // namespace folix::render
