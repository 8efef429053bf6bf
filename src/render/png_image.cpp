#include "render/png_image.h"

#include <cmath>
#include <memory>

#include "render/cairo_owners.h"
#include "render/output_file.h"
#include "render/page_painter.h"
#include "render/png_encoder.h"

namespace folix::render {

namespace {

constexpr double kPointsPerInch = 72;

struct ImageSize {
  int width = 0, height = 0;
};

Status sizeOf(const Page& page, const PngOptions& options, ImageSize* size) {
  const double scale = options.dotsPerInch / kPointsPerInch;
  const double width = std::round(page.width * scale);
  const double height = std::round(page.height * scale);
  if (!(scale > 0) || !(width >= 1 && height >= 1 && width <= 32767 && height <= 32767)) {
    return Status::error("a page of " + std::to_string(page.width) + " x " + std::to_string(page.height) +
                         " points at " + std::to_string(options.dotsPerInch) + " dpi is no image cairo can draw");
  }
  *size = ImageSize{static_cast<int>(width), static_cast<int>(height)};
  return Status();
}

// Draws page on canvas, white paper or no ink; *complete is paintPage's
// answer.
Status drawImage(const FontSet& fonts, const Page& page, const PngOptions& options, Canvas canvas, CairoSurface* image,
                 bool* complete) {
  ImageSize size;
  if (Status sized = sizeOf(page, options, &size); !sized.ok()) return sized;
  const bool ink = canvas == Canvas::inkImage;
  image->reset(cairo_image_surface_create(ink ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_RGB24, size.width, size.height));
  CairoContext cr(cairo_create(image->get()));
  if (!ink) {
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
  }
  const double scale = options.dotsPerInch / kPointsPerInch;
  cairo_scale(cr.get(), scale, scale);
  *complete = paintPage(cr.get(), fonts, page, PaintOptions{canvas});
  if (const cairo_status_t drawn = cairo_status(cr.get()); drawn != CAIRO_STATUS_SUCCESS) {
    return Status::error(std::string("cannot draw the image: ") + cairo_status_to_string(drawn));
  }
  cairo_surface_flush(image->get());
  return Status();
}

Status encode(cairo_surface_t* image, PngPixels kind, std::string* png) {
  return encodePng(cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
                   cairo_image_surface_get_height(image), cairo_image_surface_get_stride(image), kind, png);
}

}  // namespace

Status renderPng(const FontSet& fonts, const Page& page, const PngOptions& options, std::string* png) {
  png->clear();
  CairoSurface image;
  bool complete = true;
  // A gray page is drawn as ink on one byte a pixel, a quarter of the
  // colour image's memory and its time to fill; only a page with a glyph
  // of colours needs the colour image to take its luma from.
  if (!options.rgb) {
    if (Status drawn = drawImage(fonts, page, options, Canvas::inkImage, &image, &complete); !drawn.ok()) return drawn;
    if (complete) return encode(image.get(), PngPixels::ink, png);
  }
  if (Status drawn = drawImage(fonts, page, options, Canvas::image, &image, &complete); !drawn.ok()) return drawn;
  return encode(image.get(), options.rgb ? PngPixels::rgb : PngPixels::rgbGray, png);
}

Status writePng(const FontSet& fonts, const Page& page, const PngOptions& options, const std::string& path) {
  std::string png;
  if (Status drawn = renderPng(fonts, page, options, &png); !drawn.ok()) return drawn;
  std::unique_ptr<OutputFile> output;
  if (Status opened = OutputFile::create(path, &output); !opened.ok()) return opened;
  (void)output->write(reinterpret_cast<const unsigned char*>(png.data()), png.size());
  return output->close();
}

Status writePng(const FontSet& fonts, const Page& page, const PngOptions& options, int fd, const std::string& name) {
  std::string png;
  if (Status drawn = renderPng(fonts, page, options, &png); !drawn.ok()) return drawn;
  const std::unique_ptr<OutputFile> output = OutputFile::forDescriptor(fd, name);
  (void)output->write(reinterpret_cast<const unsigned char*>(png.data()), png.size());
  return output->close();
}

}  // namespace folix::render
