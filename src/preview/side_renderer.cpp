#include "preview/side_renderer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>

namespace folix::preview {

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kRunTolerance = 1e-6;  // inches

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

// The fixed-pitch font found through fontconfig, with its advance per
// point of size, so a glyph can be sized to fill its cell exactly.
class CellFont {
 public:
  CellFont() = default;
  ~CellFont() {
    if (options_ != nullptr) cairo_font_options_destroy(options_);
    if (face_ != nullptr) cairo_font_face_destroy(face_);
  }
  CellFont(const CellFont&) = delete;
  CellFont& operator=(const CellFont&) = delete;

  std::optional<std::string> open(const std::string& family) {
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
    cairo_scaled_font_destroy(scaled);
    advancePerPoint_ = extents.x_advance / 1000;
    if (!(advancePerPoint_ > 0)) return "the font " + foundFamily + " has no advance for its digits";
    return std::nullopt;
  }

  // Makes cr draw with glyphs whose advance is cellPoints.
  void use(cairo_t* cr, double cellPoints) const {
    cairo_set_font_face(cr, face_);
    cairo_set_font_options(cr, options_);
    cairo_set_font_size(cr, cellPoints / advancePerPoint_);
  }

 private:
  cairo_font_face_t* face_ = nullptr;
  cairo_font_options_t* options_ = nullptr;
  double advancePerPoint_ = 0;
};

void drawGuides(cairo_t* cr, const Side& side, const Job& job) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.70, 0.80, 0.95);
  cairo_set_line_width(cr, 0.5);
  for (const TextFrame& frame : job.frames) {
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

// Glyphs placed one after another on one baseline go out as one run of
// text, so that readers of the PDF find words and lines.
void drawRun(cairo_t* cr, const CellFont& font, const Glyph* first, std::size_t count) {
  font.use(cr, first->cellWidth * kPointsPerInch);
  std::string utf8;
  for (std::size_t i = 0; i < count; ++i) appendUtf8(utf8, first[i].character);
  cairo_glyph_t* glyphs = nullptr;
  int glyphCount = 0;
  cairo_text_cluster_t* clusters = nullptr;
  int clusterCount = 0;
  cairo_text_cluster_flags_t flags{};
  cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
  const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &glyphCount, &clusters, &clusterCount, &flags);
  if (status == CAIRO_STATUS_SUCCESS && static_cast<std::size_t>(glyphCount) == count) {
    for (std::size_t i = 0; i < count; ++i) {
      glyphs[i].x = first[i].x * kPointsPerInch;
      glyphs[i].y = first[i].baseline * kPointsPerInch;
    }
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs, glyphCount, clusters, clusterCount,
                           flags);
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      std::string one;
      appendUtf8(one, first[i].character);
      cairo_move_to(cr, first[i].x * kPointsPerInch, first[i].baseline * kPointsPerInch);
      cairo_show_text(cr, one.c_str());
    }
  }
  cairo_glyph_free(glyphs);
  cairo_text_cluster_free(clusters);
}

void drawSide(cairo_t* cr, const CellFont& font, const Side& side, const Job& job, const DrawOptions& options) {
  cairo_save(cr);
  if (side.upsideDown) {
    cairo_translate(cr, side.width * kPointsPerInch, side.height * kPointsPerInch);
    cairo_rotate(cr, std::numbers::pi);
  }
  if (options.guides) drawGuides(cr, side, job);
  cairo_set_source_rgb(cr, 0, 0, 0);
  const std::vector<Glyph>& glyphs = side.glyphs;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= glyphs.size(); ++i) {
    const bool continues = i < glyphs.size() && glyphs[i].baseline == glyphs[i - 1].baseline &&
                           glyphs[i].cellWidth == glyphs[i - 1].cellWidth &&
                           std::abs(glyphs[i].x - glyphs[i - 1].x - glyphs[i - 1].cellWidth) < kRunTolerance;
    if (!continues) {
      drawRun(cr, font, glyphs.data() + start, i - start);
      start = i;
    }
  }
  cairo_restore(cr);
}

std::optional<std::string> cairoError(cairo_status_t status, const std::string& what) {
  if (status == CAIRO_STATUS_SUCCESS) return std::nullopt;
  return what + ": " + cairo_status_to_string(status);
}

}  // namespace

std::optional<std::string> writePdf(const Preview& preview, const std::string& path, const DrawOptions& options) {
  CellFont font;
  if (auto bad = font.open(options.fontFamily)) return bad;
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 11 * kPointsPerInch, 8.5 * kPointsPerInch);
  if (auto bad = cairoError(cairo_surface_status(surface), "cannot write " + path)) {
    cairo_surface_destroy(surface);
    return bad;
  }
  if (!options.title.empty()) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, options.title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "folix-preview");
  cairo_t* cr = cairo_create(surface);
  for (const Job& job : preview.jobs) {
    for (const Side& side : job.sides) {
      cairo_pdf_surface_set_size(surface, side.width * kPointsPerInch, side.height * kPointsPerInch);
      drawSide(cr, font, side, job, options);
      cairo_show_page(cr);
    }
  }
  std::optional<std::string> bad = cairoError(cairo_status(cr), "cannot draw " + path);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (!bad) bad = cairoError(cairo_surface_status(surface), "cannot write " + path);
  cairo_surface_destroy(surface);
  return bad;
}

std::optional<std::string> writePngs(const Preview& preview, const std::string& dir, const DrawOptions& options,
                                     std::vector<std::string>& written) {
  CellFont font;
  if (auto bad = font.open(options.fontFamily)) return bad;
  std::size_t total = 0;
  for (const Job& job : preview.jobs) total += job.sides.size();
  const int digits = std::max(3, static_cast<int>(std::to_string(total).size()));
  const double scale = options.dpi / kPointsPerInch;
  std::size_t number = 0;
  for (const Job& job : preview.jobs) {
    for (const Side& side : job.sides) {
      const auto width = static_cast<int>(std::lround(side.width * options.dpi));
      const auto height = static_cast<int>(std::lround(side.height * options.dpi));
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
      cairo_t* cr = cairo_create(surface);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      cairo_scale(cr, scale, scale);
      drawSide(cr, font, side, job, options);
      char name[32];
      std::snprintf(name, sizeof name, "side-%0*zu.png", digits, ++number);
      const std::string path = dir + "/" + name;
      std::optional<std::string> bad = cairoError(cairo_status(cr), "cannot draw " + path);
      cairo_destroy(cr);
      if (!bad) bad = cairoError(cairo_surface_write_to_png(surface, path.c_str()), "cannot write " + path);
      cairo_surface_destroy(surface);
      if (bad) return bad;
      written.push_back(path);
    }
  }
  return std::nullopt;
}

}  // namespace folix::preview
