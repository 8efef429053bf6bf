#include "booklet/half_page.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "booklet/page_check.h"
#include "pagination/page_table.h"
#include "text/checksum.h"
#include "text/columns.h"
#include "text/page_characters.h"
#include "text/utf8.h"

namespace folix {

namespace {

// A page is read and sent in pieces of at most this many bytes, so a page
// of any size (a text without line feeds can make one of hundreds of
// megabytes) goes out whole while memory stays small.
constexpr std::int64_t pieceSize = 64 * 1024;

// The file name is centred on this column where it has room to be.
constexpr std::int64_t nameCentre = 40;
// The date's columns (mm-dd-yyyy).
constexpr std::int64_t dateColumns = 10;
// What stands for the part of a name cut off at its left: one column in
// UTF-8 text, three dots in text that goes byte for byte in the printer's
// own set, which need not hold "…".
constexpr std::string_view utf8Ellipsis = "\xE2\x80\xA6";
constexpr std::string_view byteEllipsis = "...";

// The columns (1-based) a file name may take: between the items at the two
// ends of the line, one blank from each.
struct NameRoom {
  std::int64_t first = 1;
  std::int64_t last = headerLineWidth - 1;

  std::int64_t columns() const { return last - first + 1; }
  // Where a name of length columns starts: centred where that keeps it in
  // the room, otherwise as near the centre as the room allows (at first
  // for a name too long for it).
  std::int64_t startOf(std::int64_t length) const {
    return std::max(first, std::min(nameCentre - length / 2, last - length + 1));
  }
};

NameRoom nameRoom(const JobOptions& options, std::int64_t labelLength, std::int64_t dateLength, bool odd) {
  std::int64_t leftItem = 0;
  std::int64_t rightItem = 0;
  if (options.showDate) (odd ? leftItem : rightItem) = dateLength;
  if (options.showPageNumbers) (odd ? rightItem : leftItem) = labelLength;
  NameRoom room;
  if (leftItem > 0) room.first = leftItem + 2;
  // Column 80 stays blank, as a right-hand item ends in column 79.
  room.last = rightItem > 0 ? headerLineWidth - rightItem - 2 : headerLineWidth - 1;
  return room;
}

constexpr char formFeed = '\f';

// A character of the header line and the columns it takes by the column
// rule (text/columns.h): a wide one two, a stand-in as many as it has.
struct HeaderUnit {
  std::string bytes;
  std::int64_t columns = 1;
};

// The characters of text, each as its bytes: with utf8, each UTF-8
// character with the marks after it (a stray byte one column), else each
// byte.
std::vector<HeaderUnit> unitsOf(std::string_view text, bool utf8) {
  std::vector<HeaderUnit> units;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8 ? std::max<std::size_t>(1, utf8CharacterLength(text, at)) : 1;
    const std::string_view bytes = text.substr(at, length);
    at += length;
    const std::int64_t columns = length > 1 ? printedFormOf(codePointOf(bytes)).columns() : 1;
    if (columns == 0) {
      // What takes no column prints nothing of its own: a mark joins the
      // character before it, and before the first one it is left out.
      if (!units.empty()) units.back().bytes += bytes;
      continue;
    }
    units.push_back({std::string(bytes), columns});
  }
  return units;
}

std::int64_t columnsOf(const std::vector<HeaderUnit>& units) {
  std::int64_t columns = 0;
  for (const HeaderUnit& unit : units) columns += unit.columns;
  return columns;
}

// overlayText on a line of cells: the units from column start on, as many
// as fit whole; a unit of two columns leaves the second cell empty.
void overlayUnits(std::vector<std::string>& line, std::int64_t start, const std::vector<HeaderUnit>& units) {
  const auto length = static_cast<std::int64_t>(line.size());
  std::int64_t column = start;
  for (const HeaderUnit& unit : units) {
    if (column < 1 || column + unit.columns - 1 > length) return;
    line[static_cast<std::size_t>(column - 1)] = unit.bytes;
    for (std::int64_t k = 1; k < unit.columns; ++k) line[static_cast<std::size_t>(column - 1 + k)].clear();
    column += unit.columns;
  }
}

}  // namespace

TextValue headerLine(const JobOptions& options, std::string_view fileName, bool utf8, int n, const TextValue& date) {
  const std::int64_t width = headerLineWidth;
  // The page number stands at the page's outer edge: the right one for odd
  // pages, the left one when right-to-left binding puts them on the left.
  const bool odd = (n % 2 != 0) != options.rightToLeft;
  const TextValue label = "Page " + numberText(n);
  const TextValue name = options.showFileName ? printableText(fileName) : TextValue{};
  const bool nameIsBytes =
      !utf8 || std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const NameRoom room =
      nameRoom(options, static_cast<std::int64_t>(label.size()), static_cast<std::int64_t>(date.size()), odd);
  const std::string_view ellipsis = utf8 ? utf8Ellipsis : byteEllipsis;
  const std::int64_t ellipsisColumns = utf8 ? 1 : static_cast<std::int64_t>(byteEllipsis.size());
  if (nameIsBytes) {
    // Every item a byte a column, as the header of every page of most jobs
    // is: the same overlays on a line of bytes, without a text per column.
    TextValue bytes = blanks(width);
    if (options.showPageNumbers) overlayText(bytes, odd ? width - static_cast<std::int64_t>(label.size()) : 1, label);
    if (options.showDate) overlayText(bytes, odd ? 1 : width - static_cast<std::int64_t>(date.size()), date);
    if (options.showFileName) {
      const auto length = static_cast<std::int64_t>(name.size());
      if (length <= room.columns()) {
        overlayText(bytes, room.startOf(length), name);
      } else {
        // Last, since the ellipsis of UTF-8 text is more bytes than columns.
        const std::int64_t kept = std::max<std::int64_t>(0, room.columns() - ellipsisColumns);
        bytes.replace(static_cast<std::size_t>(room.first - 1), static_cast<std::size_t>(room.columns()),
                      TextValue(ellipsis) + name.substr(name.size() - static_cast<std::size_t>(kept)));
      }
    }
    return bytes;
  }
  std::vector<std::string> line(static_cast<std::size_t>(width), " ");
  if (options.showFileName) {
    // Blanks that end the name (as the command line leaves them) count in
    // its length; a UTF-8 character takes the columns of what prints of it.
    std::vector<HeaderUnit> units = unitsOf(name, utf8);
    const std::int64_t length = columnsOf(units);
    std::int64_t start = room.startOf(length);
    if (length > room.columns()) {
      // The end that fits beside the ellipsis, a wide character at its
      // left edge left out whole.
      std::int64_t kept = 0;
      std::size_t first = units.size();
      while (first > 0 && kept + units[first - 1].columns <= room.columns() - 1) kept += units[--first].columns;
      units.erase(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(first));
      units.insert(units.begin(), HeaderUnit{std::string(utf8Ellipsis), 1});
      start = room.first;
    }
    overlayUnits(line, start, units);
  }
  if (options.showPageNumbers) {
    // Right-hand items end in column 79, so column 80 stays blank.
    overlayUnits(line, odd ? width - static_cast<std::int64_t>(label.size()) : 1, unitsOf(label, false));
  }
  if (options.showDate) {
    overlayUnits(line, odd ? 1 : width - static_cast<std::int64_t>(date.size()), unitsOf(date, false));
  }
  TextValue text;
  for (const std::string& character : line) text += character;
  return text;
}

bool headerShortensName(const JobOptions& options, std::string_view fileName, bool utf8, int lastPage) {
  if (!options.showFileName) return false;
  const TextValue name = printableText(fileName);
  const std::int64_t length = columnsOf(unitsOf(name, utf8));
  // The widest page label leaves the least room, on odd and even pages alike.
  const std::int64_t label = static_cast<std::int64_t>(("Page " + numberText(lastPage)).size());
  return length > nameRoom(options, label, dateColumns, true).columns();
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
