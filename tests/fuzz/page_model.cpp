#include "fuzz/page_model.h"

#include <algorithm>
#include <string>

#include "fuzz/broken_rule.h"

namespace folix::fuzz {

namespace {

// Where the printer puts the bytes of a line: a character one column (a
// UTF-8 character one in all, when the text goes out transcoded), a tab to
// the next multiple of 8, a backspace back one but not below 0, a carriage
// return back to 0; ESC "[" with its bytes 20-3F and a final byte 40-7E
// nothing at all; other control bytes nothing.
class LineWalk {
 public:
  explicit LineWalk(bool utf8) : utf8_(utf8) {}

  // True when b prints; at is then the column it starts at.
  bool feed(unsigned char b, std::int64_t& at) {
    if (inSequence_) {
      if (b >= 0x20 && b <= 0x3F) return false;
      inSequence_ = false;
      if (b >= 0x40 && b <= 0x7E) return false;
    }
    if (afterEscape_) {
      afterEscape_ = false;
      if (b == '[') {
        inSequence_ = true;
        return false;
      }
    }
    at = column_;
    bool prints = false;
    if (b == 0x1B) {
      afterEscape_ = true;
    } else if (b == '\t') {
      column_ += 8 - column_ % 8;
      prints = true;
    } else if (b == '\b') {
      if (column_ > 0) --column_;
    } else if (b == '\r') {
      column_ = 0;
    } else if (b >= 0x20 && b != 0x7F && !(utf8_ && b >= 0x80 && b <= 0xBF)) {
      ++column_;
      prints = true;
    }
    width_ = std::max(width_, column_);
    return prints;
  }
  void newLine() {
    column_ = width_ = 0;
    afterEscape_ = inSequence_ = false;
  }
  std::int64_t width() const { return width_; }

 private:
  bool utf8_;
  std::int64_t column_ = 0;
  std::int64_t width_ = 0;
  bool afterEscape_ = false;
  bool inSequence_ = false;
};

std::int64_t rowsOfLine(std::int64_t width, bool wrap) {
  if (!wrap || width <= rowWidth) return 1;
  return (width + rowWidth - 1) / rowWidth;
}

enum class PageEnd { nothing, atLineFeed, atFormFeed, insideLine };

// How one page's bytes fill the rows of a half.
struct PageShape {
  explicit PageShape(bool utf8) : walk(utf8) {}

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

PageShape shapeOf(std::string_view page, bool wrap, bool utf8) {
  PageShape shape(utf8);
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
      shape.walk.feed(static_cast<unsigned char>(c), ignored);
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
bool startsNextPage(const PageShape& shape, std::string_view text, std::int64_t pageEnd, bool wrap) {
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
      // the page's last row.
      if (!wrap) return false;
      LineWalk walk = shape.walk;
      std::int64_t at = 0;
      return walk.feed(static_cast<unsigned char>(next), at) && at >= (rowsPerPage - shape.wholeLineRows) * rowWidth;
    }
  }
  return false;
}

}  // namespace

std::string_view pageBytes(const PageTable& table, std::string_view text, int p) {
  const auto start = static_cast<std::size_t>(table[static_cast<std::size_t>(p)] - 1);
  const auto end = static_cast<std::size_t>(table[static_cast<std::size_t>(p) + 1] - 1);
  return text.substr(start, end - start);
}

void checkPageTable(const PageAnalysis& pages, std::string_view text, bool wrap, bool utf8, bool limitShown) {
  const PageTable& table = pages.pageTable;
  const int n = pages.pagesFound;
  const auto textEnd = static_cast<std::int64_t>(text.size()) + 1;
  const auto entry = [&](int k) { return table[static_cast<std::size_t>(k)]; };
  const auto at = [](int k) { return " (entry " + std::to_string(k) + ")"; };

  require(n >= 1 && n <= pageLimit, "the analysis finds 1 to 512 pages, not " + std::to_string(n));
  require(entry(0) == 0, "entry 0 is never written");
  require(entry(1) == 1, "entry 1 is 1, not " + std::to_string(entry(1)));
  for (int k = 1; k < n; ++k) require(entry(k) < entry(k + 1), "entries 1 to pageCount strictly increase" + at(k));
  require(entry(n) <= entry(n + 1), "the last page does not end before it starts");
  require(entry(n + 1) <= textEnd, "the end entry is at most the text's length + 1, not " +
                                       std::to_string(entry(n + 1)) + " for " + std::to_string(text.size()) + " bytes");
  for (int k = n + 2; k <= pageLimit + 1; ++k) require(entry(k) == 0, "entries above the end entry are 0" + at(k));
  require(!limitShown || n == pageLimit, "the page-limit message comes only with 512 pages");
  require(limitShown || entry(n + 1) == textEnd, "without the page limit, the pages reach the end of the text");
  require(!limitShown || entry(n + 1) < textEnd, "the page-limit message comes only when text is left out");

  for (int p = 1; p <= n; ++p) {
    const std::string which = " (page " + std::to_string(p) + " of " + std::to_string(n) + ")";
    const PageShape shape = shapeOf(pageBytes(table, text, p), wrap, utf8);
    require(!shape.innerFormFeed, "a form feed ends its page" + which);
    require(shape.rows <= rowsPerPage, "a page holds at most 66 rows, not " + std::to_string(shape.rows) + which);
    require(!shape.fullBeforeEnd,
            "a page ends with the line feed of its 66th row (or a form feed right after it)" + which);
    const bool next = startsNextPage(shape, text, entry(p + 1), wrap);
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
