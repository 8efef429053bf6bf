// What a stream prints: the glyphs of each physical side as it ends, and the
// jobs the sides belong to, handed to a SideSink in the order the printer
// takes them.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace folix::preview {

// All lengths are inches on the sheet as it lies under the logical page:
// x from its left edge, y from its top edge. Single precision is finer than
// a millionth of an inch across any sheet, and keeps a glyph in 16 bytes.
struct Glyph {
  float x = 0;  // left edge of the glyph's cell
  float baseline = 0;
  float cellWidth = 0;  // the horizontal motion index it was placed with
  char32_t character = 0;
};

// A rectangle the stream filled (a rule, a crop or fold mark), in the
// inches of a glyph: its top left corner and its size. Drawn in black,
// under the glyphs.
struct FilledArea {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
  friend bool operator==(const FilledArea&, const FilledArea&) = default;
};

// Where text was placed between a pair of horizontal margins, for guides.
struct TextFrame {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
  friend bool operator==(const TextFrame&, const TextFrame&) = default;
};

// A job keeps the frames of its first margin pairs only: a booklet has two,
// and a stream of thousands would make every side's guides a crowd.
inline constexpr std::size_t kFramesKept = 64;

struct Side {
  std::size_t job = 0;      // among the jobs that print, from 0
  std::string_view paper;   // "letter", "A4", ...
  double width = 0;         // across the logical page
  double height = 0;        // down the logical page
  bool upsideDown = false;  // a reverse orientation: drawn turned half round
  std::vector<Glyph> glyphs;
  std::vector<FilledArea> fills;  // in the order the stream filled them
};

// The sides between two resets: one run of a program that set the printer
// up, printed and reset it. Only jobs that print a side are reported.
struct JobShape {
  bool duplex = false;  // both sides of a sheet printed by the printer
  std::size_t sides = 0;
  std::vector<TextFrame> frames;  // margin pairs that held text, in first-use order
};

class SideSink {
 public:
  virtual ~SideSink() = default;
  // A side has been ejected; its glyphs are the sink's.
  virtual void sideEnded(Side&& side) = 0;
  // A job has ended (at a reset or at the end of the stream) after its last side.
  virtual void jobEnded(JobShape&& job) = 0;
};

}  // namespace folix::preview
