#include "fuzz/page_model.h"

#include <algorithm>
#include <string>
#include <vector>

#include <xxhash.h>

#include "fuzz/broken_rule.h"
#include "fuzz/utf8_model.h"

namespace folix::fuzz {

namespace {

// The length of the escape form that starts with the ESC at text[at], as
// ECMA-48 writes them: ESC "[" parameters 20-3F and a final 40-7E; ESC
// intermediates 20-2F and a final 30-7E; ESC and one byte 30-7E; the
// strings ESC "]" (to BEL or ESC "\") and ESC "P", "X", "^", "_" (to ESC
// "\"). A form stops before the byte that does not belong to it, and
// before every line feed and form feed; an ESC alone is a form of 1.
std::size_t escapeFormLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const auto lineEnd = [&](std::size_t k) { return text[k] == lineFeed || text[k] == formFeed; };
  std::size_t j = at + 1;
  if (j == text.size() || lineEnd(j)) return 1;
  const unsigned char first = byte(j);
  if (first == '[') {
    ++j;
    while (j < text.size() && byte(j) >= 0x20 && byte(j) <= 0x3F) ++j;
    if (j < text.size() && byte(j) >= 0x40 && byte(j) <= 0x7E) ++j;
    return j - at;
  }
  if (first == ']' || first == 'P' || first == 'X' || first == '^' || first == '_') {
    for (++j; j < text.size() && !lineEnd(j); ++j) {
      if (first == ']' && byte(j) == 0x07) return j + 1 - at;
      if (byte(j) == 0x1B) return j + 1 < text.size() && text[j + 1] == '\\' ? j + 2 - at : j - at;
    }
    return j - at;
  }
  if (first >= 0x20 && first <= 0x2F) {
    while (j < text.size() && byte(j) >= 0x20 && byte(j) <= 0x2F) ++j;
    if (j < text.size() && byte(j) >= 0x30 && byte(j) <= 0x7E) ++j;
    return j - at;
  }
  if (first >= 0x30 && first <= 0x7E) return 2;
  return 1;
}

// Where the printer puts the bytes of a line: a character one column (a
// UTF-8 character the columns of what prints of it, a stray byte one, when
// the text goes out transcoded), a tab to the next multiple of 8, a
// backspace back one but not below 0, a carriage return back to 0; a byte
// that never reaches the printer nothing at all.
class LineWalk {
 public:
  // True when b prints; from and to are then the columns it takes.
  bool feed(unsigned char b, bool omitted, std::int64_t& from, std::int64_t& to) {
    from = to = column_;
    if (omitted) return false;
    bool prints = false;
    if (b == '\t') {
      column_ += 8 - column_ % 8;
      prints = true;
    } else if (b == '\b') {
      if (column_ > 0) --column_;
    } else if (b == '\r') {
      column_ = 0;
    } else if (b >= 0x20 && b != 0x7F) {
      ++column_;
      prints = true;
    }
    to = column_;
    width_ = std::max(width_, column_);
    return prints;
  }
  // A character of UTF-8 text beyond ASCII, or a stray byte: it prints.
  bool feedCharacter(int columns, std::int64_t& from, std::int64_t& to) {
    from = column_;
    column_ += columns;
    to = column_;
    width_ = std::max(width_, column_);
    return true;
  }
  // The byte of text at i, or in UTF-8 text the character that starts
  // there; the bytes it took.
  std::size_t step(std::string_view text, std::size_t i, bool omitted, bool utf8, std::int64_t& from, std::int64_t& to,
                   bool& prints) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (utf8 && b >= 0x80 && !omitted) {
      const Utf8Unit unit = utf8UnitAt(text, i);
      prints = feedCharacter(unit.stray ? 1 : columnsOf(unit.codePoint), from, to);
      return unit.length;
    }
    prints = feed(b, omitted, from, to);
    return 1;
  }
  void newLine() { column_ = width_ = 0; }
  std::int64_t width() const { return width_; }

 private:
  std::int64_t column_ = 0;
  std::int64_t width_ = 0;
};

std::int64_t rowsOfLine(std::int64_t width, bool wrap) {
  if (!wrap || width <= rowWidth) return 1;
  return (width + rowWidth - 1) / rowWidth;
}

enum class PageEnd { nothing, atLineFeed, atFormFeed, insideLine };

// How one page's bytes fill the rows of a half.
struct PageShape {
  std::int64_t rows = 0;
  // Rows of the lines the page holds whole (ended on it).
  std::int64_t wholeLineRows = 0;
  PageEnd end = PageEnd::nothing;
  // The page had filled all its rows before its last byte, other than a
  // form feed right after its 66th row.
  bool fullBeforeEnd = false;
  // A form feed that is not the page's last byte.
  bool innerFormFeed = false;
  // The walk at the page's end, to see where the next byte would print.
  LineWalk walk;
};

PageShape shapeOf(std::string_view page, const std::vector<bool>& omitted, bool wrap, bool utf8) {
  PageShape shape;
  std::int64_t ignored = 0;
  bool partLine = false;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const char c = page[i];
    const bool last = i + 1 == page.size();
    if (c == formFeed) {
      if (!last) shape.innerFormFeed = true;
      // A wrapped line ended by a form feed prints its rows all the same.
      if (partLine) shape.wholeLineRows += wrap ? rowsOfLine(shape.walk.width(), wrap) : 1;
      shape.walk.newLine();
      partLine = false;
    } else if (c == lineFeed) {
      shape.wholeLineRows += rowsOfLine(shape.walk.width(), wrap);
      shape.walk.newLine();
      partLine = false;
      const bool formFeedTaken = i + 2 == page.size() && page[i + 1] == formFeed;
      if (shape.wholeLineRows >= rowsPerPage && !last && !formFeedTaken) shape.fullBeforeEnd = true;
    } else {
      bool prints = false;
      i += shape.walk.step(page, i, omitted[i], utf8, ignored, ignored, prints) - 1;
      partLine = true;
    }
  }
  shape.rows = shape.wholeLineRows;
  // The bytes after the last line end still take their rows.
  if (partLine) shape.rows += wrap ? rowsOfLine(shape.walk.width(), wrap) : 1;
  if (page.empty()) return shape;
  const char last = page.back();
  if (last == formFeed) {
    shape.end = PageEnd::atFormFeed;
  } else if (last == lineFeed) {
    shape.end = PageEnd::atLineFeed;
  } else {
    shape.end = PageEnd::insideLine;
  }
  return shape;
}

// True when a page ending as shape does, at the 1-based position pageEnd
// (one past its last byte), makes a next page begin there.
bool startsNextPage(const PageShape& shape, std::string_view text, const std::vector<bool>& omitted,
                    std::int64_t pageEnd, bool wrap, bool utf8) {
  // No page begins at the end of the text.
  if (pageEnd == static_cast<std::int64_t>(text.size()) + 1) return false;
  const char next = text[static_cast<std::size_t>(pageEnd - 1)];
  switch (shape.end) {
    case PageEnd::nothing: return false;
    case PageEnd::atFormFeed: return true;
    case PageEnd::atLineFeed:
      // A form feed right after the 66th row belongs to that page.
      return shape.rows == rowsPerPage && next != formFeed;
    case PageEnd::insideLine: {
      // Only a wrapped line is cut: before the byte that would print below
      // the page's last row (a tab whose blanks would run on below it too).
      if (!wrap) return false;
      LineWalk walk = shape.walk;
      std::int64_t from = 0;
      std::int64_t to = 0;
      bool prints = false;
      const auto at = static_cast<std::size_t>(pageEnd - 1);
      walk.step(text, at, omitted[at], utf8, from, to, prints);
      return prints && to > (rowsPerPage - shape.wholeLineRows) * rowWidth;
    }
  }
  return false;
}

}  // namespace

std::vector<bool> omittedBytes(std::string_view text, bool utf8) {
  std::vector<bool> omitted(text.size(), false);
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (utf8 && b >= 0x80) {
      const Utf8Unit unit = utf8UnitAt(text, i);
      for (std::size_t k = i; k < i + unit.length; ++k) omitted[k] = !unit.stray && isC1(unit.codePoint);
      i += unit.length;
      continue;
    }
    if (b == 0x1B) {
      const std::size_t length = escapeFormLength(text, i);
      for (std::size_t k = i; k < i + length; ++k) omitted[k] = true;
      i += length;
      continue;
    }
    const bool kept = b >= 0x20 || b == '\b' || b == '\t' || b == '\n' || b == '\f' || b == '\r';
    omitted[i] = !kept || b == 0x7F;
    ++i;
  }
  return omitted;
}

std::string_view pageBytes(const PageTable& table, std::string_view text, int p) {
  const auto start = static_cast<std::size_t>(table[static_cast<std::size_t>(p)] - 1);
  const auto end = static_cast<std::size_t>(table[static_cast<std::size_t>(p) + 1] - 1);
  return text.substr(start, end - start);
}

void checkPageTable(const PageAnalysis& pages, std::string_view text, bool wrap, bool utf8, bool limitShown,
                    bool limited) {
  const PageTable& table = pages.pageTable;
  const int n = pages.pagesFound;
  const auto textEnd = static_cast<std::int64_t>(text.size()) + 1;
  const auto entry = [&](int k) { return table[static_cast<std::size_t>(k)]; };
  const auto at = [](int k) { return " (entry " + std::to_string(k) + ")"; };

  require(
      n >= 1 && (!limited || n <= pageLimit),
      "the analysis finds 1 to " + std::string(limited ? "512" : "any number of") + " pages, not " + std::to_string(n));
  require(entry(0) == 0, "entry 0 is never written");
  require(entry(1) == 1, "entry 1 is 1, not " + std::to_string(entry(1)));
  for (int k = 1; k < n; ++k) require(entry(k) < entry(k + 1), "entries 1 to pageCount strictly increase" + at(k));
  require(entry(n) <= entry(n + 1), "the last page does not end before it starts");
  require(entry(n + 1) <= textEnd, "the end entry is at most the text's length + 1, not " +
                                       std::to_string(entry(n + 1)) + " for " + std::to_string(text.size()) + " bytes");
  for (int k = n + 2; k <= n + 4 || k <= pageLimit + 1; ++k) {
    require(entry(k) == 0, "entries above the end entry are 0" + at(k));
  }
  require(!limitShown || limited, "no page-limit message comes without the limit");
  require(!limitShown || n == pageLimit, "the page-limit message comes only with 512 pages");
  require(limitShown || entry(n + 1) == textEnd, "without the page limit, the pages reach the end of the text");
  require(!limitShown || entry(n + 1) < textEnd, "the page-limit message comes only when text is left out");

  // Escape forms never run across a line end, and a page cut inside a line
  // is cut before a byte that prints: the forms of the whole text are
  // those of its pages.
  const std::vector<bool> omitted = omittedBytes(text, utf8);
  for (int p = 1; p <= n; ++p) {
    const std::string which = " (page " + std::to_string(p) + " of " + std::to_string(n) + ")";
    const auto start = static_cast<std::size_t>(entry(p) - 1);
    const std::string_view page = pageBytes(table, text, p);
    const std::vector<bool> pageOmitted(omitted.begin() + static_cast<std::ptrdiff_t>(start),
                                        omitted.begin() + static_cast<std::ptrdiff_t>(start + page.size()));
    const PageShape shape = shapeOf(page, pageOmitted, wrap, utf8);
    require(table.hasChecksum(p) && table.checksum(p) == XXH3_64bits(page.data(), page.size()),
            "the table keeps the XXH3 checksum of every page's bytes" + which);
    require(!shape.innerFormFeed, "a form feed ends its page" + which);
    require(shape.rows <= rowsPerPage, "a page holds at most 66 rows, not " + std::to_string(shape.rows) + which);
    require(!shape.fullBeforeEnd,
            "a page ends with the line feed of its 66th row (or a form feed right after it)" + which);
    const bool next = startsNextPage(shape, text, omitted, entry(p + 1), wrap, utf8);
    if (p < n) {
      require(next, "a page ends only where the next one must begin" + which);
    } else {
      // The only reason to stop at a page that makes another begin is the
      // limit, and then the message says so.
      require(next == limitShown, std::string(limitShown ? "the page limit is met only when a 513th page begins"
                                                         : "the last page makes no further page begin") +
                                      which);
    }
  }
}

bool wellFormedUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      length = 2;
      cp = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
      cp = b & 0x0Fu;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
      cp = b & 0x07u;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

bool beyondAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace folix::fuzz
