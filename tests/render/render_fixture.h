// What the cell drawing tests share: the font set they draw with, opened
// once, and a booklet's cell geometry.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/cell_drawing.h"

namespace folix::testing {

// 16.66 characters an inch, 5.45 lines in 48ths of an inch: a booklet's.
constexpr double kCell = 72 / 16.66;
constexpr double kLine = 72 * 5.45 / 48;
constexpr double kLetterWidth = 792, kLetterHeight = 612;
constexpr double kHalfMillimetre = 72 / 25.4 / 2;

// The default family; fails the test (and gives null) where it cannot open.
inline const render::FontSet* defaultFonts() {
  static std::unique_ptr<render::FontSet> fonts;
  static const render::Status opened = render::FontSet::open("DejaVu Sans Mono", &fonts);
  EXPECT_TRUE(opened.ok()) << opened.message();
  return fonts.get();
}

// One cell at column column of row row of a grid whose first cell's left
// edge is at (left, top baseline).
inline render::CellText cellAt(int column, int row, std::string text, int cells = 1, double left = 36,
                               double top = 72) {
  return render::CellText{left + column * kCell, top + row * kLine, kCell, cells, std::move(text)};
}

// The cells of text (UTF-8), one character each, from column on.
inline void addWord(render::Page& page, int column, int row, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    page.cells.push_back(cellAt(column++, row, text.substr(at, end - at)));
    at = end;
  }
}

}  // namespace folix::testing
