// The page table of a whole file worked out the plain way: the file is one
// piece, taken line by line, the way a reader checks the rules by hand.
// Tests compare the block-by-block analysis with it.
#pragma once

#include <cstdint>
#include <string_view>

#include "pagination/page_table.h"

namespace folix::testing {

struct ReferencePages {
  PageTable pageTable{};
  int pageCount = 0;
  bool limitReached = false;
  bool bareLineFeeds = false;
};

// Where the byte b at column starts, it moves the column to the result; a
// byte that prints also sets printed. Colour sequences are stepped over by
// the caller.
inline std::int64_t nextColumn(unsigned char b, std::int64_t column, bool utf8, bool& printed) {
  printed = false;
  if (b == '\t') {
    printed = true;
    return column - column % 8 + 8;
  }
  if (b == '\b') return column > 0 ? column - 1 : 0;
  if (b == '\r') return 0;
  if (b < 0x20 || b == 0x7F) return column;
  if (utf8 && b >= 0x80 && b < 0xC0) return column;
  printed = true;
  return column + 1;
}

inline ReferencePages referencePages(std::string_view file, bool wrapLines, std::int64_t lineWidth, bool utf8 = false) {
  ReferencePages result;
  const auto length = static_cast<std::int64_t>(file.size());
  auto byteAt = [&](std::int64_t i) { return static_cast<unsigned char>(file[static_cast<std::size_t>(i)]); };

  result.pageCount = 1;
  result.pageTable.set(1, 1);
  std::int64_t endEntry = length + 1;
  // Page starts are 0-based here, and written 1-based; none at the end.
  auto newPage = [&](std::int64_t start) {
    if (start >= length) return true;
    if (result.pageCount == maxPages) {
      result.limitReached = true;
      endEntry = start + 1;
      return false;
    }
    ++result.pageCount;
    result.pageTable.set(static_cast<std::size_t>(result.pageCount), start + 1);
    return true;
  };

  std::int64_t rows = 0;
  std::int64_t i = 0;
  bool going = true;
  while (going && i < length) {
    // One line: up to its line feed or form feed, or the end of the file.
    std::int64_t column = 0;
    std::int64_t width = 0;
    std::int64_t j = i;
    while (j < length && byteAt(j) != '\n' && byteAt(j) != '\f') {
      const unsigned char b = byteAt(j);
      if (b == 0x1B && j + 1 < length && byteAt(j + 1) == '[') {
        // ESC "[", then bytes 20-3F, then one final byte 40-7E if it is there.
        j += 2;
        while (j < length && byteAt(j) >= 0x20 && byteAt(j) <= 0x3F) ++j;
        if (j < length && byteAt(j) >= 0x40 && byteAt(j) <= 0x7E) ++j;
        continue;
      }
      bool printed = false;
      const std::int64_t next = nextColumn(b, column, utf8, printed);
      if (wrapLines && printed && next > (linesPerPage - rows) * lineWidth) {
        // The page is full before this byte (or before the last blank of
        // this tab): it starts the next page, where the rest of the line
        // counts from column 0.
        if (!newPage(j)) {
          going = false;
          break;
        }
        rows = 0;
        column = 0;
        width = 0;
        continue;
      }
      column = next;
      if (column > width) width = column;
      ++j;
    }
    if (!going || j == length) break;
    if (byteAt(j) == '\f') {
      rows = 0;
      going = newPage(j + 1);
      i = j + 1;
      continue;
    }
    rows += wrapLines && width > lineWidth ? (width + lineWidth - 1) / lineWidth : 1;
    i = j + 1;
    if (rows == linesPerPage) {
      rows = 0;
      // A form feed right after the full page belongs to it.
      if (i < length && byteAt(i) == '\f') ++i;
      going = newPage(i);
    }
  }
  result.pageTable.set(static_cast<std::size_t>(result.pageCount + 1), endEntry);
  for (std::int64_t k = 0; k + 1 < endEntry; ++k) {
    if (byteAt(k) == '\n' && (k == 0 || byteAt(k - 1) != '\r')) result.bareLineFeeds = true;
  }
  return result;
}

}  // namespace folix::testing
