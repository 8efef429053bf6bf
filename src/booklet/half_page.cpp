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

bool sent(ChannelTable& channels, std::string_view bytes) {
  channels.writeChannel(printerChannel, bytes);
  return channels.errorNumber() == error_code::none;
}

// The page's bytes from position start on, length of them, up to the first
// form feed: a form feed inside a page and all that follows it in that page
// is never sent, and the side gets its own form feed from ejectSide.
bool sendBody(ChannelTable& channels, std::int64_t start, std::int64_t length) {
  TextValue piece;
  for (std::int64_t done = 0; done < length;) {
    const std::int64_t size = std::min(pieceSize, length - done);
    // Bytes that a short read does not deliver go out as blanks.
    piece.assign(static_cast<std::size_t>(size), ' ');
    channels.readAt(inputChannel, start + done, piece);
    const std::int16_t readResult = channels.errorNumber();
    if (readResult != error_code::none && readResult != error_code::shortRead) return false;

    const std::size_t end = piece.find(formFeed);
    if (end != TextValue::npos) return sent(channels, std::string_view(piece).substr(0, end));
    if (!sent(channels, piece)) return false;
    done += size;
  }
  return true;
}

}  // namespace

TextValue headerLine(const Job& job, int n, const TextValue& date) {
  const std::int64_t lineWidth = job.lineWidth;
  TextValue line = blanks(lineWidth);
  const bool odd = n % 2 != 0;

  // Overlays never grow the line: a name too long to centre (a start of 0
  // or less) is left out, and where items overlap the later one wins.
  if (job.options.showFileName) {
    // Blanks that end the name (as the command line leaves them) count in
    // its length and shift it left.
    const auto nameLength = static_cast<std::int64_t>(job.inputName.size());
    overlayText(line, nameCentre - nameLength / 2, job.inputName);
  }
  if (job.options.showPageNumbers) {
    const TextValue label = "Page " + numberText(n);
    // Right-hand items end in column 79, so column 80 stays blank.
    overlayText(line, odd ? lineWidth - static_cast<std::int64_t>(label.size()) : 1, label);
  }
  if (job.options.showDate) {
    overlayText(line, odd ? 1 : lineWidth - static_cast<std::int64_t>(date.size()), date);
  }
  return line;
}

bool writeHeaderLine(const Job& job, Platform& platform, int n) {
  const TextValue date = job.options.showDate ? platform.todayText() : TextValue{};
  return sent(platform.channels(), headerLine(job, n, date) + "\r\n\r\n");
}

bool moveTo(ChannelTable& channels, int column, int row) {
  // PCL takes the row first, whatever order the caller thinks in.
  return sent(channels, "\x1B&a" + numberText(row) + "r" + numberText(column) + "C");
}

bool ejectSide(ChannelTable& channels) { return sent(channels, TextValue(1, formFeed)); }

bool printHalfPage(const Job& job, Platform& platform, SheetHalf half, int page) {
  const auto p = static_cast<std::size_t>(page);
  const std::int64_t start = job.pageTable[p];
  const std::int64_t next = job.pageTable[p + 1];
  // The pages that round the booklet up to a multiple of 4 have no text
  // and leave their half untouched.
  if (next == 0) return true;

  ChannelTable& channels = platform.channels();
  const bool right = half == SheetHalf::right;
  if (!selectHalf(channels, right ? 2 : 1)) return false;
  if (!moveTo(channels, right ? 95 : 0, 0)) return false;
  if (job.options.headerEnabled && !writeHeaderLine(job, platform, page)) return false;
  return sendBody(channels, start, std::max<std::int64_t>(0, next - start));
}

}  // namespace folix
