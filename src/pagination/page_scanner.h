// Finds the page starts of a text file from its bytes, fed in blocks of any
// size. The result never depends on where the blocks are cut: everything a
// line or a form feed needs from earlier blocks is carried over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "pagination/page_table.h"
#include "pagination/text_tally.h"
#include "text/checksum.h"
#include "text/columns.h"
#include "text/page_characters.h"
#include "text/utf8.h"

namespace folix {

// How many pages the table takes.
struct PageLimit {
  // The most pages; 0 for no limit, the table then growing with the text.
  int pages = maxPages;
  // Past the limit the scan goes on, counting the pages the whole text
  // needs without keeping them.
  bool countPast = false;
};

class PageScanner {
 public:
  // With wrapLines, a line takes one row per lineWidth columns of its width
  // (by the column rule, with UTF-8 characters when utf8Characters), and a
  // line that overfills the page goes on at the top of the next; without,
  // every line takes one row, and one wider than lineWidth is cut. With
  // checksums, the table gets the checksum of every page's bytes.
  PageScanner(bool wrapLines, int lineWidth, bool utf8Characters = false, PageLimit limit = {}, bool checksums = false);

  // The scanner of the same text read as UTF-8 characters, going on from
  // where this one is: the same while the text held no byte beyond ASCII,
  // as it must have so far.
  PageScanner readingUtf8() const;

  // Examines the next bytes of the file, those right after the bytes fed so
  // far. False once a page past the limit would start and the limit does
  // not count past it: the scan has then stopped for good, and later calls
  // examine nothing.
  bool scan(std::string_view blockText);

  // The file ended after the bytes fed: completes the table with its end
  // entry. Call once, after the last scan.
  void finish();

  // Valid after finish. Entries 1 to pageCount() are the page starts, entry
  // pageCount() + 1 is one past the last byte of the last page (the end of
  // the file, or where the first page past the limit would have started),
  // and the entries above it are 0. No page starts at the end of the file.
  const PageTable& pageTable() const { return pageTable_; }
  // The table itself, leaving the scanner's empty.
  PageTable takePageTable() { return std::move(pageTable_); }
  int pageCount() const { return pageCount_; }
  // The pages the text needs: pageCount(), and with a limit that counts
  // past it the pages beyond.
  std::int64_t textPages() const { return pageCount_ + pagesPast_; }
  // Bytes of the file lie beyond the last page.
  bool limitReached() const { return limitReached_; }
  // True when a line feed on the pages found has no carriage return right
  // before it (a line feed as the file's first byte included).
  bool bareLineFeeds() const { return bareLineFeeds_; }
  // With UTF-8 characters: how much of the bytes on the pages found is
  // UTF-8 (nothing is counted otherwise).
  const Utf8Census& census() const { return census_; }
  // What the pages found will not show as the text has it.
  const TextSummary& summary() const { return tally_.summary; }

 private:
  // A piece of the text in which no UTF-8 character is cut short but at
  // the very end of the text: false when the page limit stopped the scan.
  bool feedPiece(std::string_view piece);
  bool scanPiece(std::string_view piece);
  // Without /W, in a text read as bytes, a piece with no byte to step
  // through but CR, LF and FF: its lines go from one line end to the next,
  // up to the last one in the piece, where index is then. False when the
  // limit stops the scan.
  bool scanPlainLines(std::string_view piece, std::size_t& index);
  // The columns of a line of printable bytes and CRs.
  void walkPlainLine(std::string_view line);
  // The step at piece[index], of length bytes: false when the page limit
  // stopped the scan.
  bool stepAt(std::string_view piece, std::size_t index, std::int64_t position, std::size_t& length);
  // A run of plain bytes, which take a column each.
  bool plainRun(std::string_view run, std::int64_t position);
  void lineFeed(std::int64_t position, bool bare);
  void formFeed(std::int64_t position);
  // A page is due to start at pending_, and the byte there (at position) is
  // now known to exist: records the page, unless the byte is a form feed
  // right after a page its last row filled, which that page takes. False
  // when the page limit stopped the scan; swallowed tells the caller to skip
  // the form feed.
  bool settlePending(std::int64_t position, char byte, bool& swallowed);
  // Records a page starting at position; at the limit, keeps position as
  // the end entry, and false when the scan stops there.
  bool startPage(std::int64_t position);
  // The page fills before the step that would print past its last row:
  // false when the page limit stopped the scan.
  bool pageFull(std::int64_t position);
  // Feeds the census the bytes of piece that lie on the pages found.
  void checkText(std::string_view piece);
  // Adds the bytes of piece that lie on the pages found to their pages'
  // checksums, each page's recorded once the next page starts.
  void checksumText(std::string_view piece);
  // Counted only on the pages that print.
  bool counting() const { return !limitReached_; }

  bool wrapLines_;
  std::int64_t lineWidth_;
  bool utf8_;
  PageLimit limit_;
  bool checksums_;
  PageTable pageTable_{};
  int pageCount_ = 1;
  std::int64_t pagesPast_ = 0;
  // Pages whose checksum is recorded, and the bytes of the next one so far.
  int pagesChecksummed_ = 0;
  RunningChecksum pageChecksum_;
  // Bytes of the next page were added to pageChecksum_.
  bool pageChecksumStarted_ = false;
  // Rows of the lines completed on the current page.
  std::int64_t rowCount_ = 0;
  // Columns of the current line, or of its part on the current page.
  ColumnCounter columns_;
  // File position of the first byte of the next piece.
  std::int64_t nextPosition_ = 1;
  // The last byte of the previous piece; NUL before the first, which is not
  // the carriage return that a line feed looks back for.
  char previousByte_ = 0;
  // The last step printed this ASCII character (0: it did not), which the
  // marks that follow may compose with.
  char lastPrintedAscii_ = 0;
  // A page due to start here once a byte there shows that the file goes on
  // (0: none); a page never starts at the end of the file.
  std::int64_t pending_ = 0;
  // The page before the pending one was filled by its last row.
  bool pendingAfterFullPage_ = false;
  bool stopped_ = false;
  bool limitReached_ = false;
  bool bareLineFeeds_ = false;
  std::int64_t endEntry_ = 0;
  Utf8Census census_;
  TextTally tally_;
  MarkComposer composer_;
  // The first bytes of a UTF-8 character that the last block cut short.
  std::string carried_;
  std::string joined_;
};

}  // namespace folix
