#include "pagination/page_scanner.h"

namespace folix {

namespace {

constexpr char formFeedByte = '\f';
constexpr char lineFeedByte = '\n';
constexpr char carriageReturnByte = '\r';

}  // namespace

PageScanner::PageScanner(bool wrapLines, int lineWidth) : wrapLines_(wrapLines), lineWidth_(lineWidth) {
  pageTable_[1] = 1;
}

bool PageScanner::scan(std::string_view blockText) {
  if (stopped_) return false;
  if (blockText.empty()) return true;
  // More bytes follow the held-back form feed, so it was not the file's last.
  if (pendingFormFeed_ != 0) {
    const std::int64_t start = pendingFormFeed_ + 1;
    pendingFormFeed_ = 0;
    if (!startPage(start)) return false;
  }

  // find_first_of tests every byte against the set one at a time; two
  // vectorised single-byte searches keep the pass near the speed of reading.
  std::size_t nextLineFeed = blockText.find(lineFeedByte);
  std::size_t nextFormFeed = blockText.find(formFeedByte);
  while (nextLineFeed != std::string_view::npos || nextFormFeed != std::string_view::npos) {
    const std::size_t index = nextLineFeed < nextFormFeed ? nextLineFeed : nextFormFeed;
    if (index == nextLineFeed) {
      nextLineFeed = blockText.find(lineFeedByte, index + 1);
    } else {
      nextFormFeed = blockText.find(formFeedByte, index + 1);
    }
    const std::int64_t position = nextPosition_ + static_cast<std::int64_t>(index);
    const char before = index > 0 ? blockText[index - 1] : previousByte_;
    if (blockText[index] == lineFeedByte) {
      if (!lineFeed(position, before != carriageReturnByte)) return false;
      continue;
    }
    rowCount_ = 0;
    lineStart_ = position + 1;
    // A form feed that is the file's last byte, right after another, starts
    // no page, so that n form feeds make n pages. Whether this one is the
    // last byte shows only when the next block arrives, or does not.
    if (before == formFeedByte && index + 1 == blockText.size()) {
      pendingFormFeed_ = position;
    } else if (!startPage(position + 1)) {
      return false;
    }
  }
  previousByte_ = blockText.back();
  nextPosition_ += static_cast<std::int64_t>(blockText.size());
  return true;
}

std::int64_t PageScanner::rowsOf(std::int64_t lineLength) const {
  if (!wrapLines_ || lineLength <= lineWidth_) return 1;
  return (lineLength + lineWidth_ - 1) / lineWidth_;
}

bool PageScanner::lineFeed(std::int64_t position, bool bare) {
  std::int64_t rows = rowsOf(position - lineStart_);
  // A wrapped line that overfills the page goes on at the top of the next
  // one, from the row boundary where the page filled; otherwise its last
  // rows would print past the bottom of the half.
  while (rowCount_ + rows > linesPerPage) {
    const std::int64_t rowBoundary = lineStart_ + (linesPerPage - rowCount_) * lineWidth_;
    if (!startPage(rowBoundary)) return false;
    lineStart_ = rowBoundary;
    rowCount_ = 0;
    rows = rowsOf(position - lineStart_);
  }
  // Only line feeds on the pages found count, so this comes after a split
  // that might have ended the scan.
  if (bare) bareLineFeeds_ = true;
  rowCount_ += static_cast<int>(rows);
  lineStart_ = position + 1;
  if (rowCount_ < linesPerPage) return true;
  rowCount_ = 0;
  return startPage(position + 1);
}

bool PageScanner::startPage(std::int64_t position) {
  if (pageCount_ == maxPages) {
    stopped_ = true;
    limitReached_ = true;
    endEntry_ = position;
    return false;
  }
  ++pageCount_;
  pageTable_[static_cast<std::size_t>(pageCount_)] = position;
  return true;
}

void PageScanner::splitUnendedLastLine() {
  // A last line without a line feed prints all the same; wrapped, it must
  // not run past the bottom of its half any more than an ended line may.
  const std::int64_t end = nextPosition_;
  if (lineStart_ >= end) return;
  std::int64_t rows = rowsOf(end - lineStart_);
  while (rowCount_ + rows > linesPerPage) {
    const std::int64_t rowBoundary = lineStart_ + (linesPerPage - rowCount_) * lineWidth_;
    if (!startPage(rowBoundary)) return;
    lineStart_ = rowBoundary;
    rowCount_ = 0;
    rows = rowsOf(end - lineStart_);
  }
}

void PageScanner::finish() {
  // A form feed still held back was the file's last byte.
  pendingFormFeed_ = 0;
  if (!stopped_) splitUnendedLastLine();
  if (!limitReached_) endEntry_ = nextPosition_;
  pageTable_[static_cast<std::size_t>(pageCount_ + 1)] = endEntry_;
}

}  // namespace folix
