// Reads a PCL 5 printer stream as a printer would and records what lands on
// every physical side: each glyph with its cell and baseline. Only the
// commands a Folix booklet needs are understood; anything else stops the
// reading with the place and the bytes, so a preview never shows a guess.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preview/symbol_sets.h"

namespace folix::preview {

// All lengths are inches on the sheet as it lies under the logical page:
// x from its left edge, y from its top edge.
struct Glyph {
  double x = 0;  // left edge of the glyph's cell
  double baseline = 0;
  double cellWidth = 0;  // the horizontal motion index it was placed with
  char32_t character = 0;
};

// Where text was placed between a pair of horizontal margins, for guides.
struct TextFrame {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
  friend bool operator==(const TextFrame&, const TextFrame&) = default;
};

struct Side {
  std::string paper;        // "letter", "A4", ...
  double width = 0;         // across the logical page
  double height = 0;        // down the logical page
  bool upsideDown = false;  // a reverse orientation: drawn turned half round
  std::vector<Glyph> glyphs;
};

// The sides between two resets: one run of a program that set the printer
// up, printed and reset it.
struct Job {
  bool duplex = false;  // both sides of a sheet printed by the printer
  std::vector<Side> sides;
  std::vector<TextFrame> frames;  // margin pairs that held text, in first-use order
};

struct Preview {
  std::vector<Job> jobs;
};

// Paper through the printer. A duplex job takes one pass; a simplex job of
// two or more sides is a booklet printed in two passes (the second half of
// its sides goes on the backs of the first after the stack is reinserted).
// Either way two sides make a sheet.
struct Summary {
  std::size_t sides = 0;
  std::size_t sheets = 0;
  std::size_t passes = 0;
};

Summary summarize(const Preview& preview);

// Where and why the reading stopped.
struct StreamFault {
  std::size_t offset = 0;  // of the first byte of the command, from 0
  std::string bytes;       // the command's bytes up to where it went wrong
  std::string reason;
};

// "byte offset 1234: ESC *p100X (1B 2A 70 31 30 30 58): <reason>"
std::string describe(const StreamFault& fault);

struct Interpretation {
  Preview preview;  // complete when fault is empty
  std::optional<StreamFault> fault;
};

// defaultSet is the printer's own symbol set, in force after every reset
// until the stream selects another.
Interpretation interpretStream(std::string_view stream, SymbolSet defaultSet);

}  // namespace folix::preview
