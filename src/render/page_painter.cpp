#include "render/page_painter.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "render/cairo_owners.h"
#include "render/png_encoder.h"

namespace folix::render {

namespace {

// Cells closer than this (in points) to where the previous cell ended
// continue its run: a thousandth of a point, far below a printer's dot and
// far above the rounding of places read from a printer stream in single
// precision (the previewer's).
constexpr double kRunTolerance = 1e-3;

constexpr const char* kReplacement = "\uFFFD";

// cairo keeps a colour's components in 16 bits, of which an image takes
// the top 8.
unsigned byteOf(double component) { return static_cast<unsigned>(std::clamp(component, 0.0, 1.0) * 65535 + 0.5) >> 8; }

void setColor(cairo_t* cr, const Color& color, Canvas canvas) {
  if (canvas != Canvas::inkImage) {
    cairo_set_source_rgb(cr, color.red, color.green, color.blue);
    return;
  }
  // Where the colour covers a pixel whole, 255 less this ink is exactly
  // the luma of the colour image's pixel.
  const unsigned luma = lumaOf(byteOf(color.red), byteOf(color.green), byteOf(color.blue));
  cairo_set_source_rgba(cr, 0, 0, 0, (255 - luma) / 255.0);
}

void setStroke(cairo_t* cr, const Stroke& stroke, Canvas canvas) {
  setColor(cr, stroke.color, canvas);
  cairo_set_line_width(cr, stroke.width);
  if (stroke.dash > 0 && stroke.gap > 0) {
    const double pattern[] = {stroke.dash, stroke.gap};
    cairo_set_dash(cr, pattern, 2, 0);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0);
  }
}

void paintMark(cairo_t* cr, const Mark& mark, Canvas canvas) {
  if (const auto* fill = std::get_if<FilledRect>(&mark)) {
    setColor(cr, fill->color, canvas);
    cairo_rectangle(cr, fill->rect.x, fill->rect.y, fill->rect.width, fill->rect.height);
    cairo_fill(cr);
  } else if (const auto* line = std::get_if<Line>(&mark)) {
    setStroke(cr, line->stroke, canvas);
    cairo_move_to(cr, line->x0, line->y0);
    cairo_line_to(cr, line->x1, line->y1);
    cairo_stroke(cr);
  } else if (const auto* frame = std::get_if<Frame>(&mark)) {
    setStroke(cr, frame->stroke, canvas);
    cairo_rectangle(cr, frame->rect.x, frame->rect.y, frame->rect.width, frame->rect.height);
    cairo_stroke(cr);
  }
}

// Glyphs of one face at one size, gathered until something else comes,
// with the text of their clusters, so that the text stays text in a PDF.
class GlyphRun {
 public:
  GlyphRun(const ShapedGlyph& anchor, const PaintOptions& options)
      : anchor_(anchor), sizeNudge_(options.sizeNudge), text_(options.canvas == Canvas::pdf) {}

  bool continues(cairo_font_face_t* face, double size, double xScale) const {
    return !glyphs_.empty() && face == face_ && size == size_ && xScale == xScale_;
  }

  // Starts a new run unless this one continues with face at that size.
  void prepare(cairo_t* cr, cairo_font_face_t* face, double size, double xScale) {
    if (continues(face, size, xScale)) return;
    flush(cr);
    face_ = face;
    size_ = size;
    xScale_ = xScale;
  }

  void add(const cairo_glyph_t& glyph, bool inked) {
    glyphs_.push_back(glyph);
    inked_ = inked_ || inked;
  }

  // The text of the cluster whose glyphs were the last count added.
  void addCluster(std::string_view text, int count) {
    if (!text_) return;
    utf8_.append(text);
    clusters_.push_back(cairo_text_cluster_t{static_cast<int>(text.size()), count});
  }

  void flush(cairo_t* cr) {
    if (glyphs_.empty()) return;
    if (!text_) {
      useFace(cr, face_, size_ * sizeNudge_, xScale_);
      cairo_show_glyphs(cr, glyphs_.data(), static_cast<int>(glyphs_.size()));
      glyphs_.clear();
      return;
    }
    if (!inked_ && face_ == anchor_.face) {
      // Eight em left of the page's edge, with no text of its own.
      glyphs_.push_back(cairo_glyph_t{anchor_.index, -8 * size_, glyphs_.back().y});
      clusters_.push_back(cairo_text_cluster_t{0, 1});
    }
    useFace(cr, face_, size_ * sizeNudge_, xScale_);
    cairo_show_text_glyphs(cr, utf8_.data(), static_cast<int>(utf8_.size()), glyphs_.data(),
                           static_cast<int>(glyphs_.size()), clusters_.data(), static_cast<int>(clusters_.size()),
                           cairo_text_cluster_flags_t{});
    glyphs_.clear();
    clusters_.clear();
    utf8_.clear();
    inked_ = false;
  }

  static void useFace(cairo_t* cr, cairo_font_face_t* face, double size, double xScale) {
    cairo_set_font_face(cr, face);
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, size * xScale, size);
    cairo_set_font_matrix(cr, &matrix);
  }

 private:
  const ShapedGlyph& anchor_;
  double sizeNudge_;
  bool text_;  // a PDF's: the glyphs carry their clusters' text
  cairo_font_face_t* face_ = nullptr;
  double size_ = 0, xScale_ = 1;
  bool inked_ = false;
  std::vector<cairo_glyph_t> glyphs_;
  std::vector<cairo_text_cluster_t> clusters_;
  std::string utf8_;
};

// A glyph drawn on its own after the runs: one no font holds, or one of a
// cluster whose other glyphs come from another face.
struct LooseGlyph {
  const ShapedGlyph* glyph;
  double x, y, size, xScale;
};

// Gives false when it left out a glyph of colours that an ink image
// cannot hold.
bool paintCells(cairo_t* cr, const FontSet& fonts, const std::vector<CellText>& cells, const PaintOptions& options) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  const bool pdf = options.canvas == Canvas::pdf;
  GlyphRun run(fonts.anchor(), options);
  std::vector<LooseGlyph> loose;
  const CellText* previous = nullptr;
  for (const CellText& cell : cells) {
    if (cell.text.empty() || !(cell.cellWidth > 0)) continue;
    // An image takes a run of glyphs wherever they stand; a PDF's text
    // runs from cell to adjacent cell.
    if (pdf) {
      const bool adjacent = previous != nullptr && cell.baseline == previous->baseline &&
                            std::abs(cell.x - previous->x - previous->cells * previous->cellWidth) < kRunTolerance;
      if (!adjacent) run.flush(cr);
      previous = &cell;
    }

    // Bytes that are not UTF-8 would stop cairo drawing the whole run.
    const bool ascii = cell.text.size() == 1 && static_cast<unsigned char>(cell.text[0]) < 0x80;
    const std::string_view text =
        ascii || g_utf8_validate(cell.text.data(), static_cast<gssize>(cell.text.size()), nullptr)
            ? std::string_view(cell.text)
            : std::string_view(kReplacement);
    const ShapedCluster& shaped = fonts.shape(text);
    const double size = cell.cellWidth / fonts.cellAdvance();
    const double room = std::max(cell.cells, 1) * cell.cellWidth;
    const double width = shaped.advance * size;
    // A glyph narrower than its cells stands in their middle; a wider one
    // is squeezed across to fit them.
    const double xScale = width > room ? room / width : 1;
    const double left = cell.x + (width > room ? 0 : (room - width) / 2);

    // The cluster's text goes with the glyphs of its first face; glyphs
    // that cannot carry it leave it to the font set's blank.
    cairo_font_face_t* face = nullptr;
    int count = 0;
    for (const ShapedGlyph& glyph : shaped.glyphs) {
      const double x = left + glyph.x * size * xScale;
      const double y = cell.baseline + glyph.y * size;
      const bool carriesText = glyph.face != nullptr && !glyph.color;
      if (carriesText && face == nullptr) {
        face = glyph.face;
        run.prepare(cr, face, size, xScale);
      }
      if (carriesText && glyph.face == face) {
        run.add(cairo_glyph_t{glyph.index, x, y}, glyph.inked);
        ++count;
      } else {
        loose.push_back(LooseGlyph{&glyph, x, y, size, xScale});
      }
    }
    if (count == 0 && pdf) {
      // Across all the cluster's cells, so that its text spans them.
      const ShapedGlyph& blank = fonts.blank();
      run.prepare(cr, blank.face, size, room / (blank.width * size));
      run.add(cairo_glyph_t{blank.index, cell.x, cell.baseline}, false);
      count = 1;
    }
    run.addCluster(text, count);
  }
  run.flush(cr);
  bool complete = true;
  for (const LooseGlyph& one : loose) {
    if (one.glyph->face == nullptr) {
      fonts.drawMissing(cr, *one.glyph, one.x, one.y, one.size, one.xScale);
    } else if (one.glyph->color && options.canvas == Canvas::inkImage) {
      complete = false;
    } else {
      GlyphRun::useFace(cr, one.glyph->face, one.size * options.sizeNudge, one.xScale);
      const cairo_glyph_t glyph{one.glyph->index, one.x, one.y};
      cairo_show_glyphs(cr, &glyph, 1);
    }
  }
  return complete;
}

}  // namespace

bool paintPage(cairo_t* cr, const FontSet& fonts, const Page& page, const PaintOptions& options) {
  cairo_save(cr);
  if (page.upsideDown) {
    cairo_translate(cr, page.width, page.height);
    cairo_rotate(cr, std::numbers::pi);
  }
  for (const Mark& mark : page.marks) paintMark(cr, mark, options.canvas);
  cairo_set_dash(cr, nullptr, 0, 0);
  // Unhinted, as the fonts were shaped: an image's glyphs keep the shapes
  // a PDF's have, and cairo need not hint each size afresh.
  const CairoFontOptions unhinted(cairo_font_options_create());
  cairo_font_options_set_hint_metrics(unhinted.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(unhinted.get(), CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, unhinted.get());
  const bool complete = paintCells(cr, fonts, page.cells, options);
  cairo_restore(cr);
  return complete;
}

}  // namespace folix::render
