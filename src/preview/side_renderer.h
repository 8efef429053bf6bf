// The drawing of one side: a side in, its page of a PDF or the bytes of its
// PNG out, drawn by the cell drawing module that the PDF writer draws with
// (render/), so that a character looks the same in a preview and in the
// booklet as PDF: each glyph in its cell, from DejaVu Sans Mono or from the
// font that has it, a character no font holds as a box that shows its code
// point. This is the one place that turns sides into pages; the rest of the
// previewer only hands sides in.
#pragma once

#include <string>
#include <vector>

#include "preview/side.h"
#include "render/font_set.h"
#include "render/page.h"

namespace folix::preview {

struct DrawOptions {
  std::string fontFamily = "DejaVu Sans Mono";
  bool guides = false;  // the fold and the frames of the text in a light colour
  double dpi = 150;     // PNG only
  bool color = false;   // PNG in RGB; 8-bit gray otherwise
};

// Refills *page with side, in points: each glyph a cell of text; under
// them the guides (options.guides), then the side's filled areas, as
// marks. frames: those of the side's job.
void pageOfSide(const Side& side, const std::vector<TextFrame>& frames, const DrawOptions& options, render::Page* page);

struct PngImage {
  std::string bytes;
  std::string error;  // empty when bytes hold the PNG
};

// The PNG of one side at options.dpi; safe to call from many threads at
// once, which share fonts. The bytes do not depend on the thread.
PngImage pngOfSide(const Side& side, const std::vector<TextFrame>& frames, const render::FontSet& fonts,
                   const DrawOptions& options);

}  // namespace folix::preview
