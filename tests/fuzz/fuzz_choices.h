// What the first byte of a fuzz input asks of its run.
#pragma once

#include <cstddef>
#include <string>

namespace folix::fuzz {

struct Choices {
  bool wrap = false;
  bool duplex = false;
  bool pageNumbers = false;
  bool date = false;
  bool fileName = false;
  int ignoredKeys = 0;
  bool a4 = false;
  // Sheets of a section (/B); 0 for one section.
  int sectionSheets = 0;

  bool header() const { return pageNumbers || date || fileName; }
};

// Bit 0 /W, bit 1 /X, bit 2 /P, bit 3 /D, bit 4 /F, bits 5-6 keys to
// ignore at the reinsert prompt, bit 7 A4 paper.
Choices choicesFrom(unsigned char bits);
// Three ignored keys ask for sections of 1 to 3 sheets as well, the size
// taken from the text's length so that every size is drawn.
void chooseSections(Choices& c, std::size_t textLength);
// The run in words, for the report of a broken rule.
std::string describe(const Choices& c, std::size_t textLength);

}  // namespace folix::fuzz
