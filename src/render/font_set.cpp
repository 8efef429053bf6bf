#include "render/font_set.h"

#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>

#include "render/cairo_owners.h"

namespace folix::render {

namespace {

// Clusters are shaped at this size, in points, and their positions kept in
// em: Pango's positions are whole 1/1024 points, so a large size keeps
// them exact to a millionth of an em when drawn at any other size.
constexpr double kShapingSize = 1000;

constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kLastPrintable = 0x7E;

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace

struct FontSet::Shaper {
  GObjectOwner<PangoFontMap> fontMap;
  GObjectOwner<PangoContext> context;
  GObjectOwner<PangoLayout> layout;
  GObjectOwner<PangoFont> primary;  // for the boxes of missing characters
  struct Face {
    CairoFontFace face;
    bool color = false;
  };
  // Every font a cluster was drawn from, with its cairo face.
  std::map<PangoFont*, Face> faces;
  std::vector<GObjectOwner<PangoFont>> fonts;
  std::unordered_map<std::string, std::unique_ptr<ShapedCluster>, TextHash, std::equal_to<>> clusters;

  // Null when cairo cannot draw the font.
  const Face* faceOf(PangoFont* font) {
    const auto known = faces.find(font);
    if (known != faces.end()) return &known->second;
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (scaled == nullptr) return nullptr;
    Face face{CairoFontFace(cairo_font_face_reference(cairo_scaled_font_get_font_face(scaled)))};
    if (hb_font_t* hb = pango_font_get_hb_font(font); hb != nullptr) {
      hb_face_t* tables = hb_font_get_face(hb);
      face.color = hb_ot_color_has_png(tables) || hb_ot_color_has_layers(tables) || hb_ot_color_has_svg(tables);
    }
    fonts.emplace_back(PANGO_FONT(g_object_ref(font)));
    return &faces.emplace(font, std::move(face)).first->second;
  }
};

FontSet::FontSet() : shaper_(std::make_unique<Shaper>()) {}

FontSet::~FontSet() = default;

Status FontSet::open(const std::string& family, std::unique_ptr<FontSet>* result) {
  result->reset();
  FcPatternOwner wanted(FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str())));
  if (wanted == nullptr) return Status::error("fontconfig cannot read the font name " + family);
  FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern);
  FcDefaultSubstitute(wanted.get());
  FcResult found = FcResultNoMatch;
  FcPatternOwner match(FcFontMatch(nullptr, wanted.get(), &found));
  if (match == nullptr) return Status::error("fontconfig finds no font for " + family);
  int spacing = FC_PROPORTIONAL;
  FcChar8* foundFamily = nullptr;
  FcChar8* foundFile = nullptr;
  FcPatternGetInteger(match.get(), FC_SPACING, 0, &spacing);
  FcPatternGetString(match.get(), FC_FAMILY, 0, &foundFamily);
  FcPatternGetString(match.get(), FC_FILE, 0, &foundFile);
  std::unique_ptr<FontSet> fonts(new FontSet);
  fonts->family_ = foundFamily != nullptr ? reinterpret_cast<const char*>(foundFamily) : "?";
  fonts->file_ = foundFile != nullptr ? reinterpret_cast<const char*>(foundFile) : "";
  if (spacing != FC_MONO && spacing != FC_CHARCELL) {
    return Status::error("the font fontconfig finds for " + family + " (" + fonts->family_ +
                         ") is not fixed-pitch; install fonts-dejavu-core or name another fixed-pitch font");
  }

  Shaper& shaper = *fonts->shaper_;
  // A font map of its own: Pango's default one belongs to the thread that
  // asks for it, and this one is shared by every thread that draws.
  shaper.fontMap.reset(pango_cairo_font_map_new());
  if (shaper.fontMap == nullptr) return Status::error("Pango cannot make a font map");
  shaper.context.reset(pango_font_map_create_context(shaper.fontMap.get()));
  // A point is a unit, and metrics are not hinted: every advance stays in
  // proportion to the size.
  pango_cairo_context_set_resolution(shaper.context.get(), 72);
  CairoFontOptions options(cairo_font_options_create());
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(shaper.context.get(), options.get());
  pango_context_set_round_glyph_positions(shaper.context.get(), FALSE);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, fonts->family_.c_str());
  pango_font_description_set_absolute_size(description, kShapingSize * PANGO_SCALE);
  shaper.primary.reset(pango_font_map_load_font(shaper.fontMap.get(), shaper.context.get(), description));
  shaper.layout.reset(pango_layout_new(shaper.context.get()));
  pango_layout_set_font_description(shaper.layout.get(), description);
  pango_font_description_free(description);
  if (shaper.primary == nullptr) return Status::error("Pango cannot load the font " + fonts->family_);

  // The primary font must be the one that draws the digits, at one
  // advance for all of them.
  const ShapedCluster zero = fonts->shapeLocked("0");
  const Shaper::Face* primaryFace = shaper.faceOf(shaper.primary.get());
  if (primaryFace == nullptr || zero.glyphs.size() != 1 || zero.glyphs[0].face != primaryFace->face.get() ||
      !(zero.advance > 0)) {
    return Status::error("Pango does not draw the digits of " + fonts->family_ + " with that font");
  }
  fonts->cellAdvance_ = zero.advance;
  // The en quad, so that the blank shares no glyph with the text: the first
  // text a glyph carries becomes its text in the PDF. The space where the
  // font has no en quad of its own.
  const ShapedCluster quad = fonts->shapeLocked("\u2000");
  const ShapedCluster space = fonts->shapeLocked(" ");
  const bool ownQuad = quad.glyphs.size() == 1 && quad.glyphs[0].face == primaryFace->face.get();
  fonts->blank_ = ownQuad ? quad.glyphs[0] : space.glyphs.at(0);
  fonts->anchor_ = zero.glyphs[0];
  fonts->ascii_.resize(kLastPrintable + 1);
  for (char32_t c = kFirstPrintable; c <= kLastPrintable; ++c) {
    const char text = static_cast<char>(c);
    fonts->ascii_[c] = fonts->shapeLocked(std::string_view(&text, 1));
  }
  *result = std::move(fonts);
  return Status();
}

const ShapedCluster& FontSet::shape(std::string_view cluster) const {
  if (cluster.size() == 1) {
    const auto c = static_cast<unsigned char>(cluster[0]);
    if (c >= kFirstPrintable && c <= kLastPrintable) return ascii_[c];
  }
  std::lock_guard lock(mutex_);
  auto& clusters = shaper_->clusters;
  const auto known = clusters.find(cluster);
  if (known != clusters.end()) return *known->second;
  auto shaped = std::make_unique<ShapedCluster>(shapeLocked(cluster));
  return *clusters.emplace(std::string(cluster), std::move(shaped)).first->second;
}

ShapedCluster FontSet::shapeLocked(std::string_view cluster) const {
  ShapedCluster shaped;
  PangoLayout* layout = shaper_->layout.get();
  pango_layout_set_text(layout, cluster.data(), static_cast<int>(cluster.size()));
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  if (line == nullptr) return shaped;
  double pen = 0;
  for (GSList* run = line->runs; run != nullptr; run = run->next) {
    const auto* item = static_cast<PangoGlyphItem*>(run->data);
    PangoFont* font = item->item->analysis.font;
    const Shaper::Face* face = font != nullptr ? shaper_->faceOf(font) : nullptr;
    for (int i = 0; i < item->glyphs->num_glyphs; ++i) {
      const PangoGlyphInfo& info = item->glyphs->glyphs[i];
      const double x = pen + info.geometry.x_offset / (kShapingSize * PANGO_SCALE);
      const double y = info.geometry.y_offset / (kShapingSize * PANGO_SCALE);
      const double width = info.geometry.width / (kShapingSize * PANGO_SCALE);
      pen += width;
      if (info.glyph == PANGO_GLYPH_EMPTY || info.glyph == PANGO_GLYPH_INVALID_INPUT) continue;
      if ((info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0 || face == nullptr) {
        shaped.glyphs.push_back(ShapedGlyph{nullptr, info.glyph & ~PANGO_GLYPH_UNKNOWN_FLAG, x, y, width, false, true});
      } else {
        PangoRectangle ink{};
        pango_font_get_glyph_extents(font, info.glyph, &ink, nullptr);
        const bool inked = ink.width > 0 && ink.height > 0;
        shaped.glyphs.push_back(ShapedGlyph{face->face.get(), info.glyph, x, y, width, face->color, inked});
      }
    }
  }
  shaped.advance = pen;
  return shaped;
}

void FontSet::drawMissing(cairo_t* cr, const ShapedGlyph& glyph, double x, double baseline, double size,
                          double xScale) const {
  std::lock_guard lock(mutex_);
  PangoGlyphString* glyphs = pango_glyph_string_new();
  pango_glyph_string_set_size(glyphs, 1);
  glyphs->glyphs[0].glyph = PANGO_GET_UNKNOWN_GLYPH(glyph.index);
  // Pango centres the box in the glyph's width.
  const auto width = static_cast<PangoGlyphUnit>(std::lround(glyph.width * kShapingSize * PANGO_SCALE));
  glyphs->glyphs[0].geometry = PangoGlyphGeometry{width, 0, 0};
  glyphs->glyphs[0].attr.is_cluster_start = 1;
  glyphs->log_clusters[0] = 0;
  cairo_save(cr);
  cairo_translate(cr, x, baseline);
  cairo_scale(cr, xScale * size / kShapingSize, size / kShapingSize);
  cairo_move_to(cr, 0, 0);
  pango_cairo_show_glyph_string(cr, shaper_->primary.get(), glyphs);
  cairo_restore(cr);
  pango_glyph_string_free(glyphs);
}

}  // namespace folix::render
