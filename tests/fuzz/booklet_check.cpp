#include "fuzz/booklet_check.h"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "booklet/booklet_job.h"
#include "booklet/page_reader.h"
#include "booklet/print_run.h"
#include "options/job_options.h"
#include "os/input_file.h"
#include "output/file_output.h"
#include "pagination/page_analysis.h"
#include "printer/pcl5_writer.h"
#include "support/test_machine.h"

namespace folix::fuzz {

namespace {

// What a page and a printer are, written down here on their own terms so
// that the program's code is never its own judge.
constexpr char lineFeed = '\n';
constexpr char carriageReturn = '\r';
constexpr char formFeed = '\f';
constexpr std::int64_t rowsPerPage = 66;
constexpr std::int64_t rowWidth = 80;
constexpr int pageLimit = 512;
constexpr std::string_view limitMessage = "Too many pages- printing only 512";
constexpr std::string_view fixedDate = "12-23-2026";  // the FixedClock's day

struct Choices {
  bool wrap = false;
  bool duplex = false;
  bool pageNumbers = false;
  bool date = false;
  bool fileName = false;
  int ignoredKeys = 0;
  bool a4 = false;
  // Sheets of a section (/B); 0 for one section.
  int sectionSheets = 0;

  bool header() const { return pageNumbers || date || fileName; }
};

Choices choicesFrom(unsigned char bits) {
  Choices c;
  c.wrap = (bits & 0x01) != 0;
  c.duplex = (bits & 0x02) != 0;
  c.pageNumbers = (bits & 0x04) != 0;
  c.date = (bits & 0x08) != 0;
  c.fileName = (bits & 0x10) != 0;
  c.ignoredKeys = (bits >> 5) & 0x03;
  c.a4 = (bits & 0x80) != 0;
  return c;
}

// Three ignored keys ask for sections of 1 to 3 sheets as well, the size
// taken from the text's length so that every size is drawn.
void chooseSections(Choices& c, std::size_t textLength) {
  if (c.ignoredKeys == 3) c.sectionSheets = 1 + static_cast<int>(textLength % 3);
}

// Shown with a broken rule, so that a crash report says what was run.
std::string runDescription;
// The workspace's folder, removed before an abort: the fuzzer keeps the
// input that broke the rule in its own artifact file.
std::string workspaceFolder;

[[noreturn]] void broken(const std::string& rule) {
  std::fprintf(stderr, "\nfolix fuzz: broken rule: %s\n  run: %s\n", rule.c_str(), runDescription.c_str());
  std::fflush(stderr);
  if (!workspaceFolder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(workspaceFolder, ignored);
  }
  std::abort();
}

void require(bool holds, const std::string& rule) {
  if (!holds) broken(rule);
}

std::string describe(const Choices& c, std::size_t textLength) {
  std::string d = "text of " + std::to_string(textLength) + " bytes, options";
  if (c.wrap) d += " /W";
  if (c.duplex) d += " /X";
  if (c.pageNumbers) d += " /P";
  if (c.date) d += " /D";
  if (c.fileName) d += " /F";
  if (c.sectionSheets > 0) d += " /B" + std::to_string(c.sectionSheets);
  d += ", " + std::to_string(c.ignoredKeys) + " ignored keys";
  if (c.a4) d += ", A4 paper";
  return d;
}

// One folder per process, reused by every run: on tmpfs where there is
// one, since each run writes and reads back two small files.
class Workspace {
 public:
  Workspace() {
    std::error_code ignored;
    std::string base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ignored) || ::access(base.c_str(), W_OK | X_OK) != 0) {
      base = std::filesystem::temp_directory_path().string();
    }
    std::string pattern = base + "/folix-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "folix fuzz: cannot make a folder in %s\n", base.c_str());
      std::abort();
    }
    folder_ = pattern;
    workspaceFolder = folder_;
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  std::string input() const { return folder_ + "/input.txt"; }
  std::string printer() const { return folder_ + "/printer.out"; }

 private:
  std::string folder_;
};

Workspace& workspace() {
  static Workspace instance;
  return instance;
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  require(static_cast<bool>(out), "the input file could be written (" + path + ")");
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// --- Pages ------------------------------------------------------------------

// Where the printer puts the bytes of a line: a character one column (a
// UTF-8 character one in all, when the text goes out transcoded), a tab to
// the next multiple of 8, a backspace back one but not below 0, a carriage
// return back to 0; ESC "[" with its bytes 20-3F and a final byte 40-7E
// nothing at all; other control bytes nothing.
class LineWalk {
 public:
  explicit LineWalk(bool utf8) : utf8_(utf8) {}

  // True when b prints; at is then the column it starts at.
  bool feed(unsigned char b, std::int64_t& at) {
    if (inSequence_) {
      if (b >= 0x20 && b <= 0x3F) return false;
      inSequence_ = false;
      if (b >= 0x40 && b <= 0x7E) return false;
    }
    if (afterEscape_) {
      afterEscape_ = false;
      if (b == '[') {
        inSequence_ = true;
        return false;
      }
    }
    at = column_;
    bool prints = false;
    if (b == 0x1B) {
      afterEscape_ = true;
    } else if (b == '\t') {
      column_ += 8 - column_ % 8;
      prints = true;
    } else if (b == '\b') {
      if (column_ > 0) --column_;
    } else if (b == '\r') {
      column_ = 0;
    } else if (b >= 0x20 && b != 0x7F && !(utf8_ && b >= 0x80 && b <= 0xBF)) {
      ++column_;
      prints = true;
    }
    width_ = std::max(width_, column_);
    return prints;
  }
  void newLine() {
    column_ = width_ = 0;
    afterEscape_ = inSequence_ = false;
  }
  std::int64_t width() const { return width_; }

 private:
  bool utf8_;
  std::int64_t column_ = 0;
  std::int64_t width_ = 0;
  bool afterEscape_ = false;
  bool inSequence_ = false;
};

std::int64_t rowsOfLine(std::int64_t width, bool wrap) {
  if (!wrap || width <= rowWidth) return 1;
  return (width + rowWidth - 1) / rowWidth;
}

enum class PageEnd { nothing, atLineFeed, atFormFeed, insideLine };

// How one page's bytes fill the rows of a half.
struct PageShape {
  explicit PageShape(bool utf8) : walk(utf8) {}

  std::int64_t rows = 0;
  // Rows of the lines the page holds whole (ended on it).
  std::int64_t wholeLineRows = 0;
  PageEnd end = PageEnd::nothing;
  // The page had filled all its rows before its last byte, other than a
  // form feed right after its 66th row.
  bool fullBeforeEnd = false;
  // A form feed that is not the page's last byte.
  bool innerFormFeed = false;
  // The walk at the page's end, to see where the next byte would print.
  LineWalk walk;
};

PageShape shapeOf(std::string_view page, bool wrap, bool utf8) {
  PageShape shape(utf8);
  std::int64_t ignored = 0;
  bool partLine = false;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const char c = page[i];
    const bool last = i + 1 == page.size();
    if (c == formFeed) {
      if (!last) shape.innerFormFeed = true;
      // A wrapped line ended by a form feed prints its rows all the same.
      if (partLine) shape.wholeLineRows += wrap ? rowsOfLine(shape.walk.width(), wrap) : 1;
      shape.walk.newLine();
      partLine = false;
    } else if (c == lineFeed) {
      shape.wholeLineRows += rowsOfLine(shape.walk.width(), wrap);
      shape.walk.newLine();
      partLine = false;
      const bool formFeedTaken = i + 2 == page.size() && page[i + 1] == formFeed;
      if (shape.wholeLineRows >= rowsPerPage && !last && !formFeedTaken) shape.fullBeforeEnd = true;
    } else {
      shape.walk.feed(static_cast<unsigned char>(c), ignored);
      partLine = true;
    }
  }
  shape.rows = shape.wholeLineRows;
  // The bytes after the last line end still take their rows.
  if (partLine) shape.rows += wrap ? rowsOfLine(shape.walk.width(), wrap) : 1;
  if (page.empty()) return shape;
  const char last = page.back();
  if (last == formFeed) {
    shape.end = PageEnd::atFormFeed;
  } else if (last == lineFeed) {
    shape.end = PageEnd::atLineFeed;
  } else {
    shape.end = PageEnd::insideLine;
  }
  return shape;
}

// True when a page ending as shape does, at the 1-based position pageEnd
// (one past its last byte), makes a next page begin there.
bool startsNextPage(const PageShape& shape, std::string_view text, std::int64_t pageEnd, bool wrap) {
  // No page begins at the end of the text.
  if (pageEnd == static_cast<std::int64_t>(text.size()) + 1) return false;
  const char next = text[static_cast<std::size_t>(pageEnd - 1)];
  switch (shape.end) {
    case PageEnd::nothing: return false;
    case PageEnd::atFormFeed: return true;
    case PageEnd::atLineFeed:
      // A form feed right after the 66th row belongs to that page.
      return shape.rows == rowsPerPage && next != formFeed;
    case PageEnd::insideLine: {
      // Only a wrapped line is cut: before the byte that would print below
      // the page's last row.
      if (!wrap) return false;
      LineWalk walk = shape.walk;
      std::int64_t at = 0;
      return walk.feed(static_cast<unsigned char>(next), at) && at >= (rowsPerPage - shape.wholeLineRows) * rowWidth;
    }
  }
  return false;
}

std::string_view pageBytes(const PageTable& table, std::string_view text, int p) {
  const auto start = static_cast<std::size_t>(table[static_cast<std::size_t>(p)] - 1);
  const auto end = static_cast<std::size_t>(table[static_cast<std::size_t>(p) + 1] - 1);
  return text.substr(start, end - start);
}

void checkPageTable(const PageAnalysis& pages, std::string_view text, bool wrap, bool utf8, bool limitShown) {
  const PageTable& table = pages.pageTable;
  const int n = pages.pagesFound;
  const auto textEnd = static_cast<std::int64_t>(text.size()) + 1;
  const auto entry = [&](int k) { return table[static_cast<std::size_t>(k)]; };
  const auto at = [](int k) { return " (entry " + std::to_string(k) + ")"; };

  require(n >= 1 && n <= pageLimit, "the analysis finds 1 to 512 pages, not " + std::to_string(n));
  require(entry(0) == 0, "entry 0 is never written");
  require(entry(1) == 1, "entry 1 is 1, not " + std::to_string(entry(1)));
  for (int k = 1; k < n; ++k) require(entry(k) < entry(k + 1), "entries 1 to pageCount strictly increase" + at(k));
  require(entry(n) <= entry(n + 1), "the last page does not end before it starts");
  require(entry(n + 1) <= textEnd, "the end entry is at most the text's length + 1, not " +
                                       std::to_string(entry(n + 1)) + " for " + std::to_string(text.size()) + " bytes");
  for (int k = n + 2; k <= pageLimit + 1; ++k) require(entry(k) == 0, "entries above the end entry are 0" + at(k));
  require(!limitShown || n == pageLimit, "the page-limit message comes only with 512 pages");
  require(limitShown || entry(n + 1) == textEnd, "without the page limit, the pages reach the end of the text");
  require(!limitShown || entry(n + 1) < textEnd, "the page-limit message comes only when text is left out");

  for (int p = 1; p <= n; ++p) {
    const std::string which = " (page " + std::to_string(p) + " of " + std::to_string(n) + ")";
    const PageShape shape = shapeOf(pageBytes(table, text, p), wrap, utf8);
    require(!shape.innerFormFeed, "a form feed ends its page" + which);
    require(shape.rows <= rowsPerPage, "a page holds at most 66 rows, not " + std::to_string(shape.rows) + which);
    require(!shape.fullBeforeEnd,
            "a page ends with the line feed of its 66th row (or a form feed right after it)" + which);
    const bool next = startsNextPage(shape, text, entry(p + 1), wrap);
    if (p < n) {
      require(next, "a page ends only where the next one must begin" + which);
    } else {
      // The only reason to stop at a page that makes another begin is the
      // limit, and then the message says so.
      require(next == limitShown, std::string(limitShown ? "the page limit is met only when a 513th page begins"
                                                         : "the last page makes no further page begin") +
                                      which);
    }
  }
}

// --- Printer stream ---------------------------------------------------------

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

std::string expectedHeader(const Choices& c, const std::string& inputName, int page) {
  std::string line(static_cast<std::size_t>(rowWidth), ' ');
  const bool odd = page % 2 != 0;
  if (c.fileName)
    overlay(line, 40 - static_cast<std::int64_t>(inputName.size()) / 2, inputName);  // as given, case kept
  if (c.pageNumbers) {
    const std::string label = "Page " + std::to_string(page);
    overlay(line, odd ? rowWidth - static_cast<std::int64_t>(label.size()) : 1, label);
  }
  if (c.date) overlay(line, odd ? 1 : rowWidth - static_cast<std::int64_t>(fixedDate.size()), fixedDate);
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
      broken("printer stream: expected " + what + " (" + std::to_string(bytes.size()) + " bytes) at offset " +
             std::to_string(offset_) + " of " + std::to_string(stream_.size()) + ", found " + shown(found));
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

// UTF-8 as it is defined: no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool wellFormedUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      length = 2;
      cp = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
      cp = b & 0x0Fu;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
      cp = b & 0x07u;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

bool beyondAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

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

// Characters of well-formed UTF-8 text, from index i on; i moves past it.
char32_t nextCharacter(std::string_view text, std::size_t& i) {
  const auto b = static_cast<unsigned char>(text[i]);
  const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  std::uint32_t cp = length == 1 ? b : length == 2 ? (b & 0x1Fu) : length == 3 ? (b & 0x0Fu) : (b & 0x07u);
  for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
  }
  i += length;
  return cp;
}

// A page's text (up to its form feed) as the printer must get it: colour
// sequences left out, tabs as blanks to the next multiple of 8 from the
// page's column 0, and with utf8 every character through the symbol sets.
std::string printerText(std::string_view page, bool utf8, SymbolSetState& set) {
  std::string out;
  std::int64_t column = 0;
  std::size_t i = 0;
  while (i < page.size()) {
    const auto b = static_cast<unsigned char>(page[i]);
    if (b == 0x1B && i + 1 < page.size() && page[i + 1] == '[') {
      i += 2;
      while (i < page.size() && page[i] >= 0x20 && page[i] <= 0x3F) ++i;
      if (i < page.size() && page[i] >= 0x40 && page[i] <= 0x7E) ++i;
      continue;
    }
    if (b == '\t') {
      const std::int64_t blanks = 8 - column % 8;
      out.append(static_cast<std::size_t>(blanks), ' ');
      column += blanks;
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      if (b == '\n' || b == '\r') column = 0;
      if (b == '\b' && column > 0) --column;
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    ++column;
    if (utf8) {
      set.put(nextCharacter(page, i), out);
    } else {
      out.push_back(static_cast<char>(b));
      ++i;
    }
  }
  return out;
}

void checkStream(std::string_view stream, const PageTable& pageTable, const std::string& inputName, int bookletPages,
                 int analysedPages, std::string_view text, const Choices& c, bool utf8) {
  StreamReader reader(stream);
  reader.expect(expectedSetUp(c, hasLineFeedAlone(pageTable, analysedPages, text), utf8), "the set-up");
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
    // The name of the workspace's file is plain ASCII.
    if (c.header()) reader.expect(expectedHeader(c, inputName, page), "the header line" + which);
    const std::string_view body = printedText(pageBytes(pageTable, text, page));
    reader.expect(printerText(body, utf8, symbolSet), "the text" + which);
    printedByPage[static_cast<std::size_t>(page)] = std::string(body);
    ++timesPrinted[static_cast<std::size_t>(page)];
  };
  int side = 0;
  for (const auto& [right, left] : bookletSides(bookletPages, c.duplex, c.sectionSheets)) {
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

std::size_t occurrences(std::string_view haystack, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

void checkBooklet(std::string_view input) {
  Choices c = input.empty() ? Choices{} : choicesFrom(static_cast<unsigned char>(input.front()));
  const std::string_view text = input.empty() ? input : input.substr(1);
  chooseSections(c, text.size());
  runDescription = describe(c, text.size());

  Workspace& place = workspace();
  writeFile(place.input(), text);

  testing::TestMachine test;
  // Keys that the prompt must ignore (a letter, a poll that found nothing,
  // an arrow key), then Enter; running out would answer Escape.
  const int ignorable[] = {'x', 0, -72};
  for (int k = 0; k < c.ignoredKeys; ++k) test.keyboard.keys.push_back(ignorable[k]);
  test.keyboard.keys.push_back(13);

  JobOptions options;
  options.wrapLines = c.wrap;
  options.duplex = c.duplex;
  options.sectionSheets = c.sectionSheets;
  options.showPageNumbers = c.pageNumbers;
  options.showDate = c.date;
  options.showFileName = c.fileName;
  const std::string fileName = place.input();

  InputFile inputFile(test.system);
  PageAnalysis pages;
  const Status analysis = analyzePages(place.input(), LineRules{c.wrap, 80, {}}, inputFile, test.console, pages);
  require(analysis.ok(), "the analysis of a readable file succeeds, not " + analysis.describe());
  require(inputFile.isOpen(), "the analysis leaves the input (channel 1) open on the file for the print run");
  const std::size_t messages = occurrences(test.display.transcript, limitMessage);
  require(messages <= 1, "the page-limit message is shown at most once");
  // UTF-8 goes out transcoded when the text on the pages is well-formed
  // UTF-8 beyond ASCII. When the limit cut the text, counting characters as
  // columns would have put more of it on the pages; turning transcoding
  // down with text that qualifies then needs a malformed byte further on.
  const std::string_view onPages =
      text.substr(0, static_cast<std::size_t>(pages.pageTable[static_cast<std::size_t>(pages.pagesFound) + 1] - 1));
  const bool qualifies = wellFormedUtf8(onPages) && beyondAscii(onPages);
  if (pages.utf8Text) {
    require(qualifies, "only well-formed UTF-8 beyond ASCII on the pages goes out transcoded");
  } else {
    require(!qualifies || (messages == 1 && !wellFormedUtf8(text)),
            "well-formed UTF-8 beyond ASCII on the pages goes out transcoded");
  }
  checkPageTable(pages, text, c.wrap, pages.utf8Text, messages == 1);

  const int analysedPages = pages.pagesFound;
  // The booklet's pages: the pages found, up to a multiple of 4.
  const int bookletPages = analysedPages % 4 == 0 ? analysedPages : analysedPages - analysedPages % 4 + 4;
  const PrintSetup setup{c.a4 ? PaperSize::a4 : PaperSize::letter, c.duplex, c.wrap, pages.bareLineFeeds,
                         pages.utf8Text};

  std::unique_ptr<FileOutput> output;
  require(FileOutput::openFile(test.system, FileDestination{place.printer()}, output).ok(), "the printer file opens");
  Pcl5Writer writer(*output, setup);
  PageReader reader(pages.pageTable, inputFile);
  const int keyReadsBefore = test.keyboard.keyReads;
  // The print run sends the set-up at its start and the reset at its end.
  const Status printed = printBooklet(BookletJob{options, pages, bookletPages, fileName}, reader, writer, *output,
                                      test.console, test.clock);
  require(printed.ok(), "the print run completes when Enter answers the prompt, not " + printed.describe());
  if (c.duplex) {
    require(test.keyboard.keyReads == keyReadsBefore, "a duplex run reads no key");
  } else {
    require(test.keyboard.keys.empty(), "the reinsert prompt waits through the ignored keys for Enter");
  }
  require(output->close().ok(), "the printer file closes");
  require(inputFile.close().ok(), "the input closes");

  checkStream(readFile(place.printer()), pages.pageTable, fileName, bookletPages, analysedPages, text, c,
              pages.utf8Text);
}

}  // namespace folix::fuzz
