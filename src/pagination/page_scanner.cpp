#include "pagination/page_scanner.h"

#include <cstdint>
#include <cstring>

namespace folix {

namespace {

constexpr char formFeedByte = '\f';
constexpr char lineFeedByte = '\n';
constexpr char carriageReturnByte = '\r';

// A byte the column rule leaves out between escape forms: a C0 control
// other than BS, TAB, LF, FF, CR and ESC, or DEL.
bool isLeftOutControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte == 0x7F) return true;
  return byte < 0x20 && c != '\b' && c != '\t' && c != lineFeedByte && c != formFeedByte && c != carriageReturnByte &&
         c != '\x1B';
}

// Where a run of zero bytes ends, eight at a time.
std::size_t zeroRunEnd(std::string_view bytes, std::size_t at) {
  for (std::uint64_t word = 0; at + sizeof word <= bytes.size(); at += sizeof word) {
    std::memcpy(&word, bytes.data() + at, sizeof word);
    if (word != 0) break;
  }
  return at;
}

}  // namespace

PageScanner::PageScanner(bool wrapLines, int lineWidth, bool utf8Characters, PageLimit limit, bool checksums)
    : wrapLines_(wrapLines),
      lineWidth_(lineWidth),
      utf8_(utf8Characters),
      limit_(limit),
      checksums_(checksums),
      columns_(utf8Characters) {
  pageTable_.set(1, 1);
}

PageScanner PageScanner::readingUtf8() const {
  PageScanner utf8 = *this;
  utf8.utf8_ = true;
  utf8.columns_.readUtf8Characters();
  // A letter at the end of the bytes so far may take the marks that come.
  if (lastPrintedAscii_ != 0 && utf8.counting()) {
    utf8.composer_.add(static_cast<unsigned char>(lastPrintedAscii_), utf8.tally_);
  }
  return utf8;
}

bool PageScanner::startPage(std::int64_t position) {
  // The last character of a page takes no mark from the next.
  if (utf8_) composer_.flush(tally_);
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
  if (utf8_) composer_.flush(tally_);
  if (counting()) {
    if (!wrapLines_ && columns_.width() > lineWidth_) ++tally_.summary.linesCut;
    if (columns_.formPending()) ++tally_.summary.escapeForms;
  }
  lastPrintedAscii_ = 0;
  rowCount_ += wrapLines_ ? wrappedRows(columns_.width(), lineWidth_) : 1;
  columns_.startLine();
  if (rowCount_ < linesPerPage) return;
  rowCount_ = 0;
  pending_ = position + 1;
  pendingAfterFullPage_ = true;
}

void PageScanner::formFeed(std::int64_t position) {
  if (utf8_) composer_.flush(tally_);
  if (counting()) {
    if (!wrapLines_ && columns_.width() > lineWidth_) ++tally_.summary.linesCut;
    if (columns_.formPending()) ++tally_.summary.escapeForms;
  }
  lastPrintedAscii_ = 0;
  rowCount_ = 0;
  columns_.startLine();
  pending_ = position + 1;
  pendingAfterFullPage_ = false;
}

bool PageScanner::pageFull(std::int64_t position) {
  // The step that would print past the page's last row (a tab whose blanks
  // would run on past it too) begins the next page, where the rest of the
  // line counts as a line of its own from column 0.
  if (!startPage(position)) return false;
  rowCount_ = 0;
  columns_.startLine();
  return true;
}

bool PageScanner::plainRun(std::string_view run, std::int64_t position) {
  const bool composing = utf8_ && counting();
  if (composing) composer_.flush(tally_);
  lastPrintedAscii_ = run.back();
  std::int64_t done = 0;
  const auto length = static_cast<std::int64_t>(run.size());
  while (wrapLines_) {
    const std::int64_t room = (linesPerPage - rowCount_) * lineWidth_ - columns_.column();
    if (room >= length - done) break;
    columns_.advance(room);
    done += room;
    if (!pageFull(position + done)) return false;
  }
  columns_.advance(length - done);
  // The run's last letter may take the marks that follow it.
  if (composing && counting()) composer_.add(static_cast<unsigned char>(run.back()), tally_);
  return true;
}

bool PageScanner::stepAt(std::string_view piece, std::size_t index, std::int64_t position, std::size_t& length) {
  ByteStep s = columns_.step(piece, index);
  length = s.length;
  if (wrapLines_ && s.role == ByteRole::prints && s.next > (linesPerPage - rowCount_) * lineWidth_) {
    if (!pageFull(position)) return false;
    s = columns_.step(piece, index);
  }
  lastPrintedAscii_ = 0;
  if (!counting()) return true;
  tally_.step(s);
  if (!utf8_) return true;
  if (s.role == ByteRole::prints && s.character != 0 && s.character != kStrayByte) {
    composer_.add(s.character, tally_);
  } else {
    composer_.flush(tally_);
  }
  return true;
}

void PageScanner::walkPlainLine(std::string_view line) {
  for (std::size_t from = 0;;) {
    const std::size_t cr = line.find(carriageReturnByte, from);
    columns_.advance(static_cast<std::int64_t>((cr == std::string_view::npos ? line.size() : cr) - from));
    if (cr == std::string_view::npos) return;
    columns_.carriageReturn();
    from = cr + 1;
  }
}

bool PageScanner::scanPlainLines(std::string_view piece, std::size_t& index) {
  const std::int64_t base = nextPosition_;
  // find_first_of tests every byte against the set one at a time; two
  // vectorised single-byte searches keep the pass near the speed of
  // reading.
  std::size_t nextLineFeed = piece.find(lineFeedByte);
  std::size_t nextFormFeed = piece.find(formFeedByte);
  std::size_t lineStart = 0;
  while (nextLineFeed != std::string_view::npos || nextFormFeed != std::string_view::npos) {
    const std::size_t at = nextLineFeed < nextFormFeed ? nextLineFeed : nextFormFeed;
    const char c = piece[at];
    if (c == lineFeedByte) {
      nextLineFeed = piece.find(lineFeedByte, at + 1);
    } else {
      nextFormFeed = piece.find(formFeedByte, at + 1);
    }
    // The line's columns: its printable bytes, each CR back to column 0. A
    // line that fits the half whatever its CRs do needs no look at them:
    // only a width past the half counts, and the line feed starts afresh.
    const std::string_view line = piece.substr(lineStart, at - lineStart);
    if (columns_.column() + static_cast<std::int64_t>(line.size()) <= lineWidth_) {
      columns_.advance(static_cast<std::int64_t>(line.size()));
    } else {
      walkPlainLine(line);
    }
    lineStart = at + 1;
    index = lineStart;
    const std::int64_t position = base + static_cast<std::int64_t>(at);
    bool swallowed = false;
    if (!settlePending(position, c, swallowed)) return false;
    if (swallowed) continue;
    if (c == lineFeedByte) {
      lineFeed(position, (at > 0 ? piece[at - 1] : previousByte_) != carriageReturnByte);
    } else {
      formFeed(position);
    }
  }
  lastPrintedAscii_ = 0;
  return true;
}

bool PageScanner::scanPiece(std::string_view piece) {
  const std::int64_t base = nextPosition_;
  std::size_t index = 0;
  if (!wrapLines_ && !utf8_ && columns_.betweenSequences() && !holdsStepByte(piece)) {
    if (!scanPlainLines(piece, index)) return false;
  }
  while (index < piece.size()) {
    const char c = piece[index];
    const std::int64_t position = base + static_cast<std::int64_t>(index);
    if (pending_ != 0) {
      bool swallowed = false;
      if (!settlePending(position, c, swallowed)) return false;
      if (swallowed) {
        ++index;
        continue;
      }
    }
    if (columns_.betweenSequences()) {
      // Runs of plain bytes, the bulk of a text, go at once.
      const std::size_t end = plainRunEnd(piece, index, !utf8_);
      if (end > index) {
        if (!plainRun(piece.substr(index, end - index), position)) return false;
        index = end;
        continue;
      }
    }
    if (columns_.betweenSequences() && isLeftOutControl(c)) {
      // A run of control bytes left out (the zeros of a sparse or padded
      // file, gigabytes of them) changes nothing after its first byte but
      // the count: one step for the first, the rest counted at once.
      std::size_t end = index + 1;
      if (c == '\0') end = zeroRunEnd(piece, end);
      while (end < piece.size() && isLeftOutControl(piece[end])) ++end;
      std::size_t length = 1;
      if (!stepAt(piece, index, position, length)) return false;
      if (counting()) tally_.summary.controls += static_cast<std::int64_t>(end - index - 1);
      index = end;
      continue;
    }
    if (c == carriageReturnByte && columns_.betweenSequences()) {
      // The CR of nearly every line of a DOS text, as stepAt would take it.
      columns_.carriageReturn();
      lastPrintedAscii_ = 0;
      if (utf8_ && counting()) composer_.flush(tally_);
      ++index;
      continue;
    }
    if (c == lineFeedByte) {
      const char before = index > 0 ? piece[index - 1] : previousByte_;
      lineFeed(position, before != carriageReturnByte);
      ++index;
    } else if (c == formFeedByte) {
      formFeed(position);
      ++index;
    } else {
      std::size_t length = 1;
      if (!stepAt(piece, index, position, length)) return false;
      index += length;
    }
  }
  return true;
}

void PageScanner::checkText(std::string_view piece) {
  if (!utf8_) return;
  if (limitReached_) {
    const std::int64_t onPages = endEntry_ - nextPosition_;
    if (onPages > 0) census_.feed(piece.substr(0, static_cast<std::size_t>(onPages)));
    return;
  }
  census_.feed(piece);
}

void PageScanner::checksumText(std::string_view piece) {
  const std::int64_t base = nextPosition_;
  std::int64_t from = base;
  // Every page recorded so far starts inside this piece or before it; each
  // one ends where the next begins.
  while (pagesChecksummed_ + 1 < pageCount_) {
    const std::int64_t pageEnd = pageTable_[static_cast<std::size_t>(pagesChecksummed_) + 2];
    const std::string_view bytes =
        piece.substr(static_cast<std::size_t>(from - base), static_cast<std::size_t>(pageEnd - from));
    ++pagesChecksummed_;
    // A page wholly in this piece, as most are, is hashed in one call.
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
  std::int64_t to = base + static_cast<std::int64_t>(piece.size());
  if (limitReached_ && endEntry_ < to) to = endEntry_;
  if (to > from) {
    pageChecksum_.add(piece.substr(static_cast<std::size_t>(from - base), static_cast<std::size_t>(to - from)));
    pageChecksumStarted_ = true;
  }
}

bool PageScanner::feedPiece(std::string_view piece) {
  const bool carried = scanPiece(piece);
  checkText(piece);
  if (checksums_) checksumText(piece);
  previousByte_ = piece.back();
  nextPosition_ += static_cast<std::int64_t>(piece.size());
  return carried;
}

bool PageScanner::scan(std::string_view blockText) {
  if (stopped_) return false;
  if (blockText.empty()) return true;
  if (!utf8_) return feedPiece(blockText);
  // A character that the end of the block cuts short waits for the next.
  std::string_view text = blockText;
  if (!carried_.empty()) {
    joined_.assign(carried_);
    joined_.append(blockText);
    text = joined_;
  }
  const std::size_t whole = utf8CompleteLength(text);
  std::string rest(text.substr(whole));
  const bool carried = whole == 0 || feedPiece(text.substr(0, whole));
  carried_ = std::move(rest);
  return carried;
}

void PageScanner::finish() {
  // The bytes of a character that the end of the text cut short are stray.
  if (!carried_.empty() && !stopped_) {
    const std::string rest = std::move(carried_);
    carried_.clear();
    feedPiece(rest);
  }
  census_.finish();
  if (utf8_) composer_.flush(tally_);
  if (counting()) {
    if (!wrapLines_ && columns_.width() > lineWidth_) ++tally_.summary.linesCut;
    if (columns_.formPending()) ++tally_.summary.escapeForms;
  }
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
