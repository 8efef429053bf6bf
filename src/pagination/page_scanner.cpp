#include "pagination/page_scanner.h"

namespace folix {

namespace {

constexpr char formFeedByte = '\f';
constexpr char lineFeedByte = '\n';
constexpr char carriageReturnByte = '\r';

}  // namespace

PageScanner::PageScanner(bool wrapLines, int lineWidth, bool utf8Characters, PageLimit limit, bool checksums)
    : wrapLines_(wrapLines), lineWidth_(lineWidth), limit_(limit), checksums_(checksums), columns_(utf8Characters) {
  pageTable_.set(1, 1);
}

bool PageScanner::startPage(std::int64_t position) {
  if (limitReached_) {
    ++pagesPast_;
    return true;
  }
  if (limit_.pages > 0 && pageCount_ == limit_.pages) {
    limitReached_ = true;
    endEntry_ = position;
    if (!limit_.countPast) {
      stopped_ = true;
      return false;
    }
    ++pagesPast_;
    return true;
  }
  ++pageCount_;
  pageTable_.set(static_cast<std::size_t>(pageCount_), position);
  return true;
}

bool PageScanner::settlePending(std::int64_t position, char byte, bool& swallowed) {
  swallowed = false;
  if (pending_ == 0 || pending_ > position) return true;
  // A form feed right after a page that its last row filled ends nothing
  // more: the page takes it, and the next one begins after it.
  if (pendingAfterFullPage_ && pending_ == position && byte == formFeedByte) {
    pending_ = position + 1;
    pendingAfterFullPage_ = false;
    swallowed = true;
    return true;
  }
  const std::int64_t start = pending_;
  pending_ = 0;
  pendingAfterFullPage_ = false;
  return startPage(start);
}

void PageScanner::lineFeed(std::int64_t position, bool bare) {
  // A line feed past the limit never prints.
  if (bare && !limitReached_) bareLineFeeds_ = true;
  rowCount_ += wrapLines_ ? wrappedRows(columns_.width(), lineWidth_) : 1;
  columns_.startLine();
  if (rowCount_ < linesPerPage) return;
  rowCount_ = 0;
  pending_ = position + 1;
  pendingAfterFullPage_ = true;
}

void PageScanner::formFeed(std::int64_t position) {
  rowCount_ = 0;
  columns_.startLine();
  pending_ = position + 1;
  pendingAfterFullPage_ = false;
}

bool PageScanner::wrappedByte(std::int64_t position, unsigned char byte) {
  const ByteStep step = columns_.step(byte);
  if (step.role != ByteRole::prints) return true;
  // The page fills inside this line: the byte that would print past the
  // page's last row (a tab whose blanks would run on past it too) begins
  // the next page, where the rest of the line counts as a line of its own
  // from column 0.
  if (step.next <= (linesPerPage - rowCount_) * lineWidth_) return true;
  if (!startPage(position)) return false;
  rowCount_ = 0;
  columns_.startLine();
  columns_.step(byte);
  return true;
}

void PageScanner::checkText(std::string_view block) {
  if (limitReached_) {
    const std::int64_t onPages = endEntry_ - nextPosition_;
    if (onPages > 0) text_.feed(block.substr(0, static_cast<std::size_t>(onPages)));
    return;
  }
  text_.feed(block);
}

bool PageScanner::scanBlock(std::string_view block) {
  const std::int64_t base = nextPosition_;
  const auto beforeIndex = [&](std::size_t index) { return index > 0 ? block[index - 1] : previousByte_; };
  bool swallowed = false;
  if (wrapLines_) {
    for (std::size_t index = 0; index < block.size(); ++index) {
      const char c = block[index];
      const std::int64_t position = base + static_cast<std::int64_t>(index);
      if (!settlePending(position, c, swallowed)) return false;
      if (swallowed) continue;
      if (c == lineFeedByte) {
        lineFeed(position, beforeIndex(index) != carriageReturnByte);
      } else if (c == formFeedByte) {
        formFeed(position);
      } else if (!wrappedByte(position, static_cast<unsigned char>(c))) {
        return false;
      }
    }
    return true;
  }

  // Without wrapping only line feeds and form feeds count. find_first_of
  // tests every byte against the set one at a time; two vectorised
  // single-byte searches keep the pass near the speed of reading.
  std::size_t nextLineFeed = block.find(lineFeedByte);
  std::size_t nextFormFeed = block.find(formFeedByte);
  while (nextLineFeed != std::string_view::npos || nextFormFeed != std::string_view::npos) {
    const std::size_t index = nextLineFeed < nextFormFeed ? nextLineFeed : nextFormFeed;
    const char c = block[index];
    if (c == lineFeedByte) {
      nextLineFeed = block.find(lineFeedByte, index + 1);
    } else {
      nextFormFeed = block.find(formFeedByte, index + 1);
    }
    const std::int64_t position = base + static_cast<std::int64_t>(index);
    if (!settlePending(position, c, swallowed)) return false;
    if (swallowed) continue;
    if (c == lineFeedByte) {
      lineFeed(position, beforeIndex(index) != carriageReturnByte);
    } else {
      formFeed(position);
    }
  }
  // A page due at a byte of this block that is neither: it exists, so the
  // page does.
  const std::int64_t end = base + static_cast<std::int64_t>(block.size());
  if (pending_ != 0 && pending_ < end) {
    return settlePending(pending_, block[static_cast<std::size_t>(pending_ - base)], swallowed);
  }
  return true;
}

void PageScanner::checksumText(std::string_view block) {
  const std::int64_t base = nextPosition_;
  std::int64_t from = base;
  // Every page recorded so far starts inside this block or before it; each
  // one ends where the next begins.
  while (pagesChecksummed_ + 1 < pageCount_) {
    const std::int64_t pageEnd = pageTable_[static_cast<std::size_t>(pagesChecksummed_) + 2];
    const std::string_view bytes =
        block.substr(static_cast<std::size_t>(from - base), static_cast<std::size_t>(pageEnd - from));
    ++pagesChecksummed_;
    // A page wholly in this block, as most are, is hashed in one call.
    if (pageChecksumStarted_) {
      pageChecksum_.add(bytes);
      pageTable_.setChecksum(pagesChecksummed_, pageChecksum_.value());
      pageChecksum_.restart();
      pageChecksumStarted_ = false;
    } else {
      pageTable_.setChecksum(pagesChecksummed_, checksumOf(bytes));
    }
    from = pageEnd;
  }
  std::int64_t to = base + static_cast<std::int64_t>(block.size());
  if (limitReached_ && endEntry_ < to) to = endEntry_;
  if (to > from) {
    pageChecksum_.add(block.substr(static_cast<std::size_t>(from - base), static_cast<std::size_t>(to - from)));
    pageChecksumStarted_ = true;
  }
}

bool PageScanner::scan(std::string_view blockText) {
  if (stopped_) return false;
  if (blockText.empty()) return true;
  const bool carried = scanBlock(blockText);
  checkText(blockText);
  if (checksums_) checksumText(blockText);
  previousByte_ = blockText.back();
  nextPosition_ += static_cast<std::int64_t>(blockText.size());
  return carried;
}

void PageScanner::finish() {
  // A page still due would start at the end of the file: there is none.
  pending_ = 0;
  if (!limitReached_) endEntry_ = nextPosition_;
  pageTable_.set(static_cast<std::size_t>(pageCount_ + 1), endEntry_);
  if (checksums_ && pagesChecksummed_ < pageCount_) {
    pageTable_.setChecksum(pageCount_, pageChecksum_.value());
    pagesChecksummed_ = pageCount_;
  }
}

}  // namespace folix
