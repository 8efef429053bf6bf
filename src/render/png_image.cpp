#include "render/png_image.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "render/cairo_owners.h"
#include "render/output_file.h"
#include "render/page_painter.h"

namespace folix::render {

namespace {

constexpr double kPointsPerInch = 72;

// Draws page in colour on white paper.
Status drawImage(const FontSet& fonts, const Page& page, const PngOptions& options, CairoSurface* image) {
  const double scale = options.dotsPerInch / kPointsPerInch;
  const double width = std::round(page.width * scale);
  const double height = std::round(page.height * scale);
  if (!(scale > 0) || !(width >= 1 && height >= 1 && width <= 32767 && height <= 32767)) {
    return Status::error("a page of " + std::to_string(page.width) + " x " + std::to_string(page.height) +
                         " points at " + std::to_string(options.dotsPerInch) + " dpi is no image cairo can draw");
  }
  image->reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height)));
  CairoContext cr(cairo_create(image->get()));
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_scale(cr.get(), scale, scale);
  paintPage(cr.get(), fonts, page);
  if (const cairo_status_t drawn = cairo_status(cr.get()); drawn != CAIRO_STATUS_SUCCESS) {
    return Status::error(std::string("cannot draw the image: ") + cairo_status_to_string(drawn));
  }
  cairo_surface_flush(image->get());
  return Status();
}

// cairo writes an A8 image as an 8-bit gray PNG, each byte the sample.
CairoSurface grayOf(cairo_surface_t* rgb) {
  const int width = cairo_image_surface_get_width(rgb);
  const int height = cairo_image_surface_get_height(rgb);
  CairoSurface gray(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  if (cairo_surface_status(gray.get()) != CAIRO_STATUS_SUCCESS) return gray;
  cairo_surface_flush(gray.get());
  const unsigned char* from = cairo_image_surface_get_data(rgb);
  unsigned char* to = cairo_image_surface_get_data(gray.get());
  const auto fromStride = static_cast<std::size_t>(cairo_image_surface_get_stride(rgb));
  const auto toStride = static_cast<std::size_t>(cairo_image_surface_get_stride(gray.get()));
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(from + y * fromStride);
    unsigned char* out = to + y * toStride;
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      const std::uint32_t pixel = row[x];
      const std::uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
      out[x] = static_cast<unsigned char>((299 * red + 587 * green + 114 * blue + 500) / 1000);
    }
  }
  cairo_surface_mark_dirty(gray.get());
  return gray;
}

// Draws page and hands the PNG's bytes to write.
Status drawPng(const FontSet& fonts, const Page& page, const PngOptions& options, cairo_write_func_t write,
               void* closure) {
  CairoSurface image;
  if (Status drawn = drawImage(fonts, page, options, &image); !drawn.ok()) return drawn;
  if (!options.rgb) {
    image = grayOf(image.get());
    if (const cairo_status_t made = cairo_surface_status(image.get()); made != CAIRO_STATUS_SUCCESS) {
      return Status::error(std::string("cannot make the gray image: ") + cairo_status_to_string(made));
    }
  }
  if (const cairo_status_t written = cairo_surface_write_to_png_stream(image.get(), write, closure);
      written != CAIRO_STATUS_SUCCESS) {
    return Status::error(std::string("cannot encode the PNG: ") + cairo_status_to_string(written));
  }
  return Status();
}

Status writeTo(const FontSet& fonts, const Page& page, const PngOptions& options, OutputFile& output) {
  const Status drawn = drawPng(fonts, page, options, &OutputFile::cairoWrite, &output);
  // The output's own words say more than cairo's "error while writing".
  if (!output.status().ok()) return output.status();
  if (!drawn.ok()) return drawn;
  return output.close();
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Status renderPng(const FontSet& fonts, const Page& page, const PngOptions& options, std::string* png) {
  png->clear();
  Status drawn = drawPng(fonts, page, options, &appendToString, png);
  if (!drawn.ok()) png->clear();
  return drawn;
}

Status writePng(const FontSet& fonts, const Page& page, const PngOptions& options, const std::string& path) {
  std::unique_ptr<OutputFile> output;
  if (Status opened = OutputFile::create(path, &output); !opened.ok()) return opened;
  return writeTo(fonts, page, options, *output);
}

Status writePng(const FontSet& fonts, const Page& page, const PngOptions& options, int fd, const std::string& name) {
  const std::unique_ptr<OutputFile> output = OutputFile::forDescriptor(fd, name);
  return writeTo(fonts, page, options, *output);
}

}  // namespace folix::render
