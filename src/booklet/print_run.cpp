#include "booklet/print_run.h"

#include <string_view>
#include <utility>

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

PrintOutcome printBooklet(const Job& job, Platform& platform) {
  Console& console = platform.console();
  const int pageCount = job.pageCount;
  const int statusRow = job.statusRow;
  const bool duplex = job.options.duplex;

  int frontPage = 1;
  int backPage = pageCount;
  int duplexStep = -1;
  bool firstPass = true;

  // Whatever the analysis left on the row stays where "Printing" does not
  // cover it.
  console.writeAt("Printing", statusRow, 1, lightGrey);
  for (;;) {
    // With duplex on the printer turns each sheet itself, so one pass sends
    // both sides of every sheet.
    int sidesLeft = pageCount / 4;
    if (duplex) sidesLeft *= 2;

    while (sidesLeft > 0) {
      showPageStatus(console, statusRow, frontPage);
      showGauge(console, statusRow,
                duplex ? gaugeCells - 50 * sidesLeft / pageCount : gaugeCells - 25 * sidesLeft / pageCount);
      // A lost write or read ends the run at once: a booklet with a gap in
      // it is no booklet, and the caller reports the failure.
      if (!printHalfPage(job, platform, SheetHalf::right, frontPage)) return PrintOutcome::failed;
      showPageStatus(console, statusRow, backPage);
      if (!printHalfPage(job, platform, SheetHalf::left, backPage)) return PrintOutcome::failed;
      if (!ejectSide(platform.channels())) return PrintOutcome::failed;

      if (duplex) {
        // Outer and inner side of a sheet alternate, and the odd page moves
        // between the right half and the left half with them.
        duplexStep = -duplexStep;
        backPage -= duplexStep;
        frontPage += duplexStep;
        std::swap(frontPage, backPage);
      } else {
        backPage -= 2;
        frontPage += 2;
      }
      --sidesLeft;
    }
    showGauge(console, statusRow, gaugeCells);

    if (duplex || !firstPass) return PrintOutcome::completed;

    // The second pass goes on from the pages the first one stopped at: the
    // inner sides, from the innermost sheet outwards, as the turned stack
    // comes back into the printer.
    console.writeAt(reinsertPrompt, statusRow, promptColumn, brightWhite);
    if (job.options.soundOn) console.beep();
    console.showStatusRow(statusRow);
    if (!awaitEnter(console)) return PrintOutcome::abandoned;
    console.writeAt(blanks(static_cast<std::int64_t>(reinsertPrompt.size())), statusRow, promptColumn, lightGreen);
    firstPass = false;
  }
}

}  // namespace folix
