// Draws the sides of a preview through cairo: a PDF with one page per side,
// or one PNG per side. Text goes out as real text in a fixed-pitch font, one
// glyph per cell, sized so that a glyph's advance is exactly its cell.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "preview/pcl_interpreter.h"

namespace folix::preview {

struct DrawOptions {
  std::string fontFamily = "DejaVu Sans Mono";
  bool guides = false;  // the fold and the frames of the text in a light colour
  double dpi = 150;     // PNG only
  std::string title;    // PDF metadata
};

// Each returns the error text, or nothing when every file was written.
std::optional<std::string> writePdf(const Preview& preview, const std::string& path, const DrawOptions& options);
// Writes dir/side-001.png, side-002.png, ... (at least three digits), in
// the order the printer takes the sides; names of the files made go to written.
std::optional<std::string> writePngs(const Preview& preview, const std::string& dir, const DrawOptions& options,
                                     std::vector<std::string>& written);

}  // namespace folix::preview
