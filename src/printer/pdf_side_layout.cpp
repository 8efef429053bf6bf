#include "printer/pdf_side_layout.h"

#include <glib.h>

#include <algorithm>

#include "printer/pdf_geometry.h"
#include "text/cp437.h"

namespace folix {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;
// Glyphs struck on one cell: nroff's bold and underline need two, and a
// few more still read; past them a cell looks the same whatever comes.
constexpr int kMostGlyphsInCell = 4;

constexpr unsigned char kEscape = 0x1B;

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

void PdfSideLayout::startSide() {
  const pdf::SheetSize sheet = pdf::sheetSize(setup_.paper);
  page_.width = sheet.width;
  page_.height = sheet.height;
  page_.upsideDown = false;
  page_.marks.clear();
  page_.cells.clear();
  overprints_.clear();
  lastInCell_.assign(static_cast<std::size_t>(gridColumns_) * static_cast<std::size_t>(lastRow_ + 1), kNone);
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
}

void PdfSideLayout::headerLine(std::string_view line) {
  // The header goes to the printer as it is, without the page's filter.
  for (const char c : line) putByte(static_cast<unsigned char>(c));
  if (decoder_.midCharacter()) character(U'?', "?");
  decoder_.reset();
  flushCluster();
  carriageReturn();
  lineFeed();
  lineFeed();
}

void PdfSideLayout::text(std::string_view bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size;) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (isPlainAscii(byte) && columns_.betweenSequences() && !decoder_.midCharacter()) {
      // The bulk of a page: plain characters, one cell each.
      flushCluster();
      std::size_t end = i;
      while (end < size && isPlainAscii(static_cast<unsigned char>(bytes[end]))) ++end;
      columns_.advance(static_cast<std::int64_t>(end - i));
      // The last one may still take marks that follow it.
      for (; i + 1 < end; ++i) place(bytes.substr(i, 1), 1);
      character(static_cast<unsigned char>(bytes[i]), bytes.substr(i, 1));
      ++i;
      continue;
    }
    const ByteStep step = columns_.step(byte);
    ++i;
    switch (step.role) {
      case ByteRole::dropped:
      case ByteRole::held: break;
      case ByteRole::prints:
        if (byte == '\t') {
          flushCluster();
          blanks(step.next - step.column);
        } else {
          putCharacterByte(byte);
        }
        break;
      case ByteRole::control:
        if (setup_.utf8Text && byte >= 0x80) {
          putCharacterByte(byte);
        } else {
          putByte(byte);
          if (byte == '\n' || byte == '\f') columns_.startLine();
        }
        break;
    }
  }
}

void PdfSideLayout::endHalf() {
  if (decoder_.midCharacter()) character(U'?', "?");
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
      character(byte, std::string_view(&c, 1));
    } else {
      const std::string_view glyph = cp437Glyph(byte);
      character(codePointOf(glyph), glyph);
    }
    return;
  }
  for (;;) {
    switch (decoder_.feed(byte)) {
      case Utf8Decoder::Result::more: return;
      case Utf8Decoder::Result::character: {
        const char32_t c = decoder_.codePoint();
        // C1 controls are no characters to print; the PCL writer sends "?".
        if (isC1Control(c)) {
          character(U'?', "?");
        } else {
          std::string utf8;
          appendUtf8(utf8, c);
          character(c, utf8);
        }
        return;
      }
      case Utf8Decoder::Result::malformed: character(U'?', "?"); return;
      case Utf8Decoder::Result::malformedBefore: character(U'?', "?"); continue;
    }
  }
}

void PdfSideLayout::character(char32_t codePoint, std::string_view utf8) {
  if (!cluster_.empty()) {
    const bool secondIndicator = isRegionalIndicator(codePoint) && clusterRegionalIndicators_ == 1;
    if (clusterLast_ == kZeroWidthJoiner || secondIndicator || drawsOnThePrevious(codePoint)) {
      cluster_.append(utf8);
      clusterLast_ = codePoint;
      // A pair of regional indicators is a flag, as wide as an emoji.
      if (secondIndicator) {
        clusterRegionalIndicators_ = 2;
        clusterCells_ = 2;
      }
      return;
    }
    flushCluster();
  }
  cluster_.assign(utf8);
  clusterLast_ = codePoint;
  clusterRegionalIndicators_ = isRegionalIndicator(codePoint) ? 1 : 0;
  clusterCells_ = cellsFor(codePoint);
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
  if (text != " " && text != "\u00A0") addCell(text, cells);
  column_ += cells;
}

void PdfSideLayout::addCell(std::string_view text, int cells) {
  if (row_ > lastRow_) return;
  const std::size_t cell =
      static_cast<std::size_t>(row_) * static_cast<std::size_t>(gridColumns_) + static_cast<std::size_t>(column_);
  int struck = 0;
  for (std::uint32_t at = lastInCell_[cell]; at != kNone; at = overprints_[at], ++struck) {
    const render::CellText& drawn = page_.cells[at];
    if (drawn.cells == cells && drawn.text == text) return;
  }
  if (struck >= kMostGlyphsInCell) return;
  page_.cells.push_back(
      render::CellText{pdf::columnLeft(column_), pdf::baselineOf(row_), pdf::columnWidth, cells, std::string(text)});
  overprints_.push_back(lastInCell_[cell]);
  lastInCell_[cell] = static_cast<std::uint32_t>(page_.cells.size() - 1);
}

void PdfSideLayout::carriageReturn() { column_ = left_; }

void PdfSideLayout::lineFeed() { ++row_; }

void PdfSideLayout::backspace() { column_ = std::max(left_, column_ - 1); }

void PdfSideLayout::blanks(std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) place(" ", 1);
}

}  // namespace folix
