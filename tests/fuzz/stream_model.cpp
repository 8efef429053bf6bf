#include "fuzz/stream_model.h"

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/broken_rule.h"
#include "fuzz/page_model.h"
#include "fuzz/utf8_model.h"

namespace folix::fuzz {

namespace {

constexpr std::string_view fixedDate = "12-23-2026";  // the FixedClock's day

std::string command(std::string_view afterEscape) { return "\x1B" + std::string(afterEscape); }

// The first columns of the two halves.
struct Halves {
  int left;
  int right;
};
Halves halvesFor(const Choices& c) { return c.a4 ? Halves{6, 101} : Halves{0, 95}; }

std::string expectedSetUp(const Choices& c, bool lineFeedsAlone, bool utf8) {
  std::string s = command("E");
  if (c.a4) s += command("&l26A");
  s += command("&l1o5.45C") + command("(s0p16.66H") + command("&l0L");
  if (c.duplex) s += command("&l2S");
  if (c.wrap) s += command("&s0C");
  s += command("&l2E");
  s += command("&f1Y") + command("&f0X") + command("9") + command(c.a4 ? "&a6l86M" : "&a0l80M") + command("&f1y1X") +
       command("&f1y9X");
  s += command("&f2Y") + command("&f0X") + command("9") + command(c.a4 ? "&a101l181M" : "&a95l175M") +
       command("&f2y1X") + command("&f2y9X");
  const std::size_t expectedLength = 103 + (c.duplex ? 5u : 0u) + (c.wrap ? 5u : 0u) + (c.a4 ? 7u : 0u);
  if (s.size() != expectedLength) broken("the fuzz check's own set-up has " + std::to_string(s.size()) + " bytes");
  if (lineFeedsAlone) s += command("&k2G");
  if (utf8) s += command("(19U");
  return s;
}

void overlay(std::string& line, std::int64_t start, std::string_view piece) {
  const auto length = static_cast<std::int64_t>(line.size());
  if (start < 1 || start > length) return;
  const std::int64_t count = std::min(static_cast<std::int64_t>(piece.size()), length - start + 1);
  line.replace(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count),
               piece.substr(0, static_cast<std::size_t>(count)));
}

// The header line as UTF-8 (the name is ASCII): "Page n" and the date at
// the two ends, the name between them a blank from each, centred on column
// 40 where that keeps it there and moved in where not; a name longer than
// its room is its end after "…" (three dots when the text is not UTF-8).
std::string expectedHeader(const Choices& c, const std::string& name, int page, bool utf8) {
  std::string line(static_cast<std::size_t>(headerWidth), ' ');
  const bool odd = page % 2 != 0;
  const std::string label = "Page " + std::to_string(page);
  std::int64_t leftEnd = 0;               // the last column of the left item
  std::int64_t rightStart = headerWidth;  // the first column of the right item, or the blank column 80
  if (c.pageNumbers) {
    const std::int64_t at = odd ? headerWidth - static_cast<std::int64_t>(label.size()) : 1;
    overlay(line, at, label);
    if (odd) rightStart = at;
    if (!odd) leftEnd = static_cast<std::int64_t>(label.size());
  }
  if (c.date) {
    const std::int64_t at = odd ? 1 : headerWidth - static_cast<std::int64_t>(fixedDate.size());
    overlay(line, at, fixedDate);
    if (odd) leftEnd = static_cast<std::int64_t>(fixedDate.size());
    if (!odd) rightStart = at;
  }
  std::string tail;
  if (c.fileName) {
    const std::int64_t first = leftEnd == 0 ? 1 : leftEnd + 2;
    const std::int64_t last = rightStart == headerWidth ? headerWidth - 1 : rightStart - 2;
    const std::int64_t room = last - first + 1;
    const auto length = static_cast<std::int64_t>(name.size());
    if (length <= room) {
      overlay(line, std::clamp<std::int64_t>(40 - length / 2, first, last - length + 1), name);
    } else {
      // The ellipsis goes in last: in UTF-8 it is three bytes for a column.
      const std::string ellipsis = utf8 ? "\xE2\x80\xA6" : "...";
      const std::int64_t kept = room - (utf8 ? 1 : 3);
      line.replace(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(room),
                   ellipsis + name.substr(name.size() - static_cast<std::size_t>(kept)));
    }
  }
  return line + "\r\n\r\n";
}

// (right page, left page) of every side of a booklet of pages pages, folded
// as one, in the order they must go out.
std::vector<std::pair<int, int>> oneBookletSides(int pages, bool duplex) {
  std::vector<std::pair<int, int>> sides;
  if (duplex) {
    for (int j = 1; j <= pages / 2; ++j) {
      if (j % 2 != 0) {
        sides.emplace_back(j, pages + 1 - j);
      } else {
        sides.emplace_back(pages + 1 - j, j);
      }
    }
  } else {
    for (int i = 1; i <= pages / 4; ++i) sides.emplace_back(2 * i - 1, pages - 2 * i + 2);
    for (int i = 1; i <= pages / 4; ++i) sides.emplace_back(pages / 2 + 2 * i - 1, pages / 2 - 2 * i + 2);
  }
  for (const auto& [right, left] : sides) {
    if (right + left != pages + 1 || right % 2 == 0) broken("the fuzz check's own page order is wrong");
  }
  return sides;
}

// The same for the whole job folded in sections of sectionSheets sheets (0:
// one section). Each section is a booklet of its own, its pages numbered on
// from the section before. With duplex the sections follow each other;
// without, the first pass takes every section's outer sides in turn and the
// second pass every section's inner sides, the last section first.
std::vector<std::pair<int, int>> bookletSides(int pages, bool duplex, int sectionSheets) {
  const int sectionPages = sectionSheets > 0 ? 4 * sectionSheets : pages;
  std::vector<std::pair<int, int>> firstPass;
  std::vector<std::vector<std::pair<int, int>>> secondPasses;
  for (int before = 0; before < pages; before += sectionPages) {
    const int size = std::min(sectionPages, pages - before);
    std::vector<std::pair<int, int>> local = oneBookletSides(size, duplex);
    for (auto& [right, left] : local) {
      right += before;
      left += before;
    }
    const auto half = duplex ? local.end() : local.begin() + size / 4;
    firstPass.insert(firstPass.end(), local.begin(), half);
    secondPasses.emplace_back(half, local.end());
  }
  std::vector<std::pair<int, int>> sides = firstPass;
  for (auto pass = secondPasses.rbegin(); pass != secondPasses.rend(); ++pass) {
    sides.insert(sides.end(), pass->begin(), pass->end());
  }
  std::vector<int> seen(static_cast<std::size_t>(pages) + 1, 0);
  for (const auto& [right, left] : sides) {
    ++seen[static_cast<std::size_t>(right)];
    ++seen[static_cast<std::size_t>(left)];
  }
  for (int p = 1; p <= pages; ++p) {
    if (seen[static_cast<std::size_t>(p)] != 1) broken("the fuzz check's own page order misses a page");
  }
  return sides;
}

class StreamReader {
 public:
  explicit StreamReader(std::string_view stream) : stream_(stream) {}

  void expect(std::string_view bytes, const std::string& what) {
    const std::string_view found = stream_.substr(offset_, bytes.size());
    if (found != bytes) {
      std::size_t at = 0;
      while (at < found.size() && found[at] == bytes[at]) ++at;
      const std::size_t from = at >= 20 ? at - 20 : 0;
      broken("printer stream: expected " + what + " (" + std::to_string(bytes.size()) + " bytes) at offset " +
             std::to_string(offset_) + " of " + std::to_string(stream_.size()) + ", found " + shown(found) + " after " +
             shown(stream_.substr(offset_ >= 40 ? offset_ - 40 : 0, std::min<std::size_t>(offset_, 40))) +
             "; from byte " + std::to_string(at) + " expected " + shown(bytes.substr(from, 40)) + ", found " +
             shown(found.substr(from, 40)));
    }
    offset_ += bytes.size();
  }
  bool atEnd() const { return offset_ == stream_.size(); }
  std::size_t offset() const { return offset_; }

 private:
  static std::string shown(std::string_view bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < 40; ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b >= 32 && b < 127) {
        text.push_back(static_cast<char>(b));
      } else {
        static const char digits[] = "0123456789ABCDEF";
        text += {'<', digits[b / 16], digits[b % 16], '>'};
      }
    }
    if (bytes.size() > 40) text += "...";
    return "\"" + text + "\"";
  }

  std::string_view stream_;
  std::size_t offset_ = 0;
};

// The text a page puts on paper: its bytes up to its first form feed.
std::string_view printedText(std::string_view page) { return page.substr(0, page.find(formFeed)); }

bool hasLineFeedAlone(const PageTable& table, int pages, std::string_view text) {
  for (int p = 1; p <= pages; ++p) {
    const auto start = static_cast<std::size_t>(table[static_cast<std::size_t>(p)] - 1);
    const std::string_view printed = printedText(pageBytes(table, text, p));
    for (std::size_t i = 0; i < printed.size(); ++i) {
      const std::size_t at = start + i;
      if (printed[i] == lineFeed && (at == 0 || text[at - 1] != carriageReturn)) return true;
    }
  }
  return false;
}

// --- What the printer gets of a page's text ---------------------------------

// A code page as the C library's converter defines it: bytes 80-FF to code
// points and back.
class CodePage {
 public:
  explicit CodePage(const char* name) {
    const iconv_t convert = ::iconv_open("UTF-32LE", name);
    if (convert == reinterpret_cast<iconv_t>(-1)) broken(std::string("the C library has no code page ") + name);
    for (int b = 0x80; b <= 0xFF; ++b) {
      char in = static_cast<char>(b);
      unsigned char out[4] = {};
      char* inPtr = &in;
      char* outPtr = reinterpret_cast<char*>(out);
      std::size_t inLeft = 1;
      std::size_t outLeft = 4;
      if (::iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft) == 0 && outLeft == 0) {
        const char32_t cp = static_cast<char32_t>(out[0]) | (static_cast<char32_t>(out[1]) << 8) |
                            (static_cast<char32_t>(out[2]) << 16) | (static_cast<char32_t>(out[3]) << 24);
        byCodePoint_.emplace(cp, static_cast<unsigned char>(b));
      }
      ::iconv(convert, nullptr, nullptr, nullptr, nullptr);
    }
    ::iconv_close(convert);
  }
  std::optional<unsigned char> byteOf(char32_t cp) const {
    const auto it = byCodePoint_.find(cp);
    if (it == byCodePoint_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<char32_t, unsigned char> byCodePoint_;
};

// Windows 3.1 Latin 1 is code page 1252, PC-8 code page 437.
const CodePage& windowsLatin1() {
  static const CodePage page("CP1252");
  return page;
}
const CodePage& pc8() {
  static const CodePage page("IBM437");
  return page;
}

// The printer's symbol set from the set-up on, as the stream moves it.
struct SymbolSetState {
  bool latin1 = true;

  void put(char32_t cp, std::string& out) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      return;
    }
    const CodePage& here = latin1 ? windowsLatin1() : pc8();
    const CodePage& there = latin1 ? pc8() : windowsLatin1();
    if (const auto b = here.byteOf(cp)) {
      out.push_back(static_cast<char>(*b));
    } else if (const auto other = there.byteOf(cp)) {
      // Switched only for a character the set in force lacks.
      latin1 = !latin1;
      out += command(latin1 ? "(19U" : "(10U");
      out.push_back(static_cast<char>(*other));
    } else {
      out.push_back('?');
    }
  }
};

// A page's text (up to its form feed) as the printer must get it: escape
// forms and stray control bytes left out, tabs as blanks to the next
// multiple of 8 from the page's column 0, and with utf8 every cluster of
// characters as it prints (utf8_model.h), through the symbol sets, and a
// stray byte as "?".
std::string printerText(std::string_view page, bool utf8, SymbolSetState& set) {
  const std::vector<bool> omitted = omittedBytes(page, utf8);
  std::string out;
  std::int64_t column = 0;
  ClusterPrinter clusters;
  std::u32string printed;
  const auto sendCluster = [&] {
    clusters.flush(printed);
    for (const char32_t c : printed) set.put(c, out);
    column += static_cast<std::int64_t>(printed.size());
    printed.clear();
  };
  std::size_t i = 0;
  while (i < page.size()) {
    const auto b = static_cast<unsigned char>(page[i]);
    if (omitted[i]) {
      if (utf8) sendCluster();
      ++i;
      continue;
    }
    if (b < 0x20) {
      if (utf8) sendCluster();
      if (b == '\t') {
        const std::int64_t blanks = 8 - column % 8;
        out.append(static_cast<std::size_t>(blanks), ' ');
        column += blanks;
      } else {
        if (b == '\n' || b == '\r') column = 0;
        if (b == '\b' && column > 0) --column;
        out.push_back(static_cast<char>(b));
      }
      ++i;
      continue;
    }
    if (!utf8) {
      ++column;
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    const Utf8Unit unit = utf8UnitAt(page, i);
    if (unit.stray) {
      sendCluster();
      set.put(U'?', out);
      ++column;
    } else {
      clusters.add(unit.codePoint, printed);
      for (const char32_t c : printed) set.put(c, out);
      column += static_cast<std::int64_t>(printed.size());
      printed.clear();
    }
    i += unit.length;
  }
  if (utf8) sendCluster();
  return out;
}

}  // namespace

void checkStream(std::string_view stream, const PageTable& pageTable, const std::string& inputName, int bookletPages,
                 int analysedPages, std::string_view text, const Choices& c, bool utf8, bool passesAreJobs) {
  StreamReader reader(stream);
  const std::string setUp = expectedSetUp(c, hasLineFeedAlone(pageTable, analysedPages, text), utf8);
  reader.expect(setUp, "the set-up");
  const Halves halves = halvesFor(c);
  SymbolSetState symbolSet;

  std::vector<std::string> printedByPage(static_cast<std::size_t>(analysedPages) + 1);
  std::vector<int> timesPrinted(static_cast<std::size_t>(analysedPages) + 1, 0);
  const auto half = [&](int page, bool right) {
    if (page > analysedPages) return;  // a blank half sends nothing
    const std::string which = " of page " + std::to_string(page) + (right ? " (right half)" : " (left half)");
    reader.expect(command(right ? "&f2y2X" : "&f1y2X"), "the half selection" + which);
    reader.expect(command("&a0r" + std::to_string(right ? halves.right : halves.left) + "C"),
                  "the cursor move" + which);
    // The header's name is plain ASCII; its "…" goes through the symbol
    // sets as the text does.
    if (c.header()) {
      reader.expect(printerText(expectedHeader(c, inputName, page, utf8), utf8, symbolSet), "the header line" + which);
    }
    const std::string_view body = printedText(pageBytes(pageTable, text, page));
    reader.expect(printerText(body, utf8, symbolSet), "the text" + which);
    printedByPage[static_cast<std::size_t>(page)] = std::string(body);
    ++timesPrinted[static_cast<std::size_t>(page)];
  };
  // Without duplex there are two passes, the first with one side of every
  // sheet.
  const bool twoJobs = passesAreJobs && !c.duplex;
  int side = 0;
  for (const auto& [right, left] : bookletSides(bookletPages, c.duplex, c.sectionSheets)) {
    if (twoJobs && side == bookletPages / 4) {
      // The second pass is a job of its own: the first one's reset, then
      // the set-up again, and the symbol set it selects in force.
      reader.expect(command("E"), "the reset that ends the first pass's job");
      reader.expect(setUp, "the set-up of the second pass's job");
      symbolSet = SymbolSetState{};
    }
    ++side;
    half(right, true);
    half(left, false);
    reader.expect("\f", "the form feed that ends side " + std::to_string(side));
  }
  reader.expect(command("E"), "the reset");
  require(reader.atEnd(), "nothing follows the reset (stream of " + std::to_string(stream.size()) +
                              " bytes, reset ends at " + std::to_string(reader.offset()) + ")");

  // Put back in page order, the printed texts are the text up to the end of
  // the last page without its form feeds: nothing lost, nothing twice.
  std::string joined;
  for (int p = 1; p <= analysedPages; ++p) {
    require(timesPrinted[static_cast<std::size_t>(p)] == 1, "page " + std::to_string(p) + " is printed once");
    joined += printedByPage[static_cast<std::size_t>(p)];
  }
  const auto end = static_cast<std::size_t>(pageTable[static_cast<std::size_t>(analysedPages) + 1] - 1);
  std::string expected;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] != formFeed) expected.push_back(text[i]);
  }
  require(joined == expected,
          "the pages print the text up to the end of the last page, every byte once but form "
          "feeds (printed " +
              std::to_string(joined.size()) + " of " + std::to_string(expected.size()) + " bytes)");
}

}  // namespace folix::fuzz
