#include "preview/side_renderer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "preview/png_encoder.h"
#include "preview/symbol_sets.h"

namespace folix::preview {

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr float kRunTolerance = 1e-4f;  // inches, far below a printer dot
// The guides' light colour, and as a gray where the PNGs are gray.
constexpr double kGuideRed = 0.70, kGuideGreen = 0.80, kGuideBlue = 0.95;
constexpr double kGuideInk = 0.2;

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

// Owns a cairo context and its surface for the drawing of one image.
class Canvas {
 public:
  Canvas(cairo_format_t format, int width, int height)
      : surface_(cairo_image_surface_create(format, width, height)), cr_(cairo_create(surface_)) {}
  ~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  cairo_surface_t* surface() const { return surface_; }
  cairo_t* cr() const { return cr_; }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

void drawGuides(cairo_t* cr, const Side& side, const std::vector<TextFrame>& frames, bool gray) {
  cairo_save(cr);
  if (gray) {
    cairo_set_source_rgba(cr, 0, 0, 0, kGuideInk);
  } else {
    cairo_set_source_rgb(cr, kGuideRed, kGuideGreen, kGuideBlue);
  }
  cairo_set_line_width(cr, 0.5);
  for (const TextFrame& frame : frames) {
    cairo_rectangle(cr, frame.left * kPointsPerInch, frame.top * kPointsPerInch,
                    (frame.right - frame.left) * kPointsPerInch, (frame.bottom - frame.top) * kPointsPerInch);
    cairo_stroke(cr);
  }
  const double dash[] = {4.0, 3.0};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_move_to(cr, side.width / 2 * kPointsPerInch, 0);
  cairo_line_to(cr, side.width / 2 * kPointsPerInch, side.height * kPointsPerInch);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The rectangles first, under the glyphs. Glyphs placed one after another
// on one baseline go out as one run of text, so that readers of the PDF
// find words and lines; an image takes every glyph of one size in one call.
template <typename DrawRun>
void drawGlyphs(cairo_t* cr, const Side& side, const std::vector<TextFrame>& frames, const DrawOptions& options,
                bool gray, bool wholeRuns, DrawRun drawRun) {
  cairo_save(cr);
  if (side.upsideDown) {
    cairo_translate(cr, side.width * kPointsPerInch, side.height * kPointsPerInch);
    cairo_rotate(cr, std::numbers::pi);
  }
  if (options.guides) drawGuides(cr, side, frames, gray);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (const FilledArea& r : side.fills) {
    cairo_rectangle(cr, r.left * kPointsPerInch, r.top * kPointsPerInch, r.width * kPointsPerInch,
                    r.height * kPointsPerInch);
  }
  cairo_fill(cr);
  const std::vector<Glyph>& glyphs = side.glyphs;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= glyphs.size(); ++i) {
    bool continues = i < glyphs.size() && glyphs[i].cellWidth == glyphs[i - 1].cellWidth;
    if (continues && wholeRuns) {
      continues = glyphs[i].baseline == glyphs[i - 1].baseline &&
                  std::abs(glyphs[i].x - glyphs[i - 1].x - glyphs[i - 1].cellWidth) < kRunTolerance;
    }
    if (!continues) {
      drawRun(glyphs.data() + start, i - start);
      start = i;
    }
  }
  cairo_restore(cr);
}

std::vector<cairo_glyph_t> cairoGlyphs(const CellFont& font, const Glyph* first, std::size_t count) {
  std::vector<cairo_glyph_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    out[i].index = font.glyphOf(first[i].character);
    out[i].x = first[i].x * kPointsPerInch;
    out[i].y = first[i].baseline * kPointsPerInch;
  }
  return out;
}

std::optional<std::string> cairoError(cairo_status_t status, const std::string& what) {
  if (status == CAIRO_STATUS_SUCCESS) return std::nullopt;
  return what + ": " + cairo_status_to_string(status);
}

}  // namespace

CellFont::~CellFont() {
  if (options_ != nullptr) cairo_font_options_destroy(options_);
  if (face_ != nullptr) cairo_font_face_destroy(face_);
}

std::optional<std::string> CellFont::open(const std::string& family) {
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (wanted == nullptr) return "fontconfig cannot read the font name " + family;
  FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, wanted, &result);
  FcPatternDestroy(wanted);
  if (match == nullptr) return "fontconfig finds no font for " + family;
  int spacing = FC_PROPORTIONAL;
  FcChar8* found = nullptr;
  FcPatternGetInteger(match, FC_SPACING, 0, &spacing);
  FcPatternGetString(match, FC_FAMILY, 0, &found);
  const std::string foundFamily = found != nullptr ? reinterpret_cast<const char*>(found) : "?";
  if (spacing != FC_MONO && spacing != FC_CHARCELL) {
    FcPatternDestroy(match);
    return "the font fontconfig finds for " + family + " (" + foundFamily +
           ") is not fixed-pitch; install fonts-dejavu-core or name another fixed-pitch font";
  }
  face_ = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);
  if (cairo_font_face_status(face_) != CAIRO_STATUS_SUCCESS) return "cairo cannot use the font " + foundFamily;

  // Unhinted metrics keep every advance in proportion to the size.
  options_ = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
  cairo_matrix_t size;
  cairo_matrix_t identity;
  cairo_matrix_init_scale(&size, 1000, 1000);
  cairo_matrix_init_identity(&identity);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(face_, &size, &identity, options_);
  cairo_text_extents_t extents;
  cairo_scaled_font_text_extents(scaled, "0", &extents);
  advancePerPoint_ = extents.x_advance / 1000;

  // The glyphs are looked up once here, not in every drawing thread.
  for (const SymbolSet set : {SymbolSet::pc8, SymbolSet::roman8, SymbolSet::windowsLatin1}) {
    for (int code = 0x20; code <= 0xFF; ++code) {
      const char32_t character = characterOf(set, static_cast<unsigned char>(code));
      if (character == 0 || glyphs_.count(character) != 0) continue;
      std::string utf8;
      appendUtf8(utf8, character);
      cairo_glyph_t* glyphs = nullptr;
      int count = 0;
      const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
          scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count, nullptr, nullptr, nullptr);
      glyphs_[character] = status == CAIRO_STATUS_SUCCESS && count == 1 ? glyphs[0].index : 0;
      cairo_glyph_free(glyphs);
    }
  }
  cairo_scaled_font_destroy(scaled);
  if (!(advancePerPoint_ > 0)) return "the font " + foundFamily + " has no advance for its digits";
  return std::nullopt;
}

void CellFont::use(cairo_t* cr, double cellPoints) const {
  cairo_set_font_face(cr, face_);
  cairo_set_font_options(cr, options_);
  cairo_set_font_size(cr, cellPoints / advancePerPoint_);
}

unsigned long CellFont::glyphOf(char32_t character) const {
  const auto found = glyphs_.find(character);
  return found == glyphs_.end() ? 0 : found->second;
}

PdfDocument::~PdfDocument() {
  if (cr_ != nullptr) cairo_destroy(cr_);
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

std::optional<std::string> PdfDocument::open(const std::string& path, const std::string& title) {
  path_ = path;
  surface_ = cairo_pdf_surface_create(path.c_str(), 11 * kPointsPerInch, 8.5 * kPointsPerInch);
  if (auto bad = cairoError(cairo_surface_status(surface_), "cannot write " + path)) return bad;
  if (!title.empty()) cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "folix-preview");
  cr_ = cairo_create(surface_);
  return std::nullopt;
}

void PdfDocument::addSide(const Side& side, const std::vector<TextFrame>& frames) {
  cairo_pdf_surface_set_size(surface_, side.width * kPointsPerInch, side.height * kPointsPerInch);
  std::string utf8;
  std::vector<cairo_text_cluster_t> clusters;
  drawGlyphs(cr_, side, frames, options_, false, true, [&](const Glyph* first, std::size_t count) {
    font_.use(cr_, first->cellWidth * kPointsPerInch);
    const std::vector<cairo_glyph_t> glyphs = cairoGlyphs(font_, first, count);
    utf8.clear();
    clusters.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t before = utf8.size();
      appendUtf8(utf8, first[i].character);
      clusters[i].num_bytes = static_cast<int>(utf8.size() - before);
      clusters[i].num_glyphs = 1;
    }
    cairo_show_text_glyphs(cr_, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                           cairo_text_cluster_flags_t{});
  });
  cairo_show_page(cr_);
}

std::optional<std::string> PdfDocument::close() {
  std::optional<std::string> bad = cairoError(cairo_status(cr_), "cannot draw " + path_);
  cairo_destroy(cr_);
  cr_ = nullptr;
  cairo_surface_finish(surface_);
  if (!bad) bad = cairoError(cairo_surface_status(surface_), "cannot write " + path_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  return bad;
}

PngImage pngOfSide(const Side& side, const std::vector<TextFrame>& frames, const CellFont& font,
                   const DrawOptions& options) {
  const auto width = static_cast<int>(std::lround(side.width * options.dpi));
  const auto height = static_cast<int>(std::lround(side.height * options.dpi));
  const bool gray = !options.color;
  // A gray side is drawn as ink on an empty alpha mask, then turned to
  // white paper with black ink: a gray PNG is a quarter of an RGB one.
  const Canvas canvas(gray ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = canvas.cr();
  if (!gray) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  cairo_scale(cr, options.dpi / kPointsPerInch, options.dpi / kPointsPerInch);
  drawGlyphs(cr, side, frames, options, gray, false, [&](const Glyph* first, std::size_t count) {
    font.use(cr, first->cellWidth * kPointsPerInch);
    const std::vector<cairo_glyph_t> glyphs = cairoGlyphs(font, first, count);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  });
  PngImage image;
  if (auto bad = cairoError(cairo_status(cr), "cannot draw a side")) {
    image.error = *bad;
    return image;
  }
  cairo_surface_t* surface = canvas.surface();
  if (gray) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const auto bytes =
        static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(255 - data[i]);
  }
  cairo_surface_flush(surface);
  image.bytes = encodePng(cairo_image_surface_get_data(surface), width, height, cairo_image_surface_get_stride(surface),
                          gray ? PngPixels::gray : PngPixels::rgb, image.error);
  return image;
}

}  // namespace folix::preview
