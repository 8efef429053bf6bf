// The PNG bytes of a drawn side. Pages are mostly white: each row is
// filtered against the row above it (a white row becomes zeros) and
// deflated at a fast level, which makes files about as small as the
// general-purpose writers' in a fraction of their time.
#pragma once

#include <string>

namespace folix::preview {

enum class PngPixels {
  gray,  // one byte a pixel
  rgb,   // cairo's RGB24: four bytes a pixel in the processor's order, the top byte unused
};

// The error text goes to error when the image cannot be encoded.
std::string encodePng(const unsigned char* pixels, int width, int height, int stride, PngPixels kind,
                      std::string& error);

}  // namespace folix::preview
