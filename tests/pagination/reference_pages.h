// The page table of a whole file worked out the plain way: the file is one
// block, searched line feed by form feed from a scan start, the way a reader
// checks the rules by hand. Tests compare the block-by-block analysis with it.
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

inline ReferencePages referencePages(std::string_view file, bool wrapLines, std::int64_t lineWidth) {
  ReferencePages result;
  const auto length = static_cast<std::int64_t>(file.size());
  // 1-based index of the first byte c at or after start, else 0.
  auto find = [&](char c, std::int64_t start) -> std::int64_t {
    if (start < 1 || start > length) return 0;
    const std::size_t at = file.find(c, static_cast<std::size_t>(start - 1));
    return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
  };
  auto byteAt = [&](std::int64_t index) { return file[static_cast<std::size_t>(index - 1)]; };

  result.pageCount = 1;
  result.pageTable[1] = 1;
  std::int64_t endEntry = length + 1;
  auto newPage = [&](std::int64_t start) {
    if (result.pageCount == maxPages) {
      result.limitReached = true;
      endEntry = start;
      return false;
    }
    ++result.pageCount;
    result.pageTable[static_cast<std::size_t>(result.pageCount)] = start;
    return true;
  };

  int rowCount = 0;
  std::int64_t scanStart = 1;
  while (true) {
    const std::int64_t lineFeedAt = find('\n', scanStart);
    const std::int64_t formFeedAt = find('\f', scanStart);
    if (formFeedAt != 0 && (formFeedAt < lineFeedAt || lineFeedAt == 0)) {
      if (!newPage(formFeedAt + 1)) break;
      scanStart = formFeedAt + 1;
      rowCount = 0;
      // With fewer than two bytes after the form feed, a last form feed
      // right after it is left alone.
      if (length > scanStart) continue;
    }
    if (lineFeedAt == 0) {
      // An unended last line, wrapped, still fills pages row by row.
      const std::int64_t end = length + 1;
      auto rowsOf = [&](std::int64_t l) { return wrapLines && l > lineWidth ? (l + lineWidth - 1) / lineWidth : 1; };
      while (scanStart < end && rowCount + rowsOf(end - scanStart) > linesPerPage) {
        const std::int64_t boundary = scanStart + (linesPerPage - rowCount) * lineWidth;
        if (!newPage(boundary)) break;
        scanStart = boundary;
        rowCount = 0;
      }
      break;
    }
    bool stopped = false;
    while (true) {
      if (wrapLines && lineFeedAt - scanStart > lineWidth) {
        bool filled = false;
        do {
          ++rowCount;
          if (rowCount == linesPerPage) {
            filled = true;
            break;
          }
          scanStart += lineWidth;
        } while (lineWidth < lineFeedAt - scanStart);
        if (filled) {
          // The rest of the line, from the next row on, opens the next page.
          if (!newPage(scanStart + lineWidth)) {
            stopped = true;
            break;
          }
          scanStart += lineWidth;
          rowCount = 0;
          continue;
        }
      }
      ++rowCount;
      break;
    }
    if (stopped) break;
    if (rowCount == linesPerPage) {
      if (!newPage(lineFeedAt + 1)) break;
      rowCount = 0;
    }
    scanStart = lineFeedAt + 1;
    if (length < scanStart) break;
  }
  result.pageTable[static_cast<std::size_t>(result.pageCount + 1)] = endEntry;
  for (std::int64_t i = 1; i < endEntry; ++i) {
    if (byteAt(i) == '\n' && (i == 1 || byteAt(i - 1) != '\r')) result.bareLineFeeds = true;
  }
  return result;
}

}  // namespace folix::testing
