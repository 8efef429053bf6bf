#include "pagination/page_analysis.h"

#include <algorithm>

#include "pagination/page_scanner.h"

namespace folix {

namespace {

constexpr std::int64_t gaugeCells = 25;
constexpr int gaugeColumn = 15;
constexpr int labelColour = 7;
constexpr int emptyGaugeColour = 6;
constexpr int filledGaugeColour = 14;
// Kept free beside the block for the other texts of the run.
constexpr std::int64_t textReserve = 2048;

const TextValue scaleLine = "              0%   25%   50%   75%   100%";
// Code page 437 box corners and rules, under the scale from its "0%" on.
const TextValue boxLine =
    "              \xDA\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4"
    "\xC2\xC4\xC4\xC4\xC4\xC4\xBF";
const TextValue emptyShade = "\xB0";
const TextValue filledShade = "\xB2";

// The open, length or read has just failed: nothing is analysed and the
// channel is left closed; the caller reports the failure.
std::int16_t abandon(ChannelTable& channels, std::int16_t failure) {
  channels.closeChannel(inputChannel);
  return failure;
}

}  // namespace

std::int16_t analyzePages(Job& job, Platform& platform) {
  Console& console = platform.console();
  ChannelTable& channels = platform.channels();

  console.printLine("");
  channels.openChannel(inputChannel, job.inputName, OpenMode::binary);
  if (channels.errorNumber() != error_code::none) return channels.errorNumber();
  const std::int64_t fileLength = channels.channelLength(inputChannel);
  if (channels.errorNumber() != error_code::none) return abandon(channels, channels.errorNumber());
  std::int64_t blockStart = 1;

  console.printLine(scaleLine);
  console.printLine(boxLine);
  job.statusRow = console.cursorRow();
  const int statusRow = job.statusRow;
  console.writeAt("Analyzing", statusRow, 1, labelColour);
  console.writeAt(copiesOf(gaugeCells, emptyShade), statusRow, gaugeColumn, emptyGaugeColour);

  std::int64_t bytesLeft = fileLength;
  const std::int64_t spareSpace = std::int64_t{freeTextSpace()} - textReserve;
  // At least one byte a block, so that the loop always advances.
  const std::int64_t blockLimit = std::max<std::int64_t>(1, std::min({readBlockSize, fileLength, spareSpace}));

  PageScanner scanner(job.options.wrapLines, job.lineWidth);
  do {
    const std::int64_t wanted = bytesLeft < blockLimit ? bytesLeft : blockLimit;
    // An empty file still gets a read of one byte: a folder has no length
    // either, and only a read tells it from an empty file.
    TextValue blockText = blanks(std::max<std::int64_t>(wanted, 1));
    const std::int64_t delivered = channels.readAt(inputChannel, blockStart, blockText);
    const std::int16_t failure = channels.errorNumber();
    if (failure != error_code::none && failure != error_code::shortRead) return abandon(channels, failure);
    blockText.resize(static_cast<std::size_t>(std::min(delivered, wanted)));

    // An empty file has no fill to draw; the end draws its full gauge.
    if (fileLength > 0) {
      const std::int64_t filled = blockStart * gaugeCells / fileLength;
      if (filled > 0) console.writeAt(copiesOf(filled, filledShade), statusRow, gaugeColumn, filledGaugeColour);
    }

    if (!scanner.scan(blockText)) break;
    // A short read means the file shrank since its length was taken: it
    // ends where the bytes ran out.
    if (std::ssize(blockText) < wanted) break;
    blockStart += std::ssize(blockText);
    bytesLeft = fileLength - blockStart + 1;
  } while (blockStart <= fileLength);

  scanner.finish();
  // The limit can also fall inside the unended last line, which only the
  // end of the file splits: text left out is announced wherever it falls.
  if (scanner.limitReached()) console.printLine("Too many pages- printing only 512");
  channels.closeChannel(inputChannel);
  job.pageTable = scanner.pageTable();
  job.pageCount = scanner.pageCount();
  job.bareLineFeeds = scanner.bareLineFeeds();

  console.writeAt(copiesOf(gaugeCells, filledShade), statusRow, gaugeColumn, filledGaugeColour);
  console.printLine("");
  return error_code::none;
}

}  // namespace folix
