#include "pagination/page_analysis.h"

#include <algorithm>
#include <optional>

#include "pagination/page_scanner.h"

namespace folix {

namespace {

constexpr std::int64_t gaugeCells = 25;
// A NUL byte in this many first bytes makes a file binary, as grep and
// less take it.
constexpr std::int64_t binaryCheckSize = 64 * 1024;
constexpr Column gaugeColumn{15};
constexpr Attribute labelColour = Attribute::lightGrey;
constexpr Attribute emptyGaugeColour = Attribute::brown;
constexpr Attribute filledGaugeColour = Attribute::yellow;

const TextValue scaleLine = "              0%   25%   50%   75%   100%";
// Code page 437 box corners and rules, under the scale from its "0%" on.
const TextValue boxLine =
    "              \xDA\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4"
    "\xC2\xC4\xC4\xC4\xC4\xC4\xBF";
const TextValue emptyShade = "\xB0";
const TextValue filledShade = "\xB2";

// The open, length or read has just failed: nothing is analysed and the
// channel is left closed; the caller reports the failure.
Status abandon(InputFile& input, Status failure) {
  // The failure that stopped the analysis is the one to report.
  static_cast<void>(input.close());
  return failure;
}

}  // namespace

Status analyzePages(std::string_view inputName, LineRules rules, InputFile& input, Console& console,
                    PageAnalysis& result) {
  console.printLine("");
  // A text that came as a stream is open already, on its copy.
  const Status opened = input.isOpen() ? Status{} : input.open(inputName);
  if (!opened.ok()) return opened;
  std::int64_t fileLength = 0;
  const Status measured = input.length(fileLength);
  if (!measured.ok()) return abandon(input, measured);

  // The head of the file tells a text from what is none before anything
  // is drawn. An empty file still gets a read of one byte: a folder has no
  // length either, and only a read tells it from an empty file.
  TextValue head = blanks(std::max<std::int64_t>(1, std::min(binaryCheckSize, fileLength)));
  std::int64_t headDelivered = 0;
  const Status headRead = input.readAt(1, head, headDelivered);
  if (!headRead.ok() && headRead.number() != ErrorNumber::shortRead) return abandon(input, headRead);
  head.resize(static_cast<std::size_t>(std::min(headDelivered, fileLength)));
  // A short read means the file was cut since its length was taken: the
  // pages would end in text that is no longer there.
  if (std::ssize(head) < std::min(binaryCheckSize, fileLength)) return abandon(input, headRead);
  if (head.empty()) {
    result.content = TextContent::empty;
    return {};
  }
  if (rules.refuseBinary && head.find('\0') != TextValue::npos) {
    result.content = TextContent::binary;
    return {};
  }

  console.printLine(scaleLine);
  console.printLine(boxLine);
  const Row statusRow = console.cursorRow();
  console.writeAt("Analyzing", statusRow, Column{1}, labelColour);
  console.writeAt(copiesOf(gaugeCells, emptyShade), statusRow, gaugeColumn, emptyGaugeColour);

  // Read as UTF-8, a character beyond ASCII takes the columns of what
  // prints of it, and read as bytes a column a byte; which it is shows only
  // at the end: once a byte beyond ASCII comes, both readings go on side by
  // side, the same until then.
  PageScanner bytes(rules.wrapLines, rules.lineWidth, false, rules.limit, rules.checksums);
  std::optional<PageScanner> characters;
  // Counted past the limit, the pages of the whole text are those that
  // sections would print, whose columns the whole text's UTF-8 decides.
  const bool countsWrappedPast = rules.wrapLines && rules.limit.countPast;
  Utf8Census wholeText;
  // The blocks of the head come from it; the others are read into one
  // buffer, each over the one before.
  TextValue buffer;
  for (std::int64_t blockStart = 1; blockStart <= fileLength;) {
    const std::int64_t wanted = std::min(readBlockSize, fileLength - blockStart + 1);
    std::string_view blockText;
    if (blockStart + wanted - 1 <= std::ssize(head)) {
      blockText =
          std::string_view(head).substr(static_cast<std::size_t>(blockStart - 1), static_cast<std::size_t>(wanted));
    } else {
      buffer.resize(static_cast<std::size_t>(wanted));
      std::int64_t delivered = 0;
      const Status read = input.readAt(blockStart, buffer, delivered);
      if (!read.ok()) return abandon(input, read);
      blockText = buffer;
    }

    const std::int64_t filled = blockStart * gaugeCells / fileLength;
    if (filled > 0) console.writeAt(copiesOf(filled, filledShade), statusRow, gaugeColumn, filledGaugeColour);

    if (!characters && holdsByteBeyondAscii(blockText)) characters.emplace(bytes.readingUtf8());
    if (countsWrappedPast) wholeText.feed(blockText);
    const bool bytesGoOn = bytes.scan(blockText);
    const bool charactersGoOn = characters && characters->scan(blockText);
    if (!bytesGoOn && !charactersGoOn) break;
    blockStart += wanted;
  }

  // Text written meanwhile behind what was read changes no page found, and
  // text changed in what was read shows in the pages' checksums when the
  // printing reads them again.
  bytes.finish();
  if (characters) characters->finish();
  wholeText.finish();
  Utf8Census header;
  header.feed(rules.headerText);
  header.finish();
  const auto readsWithHeader = [&](const Utf8Census& text) {
    return readsAsUtf8(text.characters() + header.characters(), text.strayBytes() + header.strayBytes());
  };
  const Utf8Census none;
  const Utf8Census& onPages = characters ? characters->census() : none;
  const bool utf8 = readsWithHeader(onPages);
  PageScanner& scanner = utf8 && characters ? *characters : bytes;
  // Moved, not copied: with sections the table grows with the text.
  result.pageTable = scanner.takePageTable();
  result.pagesFound = scanner.pageCount();
  result.limitReached = scanner.limitReached();
  result.textPages = scanner.textPages();
  if (countsWrappedPast && scanner.limitReached()) {
    result.textPages = (readsWithHeader(wholeText) && characters ? *characters : bytes).textPages();
  }
  result.textLength = fileLength;
  result.statusRow = statusRow.value;
  result.bareLineFeeds = scanner.bareLineFeeds();
  result.utf8Text = utf8;
  result.asciiText = onPages.characters() == 0 && onPages.strayBytes() == 0;
  result.summary = scanner.summary();

  console.writeAt(copiesOf(gaugeCells, filledShade), statusRow, gaugeColumn, filledGaugeColour);
  console.showStatusRow(statusRow);
  console.printLine("");
  // Announced wherever the limit fell, inside the last line too: text left
  // out is always said to be. It has a row of its own, below the analysis
  // row, which keeps its label and its gauge.
  if (scanner.limitReached()) console.printLine("Too many pages- printing only " + numberText(rules.limit.pages));
  return {};
}

}  // namespace folix
