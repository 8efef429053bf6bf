#include "booklet/print_run.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "booklet/booklet_order.h"
#include "booklet/half_page.h"
#include "platform/keyboard.h"

namespace folix {

namespace {

constexpr int lightGrey = 7;
constexpr int lightGreen = 10;
constexpr int brightWhite = 15;

constexpr int gaugeColumn = 15;
constexpr int gaugeCells = 25;
constexpr char gaugeCell = '\xB2';  // code page 437 "▓"

constexpr int promptColumn = 45;
constexpr std::string_view reinsertPrompt = "Reinsert paper & press Enter";
constexpr int pageStatusColumn = 65;

// The trailing blanks wipe the digits of a longer number shown before.
void showPageStatus(Console& console, int statusRow, int page) {
  console.writeAt("Page: " + numberText(page) + "     ", statusRow, pageStatusColumn, lightGrey);
}

// n cells from the left; cells beyond them keep what they showed, so the
// second pass leaves the full bar of the first one standing.
void showGauge(Console& console, int statusRow, int n) {
  if (n > 0) console.writeAt(copiesOf(n, TextValue(1, gaugeCell)), statusRow, gaugeColumn, lightGreen);
}

// True for Enter, false for Escape; every other key is ignored. readKey
// waits briefly for a key, so the poll does not keep a processor busy.
bool awaitEnter(Console& console) {
  for (;;) {
    const int k = console.readKey();
    if (k == key::escape) return false;
    if (k == key::enter) return true;
  }
}

}  // namespace

Status printBooklet(const PageTable& pageTable, int bookletPages, const BookletOptions& options, Platform& platform,
                    bool& abandoned) {
  abandoned = false;
  Console& console = platform.console();
  ChannelTable& channels = platform.channels();
  const int statusRow = options.statusRow;
  const std::vector<BookletSide> sides = bookletOrder(bookletPages, options.duplex, options.sectionSheets);
  // A lost write or read ends the run at once: a booklet with a gap in it is
  // no booklet, and the caller reports the failure.
  // The page status comes before each half, blank halves too.
  PageReader reader(pageTable, channels);
  auto printSide = [&](const BookletSide& side) {
    Status status =
        printHalfPage(pageTable, side.rightPage, SheetHalf::right, options, platform.clock(), channels, reader);
    if (!status.ok()) return status;
    showPageStatus(console, statusRow, side.leftPage);
    status = printHalfPage(pageTable, side.leftPage, SheetHalf::left, options, platform.clock(), channels, reader);
    if (!status.ok()) return status;
    return ejectSide(channels);
  };

  // Whatever the analysis left on the row stays where "Printing" does not
  // cover it.
  console.writeAt("Printing", statusRow, 1, lightGrey);
  for (auto passStart = sides.begin(); passStart != sides.end();) {
    const int pass = passStart->pass;
    const auto passEnd =
        std::find_if(passStart, sides.end(), [pass](const BookletSide& side) { return side.pass != pass; });
    if (pass > 1) {
      // The whole first pass must have reached the printer before the user
      // takes its sheets out.
      if (const Status s = channels.flushChannel(printerChannel); !s.ok()) return s;
      console.writeAt(reinsertPrompt, statusRow, promptColumn, brightWhite);
      if (options.soundOn) console.beep();
      if (!awaitEnter(console)) {
        abandoned = true;
        return {};
      }
      console.writeAt(blanks(static_cast<std::int64_t>(reinsertPrompt.size())), statusRow, promptColumn, lightGreen);
    }
    for (auto side = passStart; side != passEnd; ++side) {
      // With duplex on the printer turns each sheet itself, so one pass
      // sends both sides of every sheet.
      const auto sidesLeft = static_cast<int>(passEnd - side);
      showPageStatus(console, statusRow, side->rightPage);
      showGauge(console, statusRow,
                options.duplex ? gaugeCells - 50 * sidesLeft / bookletPages
                               : gaugeCells - 25 * sidesLeft / bookletPages);
      if (const Status s = printSide(*side); !s.ok()) return s;
    }
    showGauge(console, statusRow, gaugeCells);
    passStart = passEnd;
  }
  return {};
}

}  // namespace folix
