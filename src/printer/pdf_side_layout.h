// One side of a PDF booklet as the PCL printer would print the same job:
// each half's bytes are placed cell by cell where the PCL writer's stream
// puts them, so that a PDF page and the printed sheet match.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer_language.h"
#include "render/page.h"
#include "text/columns.h"
#include "text/utf8.h"

namespace folix {

// What the printer does with a half's bytes, as the PCL writer sends them:
// tabs as blanks to the next multiple of 8 and terminal colour sequences
// left out (as text/columns.h counts them); a carriage return to the half's
// left margin; a line feed down a row (and to the left margin when the text
// has Unix line ends); a backspace one column back, not past the left
// margin, so that a later character overprints; a character that would
// cross the half's right margin goes on at the start of the next row with
// wrapLines, and is not printed otherwise (the cursor stays); other control
// bytes do nothing. UTF-8 text prints character by character in the fonts
// that have them (a character with marks joined to it, or an emoji
// sequence, is one cluster in one cell; an East Asian wide character or an
// emoji takes two; a cluster keeps its first 64 bytes); other text prints
// its bytes 80 to FF as code page 437, the printer's own set. Rows below the
// sheet's last are not printed.
// A side as the layout keeps it: each glyph's cell and text, packed, so
// that sides waiting to be drawn take little room.
class PdfSideCells {
 public:
  // Refills *page with the side, in points, its cells in the order they
  // were printed.
  void fill(render::Page* page) const;
  std::size_t glyphCount() const { return glyphs_.size(); }

 private:
  friend class PdfSideLayout;
  struct Glyph {
    std::uint16_t column;
    std::uint16_t row;
    std::uint8_t cells;
    std::uint8_t length;  // of its text
    std::uint32_t text;   // where its text starts in texts_
  };

  PaperSize paper_ = PaperSize::letter;
  // Where the side's placement moves each half's text, in points, as the
  // PCL printer's units round it; its marks, in the same units.
  double leftShift_ = 0;
  double rightShift_ = 0;
  double shiftDown_ = 0;
  std::vector<render::FilledRect> marks_;
  std::vector<Glyph> glyphs_;
  std::string texts_;
};

class PdfSideLayout {
 public:
  explicit PdfSideLayout(const PrintSetup& setup);

  // A new side, empty, its halves where the paper table puts them.
  void startSide();
  // The side's halves moved, and its marks, as placement asks.
  void placeSide(const SidePlacement& placement);
  // Row 0 at the half's left margin; a page starts afresh.
  void startHalf(SheetHalf half);
  // The header line, then the cursor two rows down at the left margin.
  void headerLine(std::string_view line);
  // The page's next bytes.
  void text(std::string_view bytes);
  // The page's bytes are over: a character cut short prints as "?".
  void endHalf();

  // The side so far.
  const PdfSideCells& side() const { return side_; }
  // The side, once it is over; the layout is then empty until startSide.
  PdfSideCells takeSide();

 private:
  void putByte(unsigned char byte);
  void putCharacterByte(unsigned char byte);
  // The steps of the column rule over bytes that hold whole characters.
  void textSteps(std::string_view bytes);
  void utf8Character(char32_t codePoint);
  void character(char32_t codePoint, std::string_view utf8, int cells);
  void flushCluster();
  void place(std::string_view text, int cells);
  // place for each of a run of printable ASCII characters.
  void placeRun(std::string_view run);
  void addGlyph(std::string_view text, int cells);
  std::size_t cellAt(int row, int column) const;
  void carriageReturn();
  void lineFeed();
  void backspace();
  void blanks(std::int64_t count);

  PrintSetup setup_;
  int lastRow_;
  int gridColumns_;
  // The half's first column and one past its last.
  int left_ = 0;
  int rightEdge_ = 0;
  int column_ = 0;
  int row_ = 0;
  ColumnCounter columns_;
  // The header line's decoder.
  Utf8Decoder decoder_;
  // The start of a character that the next bytes of the page finish.
  std::string pending_;
  // The cluster still open: later characters may join it.
  std::string cluster_;
  int clusterCells_ = 0;
  char32_t clusterLast_ = 0;
  int clusterRegionalIndicators_ = 0;
  PdfSideCells side_;
  std::size_t roomForGlyphs_ = 0;
  // For each cell of the sheet, the last of the glyphs struck there (an
  // index of the side's glyphs, or none), chained through overprints_: the
  // same glyph struck twice is drawn once, and a cell takes a few glyphs at
  // most, so that no stream of backspaces grows a side without end.
  std::vector<std::uint32_t> lastInCell_;
  std::vector<std::uint32_t> overprints_;
};

}  // namespace folix
