#include "booklet/half_page.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "booklet/page_check.h"
#include "pagination/page_table.h"
#include "text/checksum.h"
#include "text/utf8.h"

namespace folix {

namespace {

// A page is read and sent in pieces of at most this many bytes, so a page
// of any size (a text without line feeds can make one of hundreds of
// megabytes) goes out whole while memory stays small.
constexpr std::int64_t pieceSize = 64 * 1024;

// The file name is centred on this column.
constexpr std::int64_t nameCentre = 40;

constexpr char formFeed = '\f';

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

// The characters of text, each as its bytes: UTF-8 characters (a broken
// piece one column), or bytes.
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

}  // namespace

TextValue headerLine(const JobOptions& options, std::string_view fileName, bool utf8, int n, const TextValue& date) {
  const std::int64_t width = headerLineWidth;
  const bool odd = n % 2 != 0;
  const bool nameIsBytes = !utf8 || std::all_of(fileName.begin(), fileName.end(),
                                                [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (nameIsBytes) {
    // Every item a byte a column, as the header of every page of most jobs
    // is: the same overlays on a line of bytes, without a text per column.
    TextValue bytes = blanks(width);
    if (options.showFileName) {
      overlayText(bytes, nameCentre - static_cast<std::int64_t>(fileName.size()) / 2, fileName);
    }
    if (options.showPageNumbers) {
      const TextValue label = "Page " + numberText(n);
      overlayText(bytes, odd ? width - static_cast<std::int64_t>(label.size()) : 1, label);
    }
    if (options.showDate) overlayText(bytes, odd ? 1 : width - static_cast<std::int64_t>(date.size()), date);
    return bytes;
  }
  std::vector<std::string> line(static_cast<std::size_t>(width), " ");

  // Overlays never grow the line: a name too long to centre (a start of 0
  // or less) is left out, and where items overlap the later one wins.
  if (options.showFileName) {
    // Blanks that end the name (as the command line leaves them) count in
    // its length and shift it left; a UTF-8 character takes one column.
    const std::vector<std::string> name = charactersOf(fileName, utf8);
    const auto nameLength = static_cast<std::int64_t>(name.size());
    overlayCharacters(line, nameCentre - nameLength / 2, name);
  }
  if (options.showPageNumbers) {
    const TextValue label = "Page " + numberText(n);
    // Right-hand items end in column 79, so column 80 stays blank.
    overlayCharacters(line, odd ? width - static_cast<std::int64_t>(label.size()) : 1, charactersOf(label, false));
  }
  if (options.showDate) {
    overlayCharacters(line, odd ? 1 : width - static_cast<std::int64_t>(date.size()), charactersOf(date, false));
  }
  TextValue text;
  for (const std::string& character : line) text += character;
  return text;
}

Status HalfPages::readPieces(int page, std::int64_t start, std::int64_t length, bool send) {
  InputFile& input = reader_.input();
  // Every byte of the page counts in its checksum, the ones after a form
  // feed too, though only those before it are sent.
  RunningChecksum checksum;
  bool sending = send;
  for (std::int64_t done = 0; done < length;) {
    const std::int64_t size = std::min(pieceSize, length - done);
    piece_.assign(static_cast<std::size_t>(size), ' ');
    std::int64_t delivered = 0;
    if (const Status read = input.readAt(start + done, piece_, delivered); !read.ok()) {
      return pageMissing(read, page);
    }
    checksum.add(piece_);
    if (sending) {
      const std::size_t end = piece_.find(formFeed);
      if (const Status sent = language_.text(std::string_view(piece_).substr(0, end)); !sent.ok()) return sent;
      sending = end == TextValue::npos;
    }
    done += size;
  }
  return checkPageChecksum(reader_.pageTable(), page, checksum.value());
}

Status HalfPages::sendInPieces(int page, std::int64_t start, std::int64_t length) {
  // A page too large for one read is read through once to check it before
  // any of it is sent, and checked again as it is sent: a page that changes
  // meanwhile ends the run before its side is finished.
  if (reader_.pageTable().hasChecksum(page)) {
    if (const Status same = readPieces(page, start, length, false); !same.ok()) return same;
  }
  return readPieces(page, start, length, true);
}

Status HalfPages::print(int page, SheetHalf half) {
  const PageTable& pageTable = reader_.pageTable();
  const auto p = static_cast<std::size_t>(page);
  const std::int64_t start = pageTable[p];
  const std::int64_t next = pageTable[p + 1];
  // The pages that round the booklet up to a multiple of 4 have no text
  // and leave their half untouched.
  if (next == 0) return {};

  Status status = language_.startHalf(half);
  if (status.ok() && options_.headerEnabled()) {
    const TextValue date = options_.showDate ? todayText(clock_) : TextValue{};
    status = language_.headerLine(headerLine(options_, fileName_, utf8_, page, date));
  }
  if (!status.ok()) return status;
  // A form feed inside a page, and all that follows it in that page, is
  // never sent: the side gets its own end.
  if (!reader_.fits(page)) {
    status = sendInPieces(page, start, std::max<std::int64_t>(0, next - start));
  } else {
    std::string_view body;
    status = reader_.page(page, body);
    if (status.ok()) status = language_.text(body.substr(0, body.find(formFeed)));
  }
  if (!status.ok()) return status;
  return language_.endHalf();
}

}  // namespace folix
