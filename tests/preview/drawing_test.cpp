// The drawing of sides: PNGs read back by a decoder written from the PNG
// format itself (chunks, CRCs, zlib, the five row filters), a glyph found in
// its cell and nowhere else, and the pool that draws on many threads
// handing the drawings back in the order of the sides.
#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "preview/drawing_pool.h"
#include "preview/side_renderer.h"
#include "render/png_encoder.h"

namespace folix::preview {
namespace {

struct DecodedPng {
  std::uint32_t width = 0, height = 0;
  int colorType = -1;
  std::vector<std::uint8_t> samples;  // row after row, the filters undone
  std::string error;
};

std::uint32_t word(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
  return v;
}

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

DecodedPng decodePng(const std::string& png) {
  DecodedPng out;
  if (png.compare(0, 8, "\x89PNG\r\n\x1A\n", 8) != 0) return out.error = "no PNG signature", out;
  std::string compressed;
  bool ended = false;
  for (std::size_t at = 8; at < png.size();) {
    const std::uint32_t length = word(png, at);
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, length);
    const auto* crcBytes = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    if (crc32(0, crcBytes, length + 4) != word(png, at + 8 + length)) return out.error = "bad CRC of " + type, out;
    if (type == "IHDR") {
      out.width = word(data, 0);
      out.height = word(data, 4);
      if (data[8] != 8) return out.error = "not 8 bits a sample", out;
      out.colorType = data[9];
      if (data[10] != 0 || data[11] != 0 || data[12] != 0) return out.error = "unknown method or interlaced", out;
    } else if (type == "IDAT") {
      compressed += data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (!ended) return out.error = "no IEND", out;
  const std::size_t channels = out.colorType == 0 ? 1 : out.colorType == 2 ? 3 : 0;
  if (channels == 0) return out.error = "neither gray nor RGB", out;
  const std::size_t rowBytes = out.width * channels;
  std::vector<Bytef> raw((rowBytes + 1) * out.height + 1);
  uLongf rawLength = raw.size();
  if (uncompress(raw.data(), &rawLength, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) !=
          Z_OK ||
      rawLength != (rowBytes + 1) * out.height) {
    return out.error = "the image data does not inflate to its rows", out;
  }
  out.samples.resize(rowBytes * out.height);
  for (std::size_t y = 0; y < out.height; ++y) {
    const Bytef* in = raw.data() + y * (rowBytes + 1);
    std::uint8_t* row = out.samples.data() + y * rowBytes;
    const std::uint8_t* up = y > 0 ? row - rowBytes : nullptr;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= channels ? row[i - channels] : 0;
      const int b = up != nullptr ? up[i] : 0;
      const int c = up != nullptr && i >= channels ? up[i - channels] : 0;
      const int predictors[] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
      if (in[0] > 4) return out.error = "unknown filter", out;
      row[i] = static_cast<std::uint8_t>(in[i + 1] + predictors[in[0]]);
    }
  }
  return out;
}

std::string encoded(const void* pixels, int width, int height, int stride, render::PngPixels kind) {
  std::string png;
  const render::Status made =
      render::encodePng(static_cast<const unsigned char*>(pixels), width, height, stride, kind, &png);
  EXPECT_TRUE(made.ok()) << made.message();
  return png;
}

TEST(Drawing, PngsHoldThePixelsTheyWereGiven) {
  // Gray: a white row, a ramp, a row like the first; RGB from cairo's
  // four bytes a pixel (blue first on this processor's order).
  const std::vector<std::uint8_t> gray = {255, 255, 255, 255, 255, 0, 64, 128, 192, 255, 255, 255, 255, 255, 255};
  const DecodedPng g = decodePng(encoded(gray.data(), 5, 3, 5, render::PngPixels::gray));
  ASSERT_EQ(g.error, "");
  EXPECT_EQ(g.width, 5u);
  EXPECT_EQ(g.height, 3u);
  EXPECT_EQ(g.colorType, 0);
  EXPECT_EQ(g.samples, gray);

  const std::uint32_t pixels[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456, 0x00FFFFFF, 0x00000000};
  const DecodedPng rgb = decodePng(encoded(pixels, 3, 2, 12, render::PngPixels::rgb));
  ASSERT_EQ(rgb.error, "");
  EXPECT_EQ(rgb.colorType, 2);
  EXPECT_EQ(rgb.samples,
            (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 0x12, 0x34, 0x56, 255, 255, 255, 0, 0, 0}));

  // Ink (cairo's A8, rows padded to 8 bytes here) is gray paper less the
  // ink; the gray of RGB is its luma, 0.299 R + 0.587 G + 0.114 B rounded:
  // red 76.2, green 149.7, blue 29.1, 0x123456 45.7.
  const std::vector<std::uint8_t> ink = {0, 255, 1, 128, 9, 9, 9, 9, 200, 0, 0, 54, 9, 9, 9, 9};
  const DecodedPng i = decodePng(encoded(ink.data(), 4, 2, 8, render::PngPixels::ink));
  ASSERT_EQ(i.error, "");
  EXPECT_EQ(i.colorType, 0);
  EXPECT_EQ(i.samples, (std::vector<std::uint8_t>{255, 0, 254, 127, 55, 255, 255, 201}));
  const DecodedPng luma = decodePng(encoded(pixels, 3, 2, 12, render::PngPixels::rgbGray));
  ASSERT_EQ(luma.error, "");
  EXPECT_EQ(luma.colorType, 0);
  EXPECT_EQ(luma.samples, (std::vector<std::uint8_t>{76, 150, 29, 46, 255, 0}));
}

TEST(Drawing, AGlyphInksItsCellAndNothingElse) {
  std::unique_ptr<render::FontSet> fonts;
  const render::Status opened = render::FontSet::open("DejaVu Sans Mono", &fonts);
  ASSERT_TRUE(opened.ok()) << opened.message();
  // A letter-size landscape side with one M in the cell at 1 in, 1 in
  // (baseline) of a tenth of an inch, drawn at 100 dpi: 1100 x 850 pixels.
  Side side;
  side.paper = "letter";
  side.width = 11;
  side.height = 8.5;
  side.glyphs.push_back(Glyph{1.0f, 1.0f, 0.1f, U'M'});
  for (const bool color : {false, true}) {
    SCOPED_TRACE(color ? "RGB" : "gray");
    DrawOptions options;
    options.dpi = 100;
    options.color = color;
    const PngImage image = pngOfSide(side, {}, *fonts, options);
    ASSERT_EQ(image.error, "");
    const DecodedPng png = decodePng(image.bytes);
    ASSERT_EQ(png.error, "");
    ASSERT_EQ(png.width, 1100u);
    ASSERT_EQ(png.height, 850u);
    EXPECT_EQ(png.colorType, color ? 2 : 0);
    const std::size_t channels = color ? 3 : 1;
    // The cell runs from x 100 to 110. Its glyph's em is the cell over the
    // font's advance (0.602 em in DejaVu Sans Mono): 16.6 pixels, which a
    // capital does not rise above the baseline at y 100. A pixel of slack.
    std::size_t inked = 0;
    for (std::size_t y = 0; y < png.height; ++y) {
      for (std::size_t x = 0; x < png.width; ++x) {
        const std::uint8_t* p = &png.samples[(y * png.width + x) * channels];
        if (color) {
          ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << "ink is black on white";
        }
        if (p[0] == 255) continue;
        EXPECT_TRUE(x >= 99 && x <= 111 && y >= 83 && y <= 101) << "ink at " << x << ", " << y;
        if (p[0] < 128) ++inked;
      }
    }
    EXPECT_GT(inked, 20u);
  }
}

// A filled area of the stream (a rule, a crop mark) is black on exactly
// its pixels, on the sheet as it lies or turned half round with the side.
TEST(Drawing, AFilledAreaInksItsPixelsAndNothingElse) {
  std::unique_ptr<render::FontSet> fonts;
  const render::Status opened = render::FontSet::open("DejaVu Sans Mono", &fonts);
  ASSERT_TRUE(opened.ok()) << opened.message();
  // Half an inch by two hundredths at 5 in, 5 in: at 100 dpi the pixels
  // from x 500 to 549 and y 500 to 501, or 550 to 599 and 348 to 349 on an
  // 1100 x 850 image turned half round.
  for (const bool upsideDown : {false, true}) {
    SCOPED_TRACE(upsideDown ? "upside down" : "upright");
    Side side;
    side.width = 11;
    side.height = 8.5;
    side.upsideDown = upsideDown;
    side.fills.push_back(FilledArea{5.0f, 5.0f, 0.5f, 0.02f});
    DrawOptions options;
    options.dpi = 100;
    const PngImage image = pngOfSide(side, {}, *fonts, options);
    ASSERT_EQ(image.error, "");
    const DecodedPng png = decodePng(image.bytes);
    ASSERT_EQ(png.error, "");
    ASSERT_EQ(png.width, 1100u);
    ASSERT_EQ(png.height, 850u);
    const std::size_t left = upsideDown ? 550 : 500, top = upsideDown ? 348 : 500;
    std::size_t inked = 0;
    for (std::size_t y = 0; y < png.height; ++y) {
      for (std::size_t x = 0; x < png.width; ++x) {
        const bool inside = x >= left && x < left + 50 && y >= top && y < top + 2;
        const std::uint8_t sample = png.samples[y * png.width + x];
        if (sample != (inside ? 0 : 255)) {
          ADD_FAILURE() << "pixel " << x << ", " << y << " is " << int{sample};
          return;
        }
        inked += inside ? 1 : 0;
      }
    }
    EXPECT_EQ(inked, 100u);
  }
}

TEST(Drawing, ThePoolHandsTheDrawingsBackInOrder) {
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::vector<std::size_t> written;
    DrawingPool pool(
        threads, 1000,
        [](const Side& side) {
          // Later sides draw sooner, so that they finish first.
          std::this_thread::sleep_for(std::chrono::microseconds(200 * (50 - side.job)));
          return PngImage{std::to_string(side.job), ""};
        },
        [&](std::size_t number, PngImage&& image) {
          EXPECT_EQ(image.bytes, std::to_string(number));
          written.push_back(number);
          return true;
        });
    for (std::size_t n = 0; n < 50; ++n) {
      Side side;
      side.job = n;
      ASSERT_TRUE(pool.submit(std::move(side)));
    }
    ASSERT_TRUE(pool.finish());
    std::vector<std::size_t> expected(50);
    for (std::size_t n = 0; n < 50; ++n) expected[n] = n;
    EXPECT_EQ(written, expected);
  }
}

TEST(Drawing, AFailedWriteStopsThePool) {
  std::atomic<int> drawn{0};
  DrawingPool pool(
      4, 1000,
      [&](const Side&) {
        ++drawn;
        return PngImage{};
      },
      [](std::size_t number, PngImage&&) { return number < 3; });
  bool accepted = true;
  std::size_t handed = 0;
  while (accepted && handed < 1000) {
    accepted = pool.submit(Side{});
    ++handed;
  }
  EXPECT_FALSE(accepted && pool.finish());
  // Only the few sides the pool holds at once were handed in past the failure.
  EXPECT_LT(handed, 3u + 2 * 4 + 2);
  EXPECT_LE(drawn.load(), static_cast<int>(handed));
}

}  // namespace
}  // namespace folix::preview
