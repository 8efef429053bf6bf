// The fonts that cells are drawn with: one fixed-pitch family found
// through fontconfig, and Pango's fallback for what it lacks, each distinct
// cluster shaped once.
#pragma once

#include <cairo.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "render/status.h"

namespace folix::render {

// One glyph of a shaped cluster, in em (multiples of the font size) from
// the cluster's left edge on its baseline, y down.
struct ShapedGlyph {
  // Owned by the font set; null for a character that no installed font
  // holds, which is drawn as a box showing its code point (FontSet::drawMissing).
  cairo_font_face_t* face = nullptr;
  unsigned long index = 0;  // the glyph in face; the code point where face is null
  double x = 0, y = 0;
  double width = 0;  // em: the pen's move past it
  // A glyph of colours (emoji): a PDF holds it as an image, not as text.
  bool color = false;
  bool inked = false;  // it puts ink on the page (a blank does not)
};

struct ShapedCluster {
  double advance = 0;  // em: how far the cluster's glyphs reach along the line
  std::vector<ShapedGlyph> glyphs;
};

class FontSet {
 public:
  // Finds family (default "DejaVu Sans Mono") through fontconfig. On
  // success *result holds a font set whose primary font is the family
  // fontconfig matched. Fails, leaving *result empty, when the match is not
  // fixed-pitch (the message names the family found) or when cairo or Pango
  // cannot use it.
  static Status open(const std::string& family, std::unique_ptr<FontSet>* result);

  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // The family fontconfig matched, and the file it comes from.
  const std::string& family() const { return family_; }
  const std::string& file() const { return file_; }

  // The advance of the primary font's glyphs, in em: a font size of
  // cellWidth / cellAdvance() makes each of them exactly one cell wide.
  double cellAdvance() const { return cellAdvance_; }

  // A blank glyph of the primary font, one cell wide, that carries into a
  // PDF the text of a cluster whose own glyphs cannot: colour glyphs, the
  // box of a missing character.
  const ShapedGlyph& blank() const { return blank_; }
  // An inked glyph of the primary font. cairo leaves out a run of glyphs
  // that puts no ink on the page, text and all: a blank that carries text
  // goes out with this glyph beside it, off the page where no one sees it.
  const ShapedGlyph& anchor() const { return anchor_; }

  // The glyphs of one grapheme cluster (UTF-8), from the primary font or,
  // for what it lacks, from the font Pango falls back on. The reference
  // stays valid as long as the font set, which keeps every distinct
  // cluster it met (its memory grows with their number, never with the
  // cells drawn). Any thread may call it at any time: a cluster met for the
  // first time is shaped under a lock, printable ASCII never waits.
  const ShapedCluster& shape(std::string_view cluster) const;

  // Draws on cr the box that stands for a character no font holds (its
  // code point in hex): glyph is the one shape gave for it, drawn with its
  // left edge at x on baseline, at font size size, squeezed across by
  // xScale (1 for none). Any thread may call it with its own cr; the calls
  // take turns.
  void drawMissing(cairo_t* cr, const ShapedGlyph& glyph, double x, double baseline, double size, double xScale) const;

 private:
  struct Shaper;

  FontSet();
  ShapedCluster shapeLocked(std::string_view cluster) const;

  std::string family_;
  std::string file_;
  double cellAdvance_ = 0;
  ShapedGlyph blank_;
  ShapedGlyph anchor_;
  std::unique_ptr<Shaper> shaper_;  // Pango's objects and the clusters met so far, under mutex_
  mutable std::mutex mutex_;
  std::vector<ShapedCluster> ascii_;  // the printable ASCII characters, shaped when the set opens
};

}  // namespace folix::render
