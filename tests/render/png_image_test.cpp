// PNG pages: their header (size, 8-bit gray or RGB), their pixels where
// marks and cells were asked for, and the same bytes from any thread.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "render_fixture.h"

namespace folix::testing {
namespace {

using render::Page;

std::string pngOf(const Page& page, const render::PngOptions& options) {
  std::string png;
  const render::FontSet* fonts = defaultFonts();
  if (fonts == nullptr) return png;
  const render::Status drawn = render::renderPng(*fonts, page, options, &png);
  EXPECT_TRUE(drawn.ok()) << drawn.message();
  return png;
}

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

struct PngHeader {
  std::uint32_t width = 0, height = 0;
  int bitDepth = 0, colorType = -1;
};

// The IHDR chunk, which the PNG format puts first, after the signature.
PngHeader headerOf(const std::string& png) {
  EXPECT_GE(png.size(), 33u);
  if (png.size() < 33) return {};
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  return PngHeader{bigEndian32(png, 16), bigEndian32(png, 20), static_cast<unsigned char>(png[24]),
                   static_cast<unsigned char>(png[25])};
}

// The image decoded by cairo (which reads gray as RGB), to look at pixels.
class Decoded {
 public:
  explicit Decoded(const std::string& png) : bytes_(png) {
    surface_ = cairo_image_surface_create_from_png_stream(&Decoded::read, this);
  }
  ~Decoded() { cairo_surface_destroy(surface_); }
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;

  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  // 0xRRGGBB
  std::uint32_t pixel(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    std::uint32_t value;
    std::memcpy(&value, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
    return value & 0xFFFFFF;
  }
  // Whether every pixel of the box (in pixels, ends excluded) is white.
  bool allWhite(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (pixel(x, y) != 0xFFFFFF) return false;
      }
    }
    return true;
  }

 private:
  static cairo_status_t read(void* closure, unsigned char* data, unsigned int length) {
    auto* self = static_cast<Decoded*>(closure);
    if (self->at_ + length > self->bytes_.size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, self->bytes_.data() + self->at_, length);
    self->at_ += length;
    return CAIRO_STATUS_SUCCESS;
  }

  std::string bytes_;
  std::size_t at_ = 0;
  cairo_surface_t* surface_ = nullptr;
};

struct Format {
  const char* what;
  double width, height, dpi;
  bool rgb;
  std::uint32_t pixelsAcross, pixelsDown;
  int colorType;  // 0 gray, 2 RGB
};

const Format kFormats[] = {
    {"letter, gray at 150 dpi", 792, 612, 150, false, 1650, 1275, 0},
    {"letter, RGB at 100 dpi", 792, 612, 100, true, 1100, 850, 2},
    {"A4, gray at 150 dpi", 297 * 72 / 25.4, 210 * 72 / 25.4, 150, false, 1754, 1240, 0},
    {"A4, RGB at 72 dpi", 297 * 72 / 25.4, 210 * 72 / 25.4, 72, true, 842, 595, 2},
};

TEST(PngImage, IsEightBitGrayOrRgbOnRequestAtItsResolution) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.what);
    Page page;
    page.width = format.width;
    page.height = format.height;
    addWord(page, 0, 0, "gray");
    const PngHeader header = headerOf(pngOf(page, render::PngOptions{format.dpi, format.rgb}));
    EXPECT_EQ(header.width, format.pixelsAcross);
    EXPECT_EQ(header.height, format.pixelsDown);
    EXPECT_EQ(header.bitDepth, 8);
    EXPECT_EQ(header.colorType, format.colorType);
  }
}

// At 72 dpi a point is a pixel; marks on whole points cover whole pixels.
Page pageOfMarks(bool upsideDown) {
  Page page;
  page.upsideDown = upsideDown;
  page.marks.push_back(render::FilledRect{{100, 100, 20, 10}, {1, 0, 0}});
  page.marks.push_back(render::Line{200, 51, 260, 51, render::Stroke{2, render::kBlack, 6, 6}});
  page.marks.push_back(render::Frame{{300, 300, 50, 50}, render::Stroke{2, {0.7, 0.8, 0.95}}});
  return page;
}

TEST(PngImage, MarksLandWhereAskedInTheirColours) {
  const Decoded rgb(pngOf(pageOfMarks(false), render::PngOptions{72, true}));
  ASSERT_TRUE(rgb.ok());
  EXPECT_EQ(rgb.pixel(110, 105), 0xFF0000u);
  EXPECT_EQ(rgb.pixel(99, 105), 0xFFFFFFu);
  EXPECT_EQ(rgb.pixel(120, 105), 0xFFFFFFu);
  // Dashes of 6 points and gaps of 6 from x = 200, 2 points thick about y = 51.
  EXPECT_EQ(rgb.pixel(203, 50), 0x000000u);
  EXPECT_EQ(rgb.pixel(203, 51), 0x000000u);
  EXPECT_EQ(rgb.pixel(209, 50), 0xFFFFFFu);
  EXPECT_EQ(rgb.pixel(215, 50), 0x000000u);
  EXPECT_EQ(rgb.pixel(203, 53), 0xFFFFFFu);
  // The frame's edge is light blue (0.7, 0.8, 0.95 of 255, give or take
  // the rounding), its inside white.
  const std::uint32_t edge = rgb.pixel(325, 300);
  EXPECT_NEAR(static_cast<int>(edge >> 16), 179, 1);
  EXPECT_NEAR(static_cast<int>(edge >> 8 & 0xFF), 204, 1);
  EXPECT_NEAR(static_cast<int>(edge & 0xFF), 242, 1);
  EXPECT_EQ(rgb.pixel(325, 325), 0xFFFFFFu);

  // Gray is the luma of the colours: red is 0.299 of white.
  const Decoded gray(pngOf(pageOfMarks(false), render::PngOptions{72, false}));
  ASSERT_TRUE(gray.ok());
  EXPECT_EQ(gray.pixel(110, 105), 0x4C4C4Cu);  // 76
  EXPECT_EQ(gray.pixel(203, 50), 0x000000u);
  EXPECT_EQ(gray.pixel(99, 105), 0xFFFFFFu);
}

TEST(PngImage, AnUpsideDownPageHasItsMarksTurnedHalfRound) {
  const Decoded turned(pngOf(pageOfMarks(true), render::PngOptions{72, true}));
  ASSERT_TRUE(turned.ok());
  // The red box from (100, 100) to (120, 110) lands from (672, 502) to (692, 512).
  EXPECT_EQ(turned.pixel(682, 507), 0xFF0000u);
  EXPECT_EQ(turned.pixel(110, 105), 0xFFFFFFu);
  EXPECT_EQ(turned.pixel(693, 507), 0xFFFFFFu);
}

// 4 points of cell from 36 to 40.32 across and the baseline at 72: the
// glyph's ink lies inside it, above the baseline.
bool inkInCell(const Decoded& image, int dpiFactor) {
  const int x0 = 36 * dpiFactor, x1 = static_cast<int>(40.3 * dpiFactor);
  const int y0 = 64 * dpiFactor, y1 = 73 * dpiFactor;
  return !image.allWhite(x0, y0, x1, y1);
}

TEST(PngImage, ACharacterNoFontHoldsStillDrawsSomething) {
  const struct {
    const char* what;
    const char* text;
    bool drawn;
  } cases[] = {
      {"a letter", "A", true},
      {"a private-use code point of plane 16", "\U0010FFFD", true},
      {"an unassigned code point", "\u0378", true},
      {"a blank", " ", false},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.what);
    Page page;
    page.cells.push_back(render::CellText{36, 72, kCell, 1, one.text});
    const Decoded image(pngOf(page, render::PngOptions{144, false}));
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(inkInCell(image, 2), one.drawn);
  }
}

// Pages unlike each other: a word and a mark in another place on each.
std::vector<Page> variedPages() {
  std::vector<Page> pages;
  for (int i = 0; i < 8; ++i) {
    Page page;
    addWord(page, i, i, "side " + std::to_string(i + 1) + " \u00e9\u03a9\u2500");
    page.cells.push_back(cellAt(i, i + 1, "\u4e2d", 2));
    page.marks.push_back(render::Line{396, 0, 396, 612, render::Stroke{0.5, {0.7, 0.8, 0.95}, 4, 3}});
    page.marks.push_back(render::FilledRect{{10.0 * i, 500, 5, 5}, render::kBlack});
    page.upsideDown = i % 2 == 1;
    pages.push_back(std::move(page));
  }
  return pages;
}

TEST(PngImage, PagesDrawnOnTwoThreadsAreTheBytesOfOne) {
  const std::vector<Page> pages = variedPages();
  const render::PngOptions options{100, false};
  // A font set of their own, so that the threads meet every cluster for
  // the first time together.
  std::unique_ptr<render::FontSet> fresh;
  const render::Status opened = render::FontSet::open("DejaVu Sans Mono", &fresh);
  ASSERT_TRUE(opened.ok()) << opened.message();
  std::vector<std::string> parallel(pages.size());
  std::vector<std::string> errors(2);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = t; i < pages.size(); i += 2) {
        const render::Status drawn = render::renderPng(*fresh, pages[i], options, &parallel[i]);
        if (!drawn.ok()) errors[t] = drawn.message();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(errors, std::vector<std::string>(2));

  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string alone = pngOf(pages[i], options);
    EXPECT_FALSE(alone.empty());
    EXPECT_TRUE(parallel[i] == alone) << "page " << i + 1;
  }
  EXPECT_NE(parallel[0], parallel[1]);
}

}  // namespace
}  // namespace folix::testing
