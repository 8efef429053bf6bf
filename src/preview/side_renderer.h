// The drawing of one side: a side in, its page of a PDF or the bytes of its
// PNG out. Text goes out as real text in a fixed-pitch font, one glyph per
// cell, sized so that a glyph's advance is exactly its cell. This is the one
// place that draws; the rest of the previewer only hands sides in.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "preview/side.h"

namespace folix::preview {

struct DrawOptions {
  std::string fontFamily = "DejaVu Sans Mono";
  bool guides = false;  // the fold and the frames of the text in a light colour
  double dpi = 150;     // PNG only
  bool color = false;   // PNG in RGB; 8-bit gray otherwise
};

// The fixed-pitch font found through fontconfig, with its advance per point
// of size and the glyph of every character a symbol set prints. Read-only
// once open, so that many threads can draw with it at once.
class CellFont {
 public:
  CellFont() = default;
  ~CellFont();
  CellFont(const CellFont&) = delete;
  CellFont& operator=(const CellFont&) = delete;

  // The error text, or nothing once the font can draw.
  std::optional<std::string> open(const std::string& family);

  // Makes cr draw with glyphs whose advance is cellPoints.
  void use(cairo_t* cr, double cellPoints) const;
  unsigned long glyphOf(char32_t character) const;

 private:
  cairo_font_face_t* face_ = nullptr;
  cairo_font_options_t* options_ = nullptr;
  double advancePerPoint_ = 0;
  std::unordered_map<char32_t, unsigned long> glyphs_;
};

// One PDF, a page a side, written as the sides come.
class PdfDocument {
 public:
  PdfDocument(const CellFont& font, const DrawOptions& options) : font_(font), options_(options) {}
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // The error text, or nothing once path is open for writing.
  std::optional<std::string> open(const std::string& path, const std::string& title);
  // frames: those of the side's job, for the guides.
  void addSide(const Side& side, const std::vector<TextFrame>& frames);
  // Writes the rest of the file; the error text, or nothing when all of it is written.
  std::optional<std::string> close();

 private:
  const CellFont& font_;
  const DrawOptions& options_;
  std::string path_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

struct PngImage {
  std::string bytes;
  std::string error;  // empty when bytes hold the PNG
};

// The PNG of one side at options.dpi; safe to call from many threads at once.
PngImage pngOfSide(const Side& side, const std::vector<TextFrame>& frames, const CellFont& font,
                   const DrawOptions& options);

}  // namespace folix::preview
