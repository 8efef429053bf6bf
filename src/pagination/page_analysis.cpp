#include "pagination/page_analysis.h"

#include <algorithm>

#include "pagination/page_scanner.h"

namespace folix {

namespace {

constexpr std::int64_t gaugeCells = 25;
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
Status abandon(ChannelTable& channels, Status failure) {
  // The failure that stopped the analysis is the one to report.
  static_cast<void>(channels.closeChannel(inputChannel));
  return failure;
}

}  // namespace

Status analyzePages(std::string_view inputName, LineRules rules, ChannelTable& channels, Console& console,
                    PageAnalysis& result) {
  console.printLine("");
  const Status opened = channels.openChannel(inputChannel, inputName, OpenMode::binary);
  if (!opened.ok()) return opened;
  std::int64_t fileLength = 0;
  const Status measured = channels.channelLength(inputChannel, fileLength);
  if (!measured.ok()) return abandon(channels, measured);
  std::int64_t blockStart = 1;

  console.printLine(scaleLine);
  console.printLine(boxLine);
  const Row statusRow = console.cursorRow();
  console.writeAt("Analyzing", statusRow, Column{1}, labelColour);
  console.writeAt(copiesOf(gaugeCells, emptyShade), statusRow, gaugeColumn, emptyGaugeColour);

  std::int64_t bytesLeft = fileLength;
  // At least one byte a block, so that the loop always advances.
  const std::int64_t blockLimit = std::max<std::int64_t>(1, std::min(readBlockSize, fileLength));

  PageScanner scanner(rules.wrapLines, rules.lineWidth);
  do {
    const std::int64_t wanted = bytesLeft < blockLimit ? bytesLeft : blockLimit;
    // An empty file still gets a read of one byte: a folder has no length
    // either, and only a read tells it from an empty file.
    TextValue blockText = blanks(std::max<std::int64_t>(wanted, 1));
    std::int64_t delivered = 0;
    const Status read = channels.readAt(inputChannel, blockStart, blockText, delivered);
    if (!read.ok() && read.number() != ErrorNumber::shortRead) return abandon(channels, read);
    blockText.resize(static_cast<std::size_t>(std::min(delivered, wanted)));

    // An empty file has no fill to draw; the end draws its full gauge.
    if (fileLength > 0) {
      const std::int64_t filled = blockStart * gaugeCells / fileLength;
      if (filled > 0) console.writeAt(copiesOf(filled, filledShade), statusRow, gaugeColumn, filledGaugeColour);
    }

    if (!scanner.scan(blockText)) {
      console.printLine("Too many pages- printing only 512");
      break;
    }
    // A short read means the file shrank since its length was taken; the
    // check after the loop reports it.
    if (std::ssize(blockText) < wanted) break;
    blockStart += std::ssize(blockText);
    bytesLeft = fileLength - blockStart + 1;
  } while (blockStart <= fileLength);

  scanner.finish();
  // Pages found in a file that changed meanwhile belong to no version of it.
  if (const Status unchanged = channels.checkUnchanged(inputChannel); !unchanged.ok()) {
    return abandon(channels, unchanged);
  }
  result.pageTable = scanner.pageTable();
  result.pagesFound = scanner.pageCount();
  result.statusRow = statusRow.value;
  result.bareLineFeeds = scanner.bareLineFeeds();

  console.writeAt(copiesOf(gaugeCells, filledShade), statusRow, gaugeColumn, filledGaugeColour);
  console.showStatusRow(statusRow);
  console.printLine("");
  return {};
}

}  // namespace folix
