#include "booklet/half_page.h"

#include <algorithm>
#include <cstdint>

#include "booklet/printer_commands.h"

namespace folix {

namespace {

// A page is read and sent in pieces of at most this many bytes, so a page
// of any size (a text without line feeds can make one of hundreds of
// megabytes) goes out whole while memory stays small.
constexpr std::int64_t pieceSize = 64 * 1024;

// The file name is centred on this column.
constexpr std::int64_t nameCentre = 40;

constexpr char formFeed = '\f';

Status sent(ChannelTable& channels, std::string_view bytes) { return channels.writeChannel(printerChannel, bytes); }

// The page's bytes from position start on, length of them, up to the first
// form feed: a form feed inside a page and all that follows it in that page
// is never sent, and the side gets its own form feed from ejectSide.
Status sendBody(ChannelTable& channels, std::int64_t start, std::int64_t length) {
  TextValue piece;
  for (std::int64_t done = 0; done < length;) {
    const std::int64_t size = std::min(pieceSize, length - done);
    piece.assign(static_cast<std::size_t>(size), ' ');
    // The page table holds for the file as it was analysed: text written
    // since would print in the old pages, and a missing byte as a blank.
    if (const Status unchanged = channels.checkUnchanged(inputChannel); !unchanged.ok()) return unchanged;
    std::int64_t delivered = 0;
    if (const Status read = channels.readAt(inputChannel, start + done, piece, delivered); !read.ok()) return read;

    const std::size_t end = piece.find(formFeed);
    if (end != TextValue::npos) return sent(channels, std::string_view(piece).substr(0, end));
    const Status written = sent(channels, piece);
    if (!written.ok()) return written;
    done += size;
  }
  return {};
}

}  // namespace

TextValue headerLine(const BookletOptions& options, int n, const TextValue& date) {
  const std::int64_t lineWidth = options.lineWidth;
  TextValue line = blanks(lineWidth);
  const bool odd = n % 2 != 0;

  // Overlays never grow the line: a name too long to centre (a start of 0
  // or less) is left out, and where items overlap the later one wins.
  if (options.showFileName) {
    // Blanks that end the name (as the command line leaves them) count in
    // its length and shift it left.
    const auto nameLength = static_cast<std::int64_t>(options.fileName.size());
    overlayText(line, nameCentre - nameLength / 2, options.fileName);
  }
  if (options.showPageNumbers) {
    const TextValue label = "Page " + numberText(n);
    // Right-hand items end in column 79, so column 80 stays blank.
    overlayText(line, odd ? lineWidth - static_cast<std::int64_t>(label.size()) : 1, label);
  }
  if (options.showDate) {
    overlayText(line, odd ? 1 : lineWidth - static_cast<std::int64_t>(date.size()), date);
  }
  return line;
}

Status moveTo(ChannelTable& channels, int column, int row) {
  // PCL takes the row first, whatever order the caller thinks in.
  return sent(channels, "\x1B&a" + numberText(row) + "r" + numberText(column) + "C");
}

Status ejectSide(ChannelTable& channels) { return sent(channels, TextValue(1, formFeed)); }

Status printHalfPage(const PageTable& pageTable, int page, SheetHalf half, const BookletOptions& options,
                     const Clock& clock, ChannelTable& channels) {
  PageReader reader(pageTable, channels);
  return printHalfPage(pageTable, page, half, options, clock, channels, reader);
}

Status printHalfPage(const PageTable& pageTable, int page, SheetHalf half, const BookletOptions& options,
                     const Clock& clock, ChannelTable& channels, PageReader& reader) {
  const auto p = static_cast<std::size_t>(page);
  const std::int64_t start = pageTable[p];
  const std::int64_t next = pageTable[p + 1];
  // The pages that round the booklet up to a multiple of 4 have no text
  // and leave their half untouched.
  if (next == 0) return {};

  const bool right = half == SheetHalf::right;
  Status status = selectHalf(channels, half);
  if (status.ok()) status = moveTo(channels, right ? 95 : 0, 0);
  if (status.ok() && options.headerEnabled) {
    // An empty line under the header.
    const TextValue date = options.showDate ? todayText(clock) : TextValue{};
    status = sent(channels, headerLine(options, page, date) + "\r\n\r\n");
  }
  if (!status.ok()) return status;
  if (!reader.fits(page)) return sendBody(channels, start, std::max<std::int64_t>(0, next - start));
  std::string_view body;
  if (status = reader.page(page, body); !status.ok()) return status;
  return sent(channels, body.substr(0, body.find(formFeed)));
}

}  // namespace folix
