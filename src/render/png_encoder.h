// The PNG bytes of a drawn image. Pages are mostly white: each row is
// filtered against the row above it (a white row becomes zeros) and
// deflated at zlib's default level, which makes files about as small as
// the general-purpose writers' (which try every filter on every row) in a
// fraction of their time.
#pragma once

#include <string>

#include "render/status.h"

namespace folix::render {

// How the pixels handed in are laid out, and what the PNG holds.
enum class PngPixels {
  gray,     // one byte a pixel, the gray sample itself: an 8-bit gray PNG
  ink,      // one byte a pixel, the ink (cairo's A8: 0 paper, 255 black): an 8-bit gray PNG of 255 less it
  rgb,      // cairo's RGB24, four bytes a pixel in the processor's order, the top byte unused: an RGB PNG
  rgbGray,  // cairo's RGB24: an 8-bit gray PNG of each pixel's luma (Rec. 601), rounded
};

// The luma of an 8-bit colour as rgbGray gives it.
inline unsigned char lumaOf(unsigned red, unsigned green, unsigned blue) {
  return static_cast<unsigned char>((299 * red + 587 * green + 114 * blue + 500) / 1000);
}

// Replaces *png with the PNG of the width x height pixels, rows stride
// bytes apart. On failure (zlib cannot start) *png is left empty.
Status encodePng(const unsigned char* pixels, int width, int height, int stride, PngPixels kind, std::string* png);

}  // namespace folix::render
