// Draws one page's marks and cells on a cairo context: the one drawing
// that the PDF document and the PNG image share.
#pragma once

#include <cairo.h>

#include "render/font_set.h"
#include "render/page.h"

namespace folix::render {

// Draws page on cr in points, the page's top left corner at cr's origin
// (turned half round about the page's centre when page.upsideDown). Glyphs
// are sizeNudge times their size (see PdfDocument). Leaves cr's state as it
// found it; a failure shows in cairo_status(cr).
void paintPage(cairo_t* cr, const FontSet& fonts, const Page& page, double sizeNudge = 1);

}  // namespace folix::render
