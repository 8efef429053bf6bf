#include "preview/side_renderer.h"

#include <cstdint>

#include "render/png_image.h"

namespace folix::preview {

namespace {

constexpr double kPointsPerInch = 72.0;
// The guides: thin lines in a light blue (a light gray in a gray PNG), the
// fold dashed.
constexpr render::Color kGuideColor{0.70, 0.80, 0.95};
constexpr double kGuideWidth = 0.5;
constexpr double kFoldDash = 4, kFoldGap = 3;

void appendUtf8(std::string& out, char32_t c) {
  const auto u = static_cast<std::uint32_t>(c);
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

void addGuides(const Side& side, const std::vector<TextFrame>& frames, render::Page* page) {
  const render::Stroke thin{kGuideWidth, kGuideColor};
  for (const TextFrame& frame : frames) {
    page->marks.push_back(
        render::Frame{{frame.left * kPointsPerInch, frame.top * kPointsPerInch,
                       (frame.right - frame.left) * kPointsPerInch, (frame.bottom - frame.top) * kPointsPerInch},
                      thin});
  }
  const double fold = side.width / 2 * kPointsPerInch;
  page->marks.push_back(
      render::Line{fold, 0, fold, page->height, render::Stroke{kGuideWidth, kGuideColor, kFoldDash, kFoldGap}});
}

}  // namespace

void pageOfSide(const Side& side, const std::vector<TextFrame>& frames, const DrawOptions& options,
                render::Page* page) {
  page->width = side.width * kPointsPerInch;
  page->height = side.height * kPointsPerInch;
  page->upsideDown = side.upsideDown;
  page->marks.clear();
  if (options.guides) addGuides(side, frames, page);
  for (const FilledArea& fill : side.fills) {
    page->marks.push_back(render::FilledRect{{fill.left * kPointsPerInch, fill.top * kPointsPerInch,
                                              fill.width * kPointsPerInch, fill.height * kPointsPerInch},
                                             render::kBlack});
  }
  // A PCL character takes one cell of the width it was placed with.
  page->cells.resize(side.glyphs.size());
  for (std::size_t i = 0; i < side.glyphs.size(); ++i) {
    const Glyph& glyph = side.glyphs[i];
    render::CellText& cell = page->cells[i];
    cell.x = glyph.x * kPointsPerInch;
    cell.baseline = glyph.baseline * kPointsPerInch;
    cell.cellWidth = glyph.cellWidth * kPointsPerInch;
    cell.cells = 1;
    cell.text.clear();
    appendUtf8(cell.text, glyph.character);
  }
}

PngImage pngOfSide(const Side& side, const std::vector<TextFrame>& frames, const render::FontSet& fonts,
                   const DrawOptions& options) {
  // A page of its own each time: kept from side to side in each of the
  // threads, the pages' room would add up to more than their making costs.
  render::Page page;
  pageOfSide(side, frames, options, &page);
  PngImage image;
  const render::Status drawn =
      render::renderPng(fonts, page, render::PngOptions{options.dpi, options.color}, &image.bytes);
  if (!drawn.ok()) image.error = "cannot draw a side: " + drawn.message();
  return image;
}

}  // namespace folix::preview
