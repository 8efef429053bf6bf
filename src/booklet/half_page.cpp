#include "booklet/half_page.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "booklet/page_text.h"
#include "booklet/printer_commands.h"
#include "booklet/sheet_layout.h"
#include "text/utf8_text.h"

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
// form feed, through filter: a form feed inside a page and all that follows
// it in that page is never sent, and the side gets its own form feed from
// ejectSide.
Status sendBody(ChannelTable& channels, std::int64_t start, std::int64_t length, PageTextFilter& filter) {
  TextValue piece;
  std::string out;
  out.reserve(static_cast<std::size_t>(std::min(pieceSize, length)) + 64);
  filter.startPage();
  for (std::int64_t done = 0; done < length;) {
    const std::int64_t size = std::min(pieceSize, length - done);
    piece.assign(static_cast<std::size_t>(size), ' ');
    // The page table holds for the file as it was analysed: text written
    // since would print in the old pages, and a missing byte as a blank.
    if (const Status unchanged = channels.checkUnchanged(inputChannel); !unchanged.ok()) return unchanged;
    std::int64_t delivered = 0;
    if (const Status read = channels.readAt(inputChannel, start + done, piece, delivered); !read.ok()) return read;

    const std::size_t end = piece.find(formFeed);
    out.clear();
    filter.put(std::string_view(piece).substr(0, end), out);
    if (end != TextValue::npos) break;
    const Status written = sent(channels, out);
    if (!written.ok()) return written;
    done += size;
    out.clear();
  }
  filter.finishPage(out);
  return out.empty() ? Status{} : sent(channels, out);
}

// The characters of text, each as its bytes: UTF-8 characters, or bytes.
std::vector<std::string> charactersOf(std::string_view text, bool utf8) {
  std::vector<std::string> characters;
  if (!utf8) {
    for (const char c : text) characters.emplace_back(1, c);
    return characters;
  }
  Utf8Decoder decoder;
  std::string pending;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    for (bool again = true; again;) {
      again = false;
      const Utf8Decoder::Result result = decoder.feed(byte);
      if (result == Utf8Decoder::Result::malformedBefore) {
        // The broken piece stays one column; this byte starts afresh.
        characters.push_back(pending);
        pending.clear();
        again = true;
        continue;
      }
      pending.push_back(c);
      if (result != Utf8Decoder::Result::more) {
        characters.push_back(pending);
        pending.clear();
      }
    }
  }
  if (!pending.empty()) characters.push_back(pending);
  return characters;
}

// overlayText on a line of characters: the piece's characters from column
// start on, as many as fit; nothing when start lies outside the line.
void overlayCharacters(std::vector<std::string>& line, std::int64_t start, const std::vector<std::string>& piece) {
  const auto length = static_cast<std::int64_t>(line.size());
  if (start < 1 || start > length) return;
  const std::int64_t count = std::min(static_cast<std::int64_t>(piece.size()), length - start + 1);
  for (std::int64_t i = 0; i < count; ++i) {
    line[static_cast<std::size_t>(start - 1 + i)] = piece[static_cast<std::size_t>(i)];
  }
}

}  // namespace

TextValue headerLine(const BookletOptions& options, int n, const TextValue& date) {
  const std::int64_t lineWidth = options.lineWidth;
  const bool utf8 = options.transcodeUtf8;
  const bool odd = n % 2 != 0;
  const bool nameIsBytes = !utf8 || std::all_of(options.fileName.begin(), options.fileName.end(),
                                                [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (nameIsBytes) {
    // Every item a byte a column, as the header of every page of most jobs
    // is: the same overlays on a line of bytes, without a text per column.
    TextValue bytes = blanks(lineWidth);
    if (options.showFileName) {
      overlayText(bytes, nameCentre - static_cast<std::int64_t>(options.fileName.size()) / 2, options.fileName);
    }
    if (options.showPageNumbers) {
      const TextValue label = "Page " + numberText(n);
      overlayText(bytes, odd ? lineWidth - static_cast<std::int64_t>(label.size()) : 1, label);
    }
    if (options.showDate) overlayText(bytes, odd ? 1 : lineWidth - static_cast<std::int64_t>(date.size()), date);
    return bytes;
  }
  std::vector<std::string> line(static_cast<std::size_t>(lineWidth), " ");

  // Overlays never grow the line: a name too long to centre (a start of 0
  // or less) is left out, and where items overlap the later one wins.
  if (options.showFileName) {
    // Blanks that end the name (as the command line leaves them) count in
    // its length and shift it left; a UTF-8 character takes one column.
    const std::vector<std::string> name = charactersOf(options.fileName, utf8);
    const auto nameLength = static_cast<std::int64_t>(name.size());
    overlayCharacters(line, nameCentre - nameLength / 2, name);
  }
  if (options.showPageNumbers) {
    const TextValue label = "Page " + numberText(n);
    // Right-hand items end in column 79, so column 80 stays blank.
    overlayCharacters(line, odd ? lineWidth - static_cast<std::int64_t>(label.size()) : 1, charactersOf(label, false));
  }
  if (options.showDate) {
    overlayCharacters(line, odd ? 1 : lineWidth - static_cast<std::int64_t>(date.size()), charactersOf(date, false));
  }
  TextValue text;
  for (const std::string& character : line) text += character;
  return text;
}

Status moveTo(ChannelTable& channels, int column, int row) {
  // PCL takes the row first, whatever order the caller thinks in.
  return sent(channels, "\x1B&a" + numberText(row) + "r" + numberText(column) + "C");
}

Status ejectSide(ChannelTable& channels) { return sent(channels, TextValue(1, formFeed)); }

Status printHalfPage(const PageTable& pageTable, int page, SheetHalf half, const BookletOptions& options,
                     const Clock& clock, ChannelTable& channels, SymbolSetEncoder& symbolSets) {
  PageReader reader(pageTable, channels);
  return printHalfPage(pageTable, page, half, options, clock, channels, symbolSets, reader);
}

Status printHalfPage(const PageTable& pageTable, int page, SheetHalf half, const BookletOptions& options,
                     const Clock& clock, ChannelTable& channels, SymbolSetEncoder& symbolSets, PageReader& reader) {
  const auto p = static_cast<std::size_t>(page);
  const std::int64_t start = pageTable[p];
  const std::int64_t next = pageTable[p + 1];
  // The pages that round the booklet up to a multiple of 4 have no text
  // and leave their half untouched.
  if (next == 0) return {};

  const SheetLayout layout = layoutFor(options.paper);
  Status status = selectHalf(channels, half);
  if (status.ok()) status = moveTo(channels, half == SheetHalf::right ? layout.rightHalf : layout.leftHalf, 0);
  if (status.ok() && options.headerEnabled) {
    // An empty line under the header.
    const TextValue date = options.showDate ? todayText(clock) : TextValue{};
    const TextValue header = headerLine(options, page, date) + "\r\n\r\n";
    if (options.transcodeUtf8) {
      std::string out;
      encodeUtf8Text(header, symbolSets, out);
      status = sent(channels, out);
    } else {
      status = sent(channels, header);
    }
  }
  if (!status.ok()) return status;
  PageTextFilter filter(options.transcodeUtf8, symbolSets);
  if (!reader.fits(page)) return sendBody(channels, start, std::max<std::int64_t>(0, next - start), filter);
  std::string_view body;
  if (status = reader.page(page, body); !status.ok()) return status;
  std::string out;
  out.reserve(body.size() + 64);
  filter.startPage();
  filter.put(body.substr(0, body.find(formFeed)), out);
  filter.finishPage(out);
  return out.empty() ? Status{} : sent(channels, out);
}

Status printHalfPage(const PageTable& pageTable, int page, SheetHalf half, const BookletOptions& options,
                     const Clock& clock, ChannelTable& channels) {
  SymbolSetEncoder symbolSets;
  return printHalfPage(pageTable, page, half, options, clock, channels, symbolSets);
}

}  // namespace folix
