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
// emoji takes two); other text prints its bytes 80 to FF as code page 437,
// the printer's own set. Rows below the sheet's last are not printed.
class PdfSideLayout {
 public:
  explicit PdfSideLayout(const PrintSetup& setup);

  // A new side: the page is empty, of the paper's size.
  void startSide();
  // Row 0 at the half's left margin; a page starts afresh.
  void startHalf(SheetHalf half);
  // The header line, then the cursor two rows down at the left margin.
  void headerLine(std::string_view line);
  // The page's next bytes.
  void text(std::string_view bytes);
  // The page's bytes are over: a character cut short prints as "?".
  void endHalf();

  // The side so far. The caller may take its cells (and leave an emptied
  // page in their place) once the side is over.
  render::Page& page() { return page_; }

 private:
  void putByte(unsigned char byte);
  void putCharacterByte(unsigned char byte);
  void character(char32_t codePoint, std::string_view utf8);
  void flushCluster();
  void place(std::string_view text, int cells);
  void addCell(std::string_view text, int cells);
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
  Utf8Decoder decoder_;
  // The cluster still open: later characters may join it.
  std::string cluster_;
  int clusterCells_ = 0;
  char32_t clusterLast_ = 0;
  int clusterRegionalIndicators_ = 0;
  render::Page page_;
  // For each cell of the sheet, the last of the glyphs drawn there (an
  // index of page_.cells, or none), chained through overprints_: the same
  // glyph struck twice is drawn once, and a cell takes a few glyphs at most,
  // so that no stream of backspaces grows a side without end.
  std::vector<std::uint32_t> lastInCell_;
  std::vector<std::uint32_t> overprints_;
};

}  // namespace folix
