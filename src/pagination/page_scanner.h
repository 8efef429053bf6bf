// Finds the page starts of a text file from its bytes, fed in blocks of any
// size. The result never depends on where the blocks are cut: everything a
// line or a form feed needs from earlier blocks is carried over.
#pragma once

#include <cstdint>
#include <string_view>

#include "pagination/page_table.h"

namespace folix {

class PageScanner {
 public:
  // With wrapLines, a line counts one row per lineWidth bytes (its CR
  // included); without, every line counts one row.
  PageScanner(bool wrapLines, int lineWidth);

  // Examines the next bytes of the file, those right after the bytes fed so
  // far. False once a 513th page would start: the scan has then stopped for
  // good, and later calls examine nothing.
  bool scan(std::string_view blockText);

  // The file ended after the bytes fed: completes the table with its end
  // entry. Call once, after the last scan.
  void finish();

  // Valid after finish. Entries 1 to pageCount() are the page starts, entry
  // pageCount() + 1 is one past the last byte of the last page (the end of
  // the file, or where the 513th page would have started), and the entries
  // above it are 0.
  const PageTable& pageTable() const { return pageTable_; }
  int pageCount() const { return pageCount_; }
  bool limitReached() const { return limitReached_; }
  // True when a line feed on the pages found has no carriage return right
  // before it (a line feed as the file's first byte included).
  bool bareLineFeeds() const { return bareLineFeeds_; }

 private:
  // Counts the rows of the line that the line feed at position ends; false
  // when the page limit stopped the scan.
  bool lineFeed(std::int64_t position, bool bare);
  std::int64_t rowsOf(std::int64_t lineLength) const;
  // Splits a wrapped last line that has no line feed where the page fills.
  void splitUnendedLastLine();
  // Records a page starting at position; false, with the scan stopped and
  // position kept as the end entry, when 512 pages exist already.
  bool startPage(std::int64_t position);

  bool wrapLines_;
  std::int64_t lineWidth_;
  PageTable pageTable_{};
  int pageCount_ = 1;
  int rowCount_ = 0;
  // File position of the first byte of the next block.
  std::int64_t nextPosition_ = 1;
  // File position where the current line, or its part still to be counted,
  // begins; rows are measured from here.
  std::int64_t lineStart_ = 1;
  // The last byte of the previous block; NUL before the first, which is
  // neither the carriage return nor the form feed that the rules look back for.
  char previousByte_ = 0;
  // A form feed right after a form feed that ended its block: it starts a
  // page unless it turns out to be the file's last byte.
  std::int64_t pendingFormFeed_ = 0;
  bool stopped_ = false;
  bool limitReached_ = false;
  bool bareLineFeeds_ = false;
  std::int64_t endEntry_ = 0;
};

}  // namespace folix
