// A page drawn as a PNG image: 8-bit gray, or RGB on request, at a
// resolution in dots per inch, compressed by render's own encoder
// (png_encoder.h).
#pragma once

#include <string>

#include "render/font_set.h"
#include "render/page.h"
#include "render/status.h"

namespace folix::render {

struct PngOptions {
  double dotsPerInch = 150;
  // Gray is the luma (Rec. 601) of the RGB image, rounded to 8 bits
  // (within one step where a mark's or glyph's edge covers part of a
  // pixel: a page without a glyph of colours is drawn as ink alone).
  bool rgb = false;
};

// Each draws page on white paper, the image the page's size at
// options.dotsPerInch (rounded to whole dots). Any number of threads may
// draw at once, with one font set shared or one each: the bytes do not
// depend on the threads. A page too large for cairo fails.

// Replaces *png with the PNG's bytes; on failure *png is left empty.
Status renderPng(const FontSet& fonts, const Page& page, const PngOptions& options, std::string* png);
// Draws the PNG, then creates or empties the file at path and writes the
// PNG into it; on a failure after it was made, the file keeps what was
// written (perhaps nothing), and removing it is the caller's to do.
Status writePng(const FontSet& fonts, const Page& page, const PngOptions& options, const std::string& path);
// Writes the PNG to fd, which stays open and the caller's; name is how
// messages call it.
Status writePng(const FontSet& fonts, const Page& page, const PngOptions& options, int fd, const std::string& name);

}  // namespace folix::render
