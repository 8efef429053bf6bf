#include "render/png_encoder.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace folix::render {

namespace {

// Level 6 makes files as small as libpng's adaptive filters do; a faster
// level makes them half again as large for little gain.
constexpr int kLevel = 6;
// The filter named "Up": each byte less the byte above it.
constexpr unsigned char kUpFilter = 2;

void appendWord(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>((v >> 16) & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

void appendChunk(std::string& out, const char* type, const std::string& data) {
  appendWord(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.append(type, 4);
  out += data;
  const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
  appendWord(out, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))));
}

std::uint32_t pixelAt(const unsigned char* row, std::size_t x) {
  std::uint32_t pixel;
  std::memcpy(&pixel, row + 4 * x, 4);
  return pixel;
}

// One row of samples as the PNG holds them.
void samplesOf(const unsigned char* source, std::size_t width, PngPixels kind, unsigned char* row) {
  switch (kind) {
    case PngPixels::gray: std::memcpy(row, source, width); return;
    case PngPixels::ink:
      for (std::size_t x = 0; x < width; ++x) row[x] = static_cast<unsigned char>(255 - source[x]);
      return;
    case PngPixels::rgb:
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t pixel = pixelAt(source, x);
        row[3 * x] = static_cast<unsigned char>(pixel >> 16);
        row[3 * x + 1] = static_cast<unsigned char>(pixel >> 8);
        row[3 * x + 2] = static_cast<unsigned char>(pixel);
      }
      return;
    case PngPixels::rgbGray:
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t pixel = pixelAt(source, x);
        row[x] = lumaOf((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
      }
      return;
  }
}

}  // namespace

Status encodePng(const unsigned char* pixels, int width, int height, int stride, PngPixels kind, std::string* png) {
  png->clear();
  const bool gray = kind != PngPixels::rgb;
  const std::size_t channels = gray ? 1 : 3;
  const auto columns = static_cast<std::size_t>(width);
  const std::size_t rowBytes = columns * channels;
  std::vector<unsigned char> previous(rowBytes, 0);
  std::vector<unsigned char> row(rowBytes);
  std::vector<unsigned char> filtered(rowBytes + 1);

  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return Status::error("cannot start the compression of a PNG");
  }
  std::string idat;
  std::vector<unsigned char> out(1 << 16);
  auto pump = [&](int flush) {
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  };
  for (int y = 0; y < height; ++y) {
    samplesOf(pixels + static_cast<std::ptrdiff_t>(y) * stride, columns, kind, row.data());
    filtered[0] = kUpFilter;
    for (std::size_t i = 0; i < rowBytes; ++i) filtered[i + 1] = static_cast<unsigned char>(row[i] - previous[i]);
    previous.swap(row);
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    pump(Z_NO_FLUSH);
  }
  pump(Z_FINISH);
  deflateEnd(&z);

  std::string header;
  appendWord(header, static_cast<std::uint32_t>(width));
  appendWord(header, static_cast<std::uint32_t>(height));
  header += static_cast<char>(8);             // bits a sample
  header += static_cast<char>(gray ? 0 : 2);  // gray or RGB
  header += std::string(3, '\0');             // deflate, adaptive filters, no interlace
  png->assign("\x89PNG\r\n\x1A\n", 8);
  appendChunk(*png, "IHDR", header);
  appendChunk(*png, "IDAT", idat);
  appendChunk(*png, "IEND", "");
  return Status();
}

}  // namespace folix::render
