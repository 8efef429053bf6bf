#include "fuzz/fuzz_choices.h"

namespace folix::fuzz {

Choices choicesFrom(unsigned char bits) {
  Choices c;
  c.wrap = (bits & 0x01) != 0;
  c.duplex = (bits & 0x02) != 0;
  c.pageNumbers = (bits & 0x04) != 0;
  c.date = (bits & 0x08) != 0;
  c.fileName = (bits & 0x10) != 0;
  c.ignoredKeys = (bits >> 5) & 0x03;
  c.a4 = (bits & 0x80) != 0;
  return c;
}

void chooseSections(Choices& c, std::size_t textLength) {
  if (c.ignoredKeys == 3) c.sectionSheets = 1 + static_cast<int>(textLength % 3);
}

std::string describe(const Choices& c, std::size_t textLength) {
  std::string d = "text of " + std::to_string(textLength) + " bytes, options";
  if (c.wrap) d += " /W";
  if (c.duplex) d += " /X";
  if (c.pageNumbers) d += " /P";
  if (c.date) d += " /D";
  if (c.fileName) d += " /F";
  if (c.sectionSheets > 0) d += " /B" + std::to_string(c.sectionSheets);
  d += ", " + std::to_string(c.ignoredKeys) + " ignored keys";
  if (c.a4) d += ", A4 paper";
  return d;
}

}  // namespace folix::fuzz
