// Draws one page's marks and cells on a cairo context: the one drawing
// that the PDF document and the PNG image share.
#pragma once

#include <cairo.h>

#include "render/font_set.h"
#include "render/page.h"

namespace folix::render {

enum class Canvas {
  // A PDF: each run of adjacent cells goes out with its text, so that
  // readers find words and lines.
  pdf,
  // An image in colour: every glyph of one face at one size in one call.
  image,
  // An image of ink only (cairo's A8): each colour drawn as the ink of its
  // luma, so that 255 less the ink is the gray of the colour image. A glyph
  // of colours (an emoji) cannot be drawn so.
  inkImage,
};

struct PaintOptions {
  Canvas canvas = Canvas::pdf;
  // Glyphs are sizeNudge times their size (see PdfDocument).
  double sizeNudge = 1;
};

// Draws page on cr in points, the page's top left corner at cr's origin
// (turned half round about the page's centre when page.upsideDown). Leaves
// cr's state as it found it; a failure shows in cairo_status(cr). Gives
// false when the canvas is an ink image and the page holds a glyph of
// colours, which is left out: such a page is drawn in colour instead.
bool paintPage(cairo_t* cr, const FontSet& fonts, const Page& page, const PaintOptions& options = {});

}  // namespace folix::render
