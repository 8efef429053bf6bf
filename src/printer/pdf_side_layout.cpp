#include "printer/pdf_side_layout.h"

#include <glib.h>

#include <algorithm>

#include "printer/pdf_geometry.h"
#include "text/cp437.h"
#include "text/page_characters.h"

namespace folix {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;
// Glyphs struck on one cell: nroff's bold and underline need two, and a
// few more still read; past them a cell looks the same whatever comes.
constexpr int kMostGlyphsInCell = 4;

constexpr unsigned char kEscape = 0x1B;
// Enough for any emoji sequence and a letter with several marks; marks
// past it would only blot the cell.
constexpr std::size_t kMostClusterBytes = 64;

const PaperType& paperOf(PaperSize size) {
  for (const PaperType& type : paperTypes) {
    if (type.size == size) return type;
  }
  return paperTypes[0];
}

bool isPlainAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool isEmojiModifier(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
constexpr char32_t kZeroWidthJoiner = 0x200D;

// Marks, joiners, variation selectors and the like draw on the character
// before them.
bool drawsOnThePrevious(char32_t c) {
  return g_unichar_iszerowidth(static_cast<gunichar>(c)) || g_unichar_ismark(static_cast<gunichar>(c)) ||
         isEmojiModifier(c);
}

}  // namespace

PdfSideLayout::PdfSideLayout(const PrintSetup& setup)
    : setup_(setup),
      lastRow_(pdf::lastRow(setup.paper)),
      gridColumns_(paperOf(setup.paper).lastColumn + 1),
      columns_(setup.utf8Text) {
  startSide();
}

void PdfSideCells::fill(render::Page* page) const {
  const pdf::SheetSize sheet = pdf::sheetSize(paper_);
  page->width = sheet.width;
  page->height = sheet.height;
  page->upsideDown = false;
  page->marks.assign(marks_.begin(), marks_.end());
  page->cells.resize(glyphs_.size());
  // The halves' columns never meet: a glyph's column says its half.
  const int rightHalf = paperOf(paper_).rightHalf;
  for (std::size_t i = 0; i < glyphs_.size(); ++i) {
    const Glyph& glyph = glyphs_[i];
    render::CellText& cell = page->cells[i];
    cell.x = pdf::columnLeft(glyph.column) + (glyph.column >= rightHalf ? rightShift_ : leftShift_);
    cell.baseline = pdf::baselineOf(glyph.row) + shiftDown_;
    cell.cellWidth = pdf::columnWidth;
    cell.cells = glyph.cells;
    cell.text.assign(texts_, glyph.text, glyph.length);
  }
}

void PdfSideLayout::startSide() {
  side_.paper_ = setup_.paper;
  side_.leftShift_ = 0;
  side_.rightShift_ = 0;
  side_.shiftDown_ = 0;
  side_.marks_.clear();
  side_.glyphs_.clear();
  side_.texts_.clear();
  // A side is much like the one before it.
  side_.glyphs_.reserve(roomForGlyphs_);
  side_.texts_.reserve(roomForGlyphs_);
  overprints_.clear();
  lastInCell_.assign(static_cast<std::size_t>(gridColumns_) * static_cast<std::size_t>(lastRow_ + 1), kNone);
}

void PdfSideLayout::placeSide(const SidePlacement& placement) {
  const PaperType& paper = paperOf(setup_.paper);
  // The PCL printer keeps an unmoved half in its columns and rounds a
  // moved one's margin to its units.
  const auto shiftOf = [](int first, double shift) {
    if (shift == 0) return 0.0;
    const double left = placement::halfLeftUnits(first, shift) / placement::marginUnitsPerInch;
    return (left - first / placement::columnsPerInch) * pdf::pointsPerInch;
  };
  side_.leftShift_ = shiftOf(paper.leftHalf, placement.leftHalfShift);
  side_.rightShift_ = shiftOf(paper.rightHalf, placement.rightHalfShift);
  side_.shiftDown_ = placement::decipoints(placement.shiftDown) / placement::decipointsPerInch * pdf::pointsPerInch;
  side_.marks_.clear();
  const auto points = [](int units) { return units / placement::unitsPerInch * pdf::pointsPerInch; };
  for (const SheetRectangle& mark : placement.marks) {
    render::FilledRect filled;
    filled.rect.x = pdf::firstColumnLeft + points(placement::units(mark.x - placement::logicalPageLeft));
    filled.rect.y = pdf::pointsPerInch * placement::topMargin + points(placement::units(mark.y - placement::topMargin));
    filled.rect.width = points(placement::units(mark.width));
    filled.rect.height = points(placement::units(mark.height));
    side_.marks_.push_back(filled);
  }
}

PdfSideCells PdfSideLayout::takeSide() {
  roomForGlyphs_ = side_.glyphs_.size();
  PdfSideCells taken = std::move(side_);
  side_ = PdfSideCells();
  return taken;
}

void PdfSideLayout::startHalf(SheetHalf half) {
  const PaperType& paper = paperOf(setup_.paper);
  left_ = half == SheetHalf::right ? paper.rightHalf : paper.leftHalf;
  rightEdge_ = left_ + halfColumns + 1;
  column_ = left_;
  row_ = 0;
  columns_.startLine();
  decoder_.reset();
  cluster_.clear();
  pending_.clear();
}

void PdfSideLayout::headerLine(std::string_view line) {
  // The header goes to the printer as it is, without the page's filter.
  for (const char c : line) putByte(static_cast<unsigned char>(c));
  if (decoder_.midCharacter()) character(U'?', "?", 1);
  decoder_.reset();
  flushCluster();
  carriageReturn();
  lineFeed();
  lineFeed();
}

void PdfSideLayout::text(std::string_view bytes) {
  if (!setup_.utf8Text) {
    textSteps(bytes);
    return;
  }
  // The column rule steps whole characters: one cut off at the end of these
  // bytes waits for the rest of it.
  if (pending_.empty()) {
    const std::size_t whole = utf8CompleteLength(bytes);
    pending_.assign(bytes.substr(whole));
    textSteps(bytes.substr(0, whole));
    return;
  }
  std::string joined = std::move(pending_);
  joined.append(bytes);
  const std::size_t whole = utf8CompleteLength(joined);
  pending_.assign(joined, whole);
  textSteps(std::string_view(joined).substr(0, whole));
}

void PdfSideLayout::textSteps(std::string_view bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size;) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (isPlainAscii(byte) && columns_.betweenSequences()) {
      // The bulk of a page: plain characters, one cell each.
      flushCluster();
      std::size_t end = i;
      while (end < size && isPlainAscii(static_cast<unsigned char>(bytes[end]))) ++end;
      columns_.advance(static_cast<std::int64_t>(end - i));
      // The last one may still take marks that follow it.
      placeRun(bytes.substr(i, end - 1 - i));
      character(static_cast<unsigned char>(bytes[end - 1]), bytes.substr(end - 1, 1), 1);
      i = end;
      continue;
    }
    const ByteStep step = columns_.step(bytes, i);
    i += step.length;
    switch (step.role) {
      case ByteRole::dropped:
        // As the printer language's text filter, which composes no mark
        // across what it leaves out.
        flushCluster();
        break;
      case ByteRole::prints:
        if (byte == '\t') {
          flushCluster();
          blanks(step.next - step.column);
        } else if (!setup_.utf8Text) {
          putCharacterByte(byte);
        } else if (step.character == kStrayByte) {
          character(U'?', "?", 1);
        } else if (step.character != 0) {
          utf8Character(step.character);
        } else {
          putCharacterByte(byte);
        }
        break;
      case ByteRole::control:
        putByte(byte);
        if (byte == '\n' || byte == '\f') columns_.startLine();
        break;
    }
  }
}

void PdfSideLayout::endHalf() {
  // A character cut short: its bytes are stray, each a "?".
  const std::string cut = std::move(pending_);
  pending_.clear();
  textSteps(cut);
  if (decoder_.midCharacter()) character(U'?', "?", 1);
  decoder_.reset();
  flushCluster();
  columns_.startLine();
}

void PdfSideLayout::putByte(unsigned char byte) {
  switch (byte) {
    case '\r':
      flushCluster();
      carriageReturn();
      return;
    case '\n':
      flushCluster();
      // With Unix line ends the printer is told to take a line feed as
      // CR LF.
      if (setup_.bareLineFeeds) carriageReturn();
      lineFeed();
      return;
    case '\b':
      flushCluster();
      backspace();
      return;
    default: break;
  }
  // An ESC that went to the printer, and every other control, prints
  // nothing (a form feed never comes: the page ends before it).
  if (byte < 0x20 || byte == 0x7F || byte == kEscape) {
    flushCluster();
    return;
  }
  putCharacterByte(byte);
}

void PdfSideLayout::putCharacterByte(unsigned char byte) {
  if (!setup_.utf8Text) {
    if (byte < 0x80) {
      const char c = static_cast<char>(byte);
      character(byte, std::string_view(&c, 1), 1);
    } else {
      const std::string_view glyph = cp437Glyph(byte);
      character(codePointOf(glyph), glyph, 1);
    }
    return;
  }
  for (;;) {
    switch (decoder_.feed(byte)) {
      case Utf8Decoder::Result::more: return;
      case Utf8Decoder::Result::character: {
        utf8Character(decoder_.codePoint());
        return;
      }
      case Utf8Decoder::Result::malformed: character(U'?', "?", 1); return;
      case Utf8Decoder::Result::malformedBefore: character(U'?', "?", 1); continue;
    }
  }
}

void PdfSideLayout::utf8Character(char32_t c) {
  // The real character, over the columns the printer language gives what
  // prints of it: a wide one two, a stand-in such as "<-" its length.
  const PrintedForm form = printedFormOf(c);
  if (form.rendering == Rendering::controlLeftOut) {
    flushCluster();
    return;
  }
  std::string utf8;
  appendUtf8(utf8, c);
  if (form.columns() == 0) {
    // A mark, a joiner, a variation selector draws on the character before
    // it; with none before it, or a zero-width space or non-joiner, a word
    // joiner or a byte-order mark, nothing is drawn.
    const bool spaceOrMark = c == 0x200B || c == 0x200C || c == 0x2060 || c == 0xFEFF;
    if (cluster_.empty() || spaceOrMark) return;
    if (cluster_.size() + utf8.size() <= kMostClusterBytes) cluster_.append(utf8);
    clusterLast_ = c;
    return;
  }
  character(c, utf8, form.columns());
}

void PdfSideLayout::character(char32_t codePoint, std::string_view utf8, int cells) {
  if (!cluster_.empty()) {
    const bool secondIndicator = isRegionalIndicator(codePoint) && clusterRegionalIndicators_ == 1;
    if (clusterLast_ == kZeroWidthJoiner || secondIndicator || drawsOnThePrevious(codePoint)) {
      if (cluster_.size() + utf8.size() <= kMostClusterBytes) cluster_.append(utf8);
      clusterLast_ = codePoint;
      if (secondIndicator) clusterRegionalIndicators_ = 2;
      // The cluster keeps the columns of all its parts, as the printer
      // language counts them.
      clusterCells_ += cells;
      return;
    }
    flushCluster();
  }
  cluster_.assign(utf8);
  clusterLast_ = codePoint;
  clusterRegionalIndicators_ = isRegionalIndicator(codePoint) ? 1 : 0;
  clusterCells_ = cells;
}

void PdfSideLayout::flushCluster() {
  if (cluster_.empty()) return;
  place(cluster_, clusterCells_);
  cluster_.clear();
}

void PdfSideLayout::place(std::string_view text, int cells) {
  if (column_ + cells > rightEdge_) {
    // Clipped, or wrapped by the printer's end-of-line wrap.
    if (!setup_.wrapLines) return;
    carriageReturn();
    lineFeed();
  }
  addGlyph(text, cells);
  column_ += cells;
}

void PdfSideLayout::placeRun(std::string_view run) {
  while (!run.empty()) {
    if (column_ >= rightEdge_) {
      if (!setup_.wrapLines) return;
      carriageReturn();
      lineFeed();
    }
    const std::size_t fits = std::min(run.size(), static_cast<std::size_t>(rightEdge_ - column_));
    if (row_ <= lastRow_) {
      for (std::size_t k = 0; k < fits; ++k) {
        const std::size_t cell = cellAt(row_, column_ + static_cast<int>(k));
        if (lastInCell_[cell] == kNone) {
          // Most cells: nothing struck there yet.
          lastInCell_[cell] = static_cast<std::uint32_t>(side_.glyphs_.size());
          side_.glyphs_.push_back(PdfSideCells::Glyph{static_cast<std::uint16_t>(column_ + static_cast<int>(k)),
                                                      static_cast<std::uint16_t>(row_), 1, 1,
                                                      static_cast<std::uint32_t>(side_.texts_.size())});
          side_.texts_.push_back(run[k]);
          overprints_.push_back(kNone);
        } else {
          const int column = column_;
          column_ += static_cast<int>(k);
          addGlyph(run.substr(k, 1), 1);
          column_ = column;
        }
      }
    }
    column_ += static_cast<int>(fits);
    run.remove_prefix(fits);
  }
}

std::size_t PdfSideLayout::cellAt(int row, int column) const {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(gridColumns_) + static_cast<std::size_t>(column);
}

void PdfSideLayout::addGlyph(std::string_view text, int cells) {
  if (row_ > lastRow_) return;
  const std::size_t cell = cellAt(row_, column_);
  // A blank is a glyph only in a cell of its own: it keeps a row's glyphs
  // one run, and a glyph struck later takes its place.
  const bool blank = text == " ";
  if (const std::uint32_t last = lastInCell_[cell]; last != kNone) {
    if (blank) return;
    PdfSideCells::Glyph& alone = side_.glyphs_[last];
    if (overprints_[last] == kNone && alone.length == 1 && side_.texts_[alone.text] == ' ') {
      alone =
          PdfSideCells::Glyph{alone.column, alone.row, static_cast<std::uint8_t>(cells),
                              static_cast<std::uint8_t>(text.size()), static_cast<std::uint32_t>(side_.texts_.size())};
      side_.texts_.append(text);
      return;
    }
  }
  int struck = 0;
  for (std::uint32_t at = lastInCell_[cell]; at != kNone; at = overprints_[at], ++struck) {
    const PdfSideCells::Glyph& drawn = side_.glyphs_[at];
    if (drawn.cells == cells && std::string_view(side_.texts_).substr(drawn.text, drawn.length) == text) return;
  }
  if (struck >= kMostGlyphsInCell) return;
  side_.glyphs_.push_back(PdfSideCells::Glyph{static_cast<std::uint16_t>(column_), static_cast<std::uint16_t>(row_),
                                              static_cast<std::uint8_t>(cells), static_cast<std::uint8_t>(text.size()),
                                              static_cast<std::uint32_t>(side_.texts_.size())});
  side_.texts_.append(text);
  overprints_.push_back(lastInCell_[cell]);
  lastInCell_[cell] = static_cast<std::uint32_t>(side_.glyphs_.size() - 1);
}

void PdfSideLayout::carriageReturn() { column_ = left_; }

void PdfSideLayout::lineFeed() { ++row_; }

void PdfSideLayout::backspace() { column_ = std::max(left_, column_ - 1); }

void PdfSideLayout::blanks(std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) place(" ", 1);
}

}  // namespace folix
