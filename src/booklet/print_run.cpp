#include "booklet/print_run.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "booklet/binding.h"
#include "booklet/booklet_order.h"
#include "booklet/half_page.h"

namespace folix {

namespace {

constexpr Attribute lightGrey = Attribute::lightGrey;
constexpr Attribute lightGreen = Attribute::lightGreen;
constexpr Attribute brightWhite = Attribute::brightWhite;

constexpr Column gaugeColumn{15};
constexpr int gaugeCells = 25;
constexpr char gaugeCell = '\xB2';  // code page 437 "▓"

constexpr Column promptColumn{45};
constexpr Column pageStatusColumn{65};
// The free columns of the status row while a queue's job prints: right of
// the gauge and left of the page status, where the reinsert prompt comes
// later.
constexpr Column queueStatusColumn{45};
constexpr std::size_t queueStatusWidth = 20;

// The trailing blanks wipe the digits of a longer number shown before. A
// window too narrow for the status with the booklet's last page number in
// it gets none: a number cut at the edge would name another page.
void showPageStatus(Console& console, Row statusRow, int page, int lastPage) {
  const int widest =
      pageStatusColumn.value + static_cast<int>(std::string_view("Page: ").size() + numberText(lastPage).size()) - 1;
  if (widest > console.shownColumns()) return;
  console.writeAt("Page: " + numberText(page) + "     ", statusRow, pageStatusColumn, lightGrey);
}

// Where the reinsert prompt stands, and in which words.
struct PromptPlace {
  std::string_view text;
  Column column;
  friend bool operator==(const PromptPlace&, const PromptPlace&) = default;
};

// The reinsert prompt whole in a row that shows width columns: right of
// the gauge where it fits there; else over the gauge (full at the prompt,
// and emptied after it), in the longest form that fits; else over the
// whole row, in its shortest form.
PromptPlace reinsertPlace(int width) {
  static constexpr std::string_view kForms[] = {"Reinsert paper & press Enter", "Reinsert paper, Enter",
                                                "Reinsert, Enter"};
  const auto fits = [width](std::string_view text, Column column) {
    return column.value + static_cast<int>(text.size()) - 1 <= width;
  };
  if (fits(kForms[0], promptColumn)) return {kForms[0], promptColumn};
  for (std::string_view form : kForms) {
    if (fits(form, gaugeColumn)) return {form, gaugeColumn};
  }
  return {kForms[2], Column{1}};
}

// The cells a prompt takes: its own, and where it takes the gauge's place
// (or the row's) the whole of that.
std::int64_t promptCells(const PromptPlace& place) {
  const int end = place.column < promptColumn ? gaugeColumn.value + gaugeCells : place.column.value;
  return std::max<std::int64_t>(static_cast<std::int64_t>(place.text.size()), end - place.column.value);
}

void showPrompt(Console& console, Row statusRow, const PromptPlace& place) {
  if (place.column < promptColumn) console.writeAt(blanks(promptCells(place)), statusRow, place.column, lightGreen);
  console.writeAt(place.text, statusRow, place.column, brightWhite);
}

// Blanks where the prompt stood; what it took of the label comes back.
void erasePrompt(Console& console, Row statusRow, const PromptPlace& place) {
  console.writeAt(blanks(promptCells(place)), statusRow, place.column, lightGreen);
  if (place.column < gaugeColumn) console.writeAt("Printing", statusRow, Column{1}, lightGrey);
}

// n cells from the left; cells beyond them keep what they showed.
void showGauge(Console& console, Row statusRow, int n) {
  if (n > 0) console.writeAt(copiesOf(n, TextValue(1, gaugeCell)), statusRow, gaugeColumn, lightGreen);
}

// The gauge's cells as the run found them, so that every pass starts from
// the same empty gauge.
std::vector<Cell> gaugeBackground(const Console& console, Row statusRow) {
  std::vector<Cell> cells;
  for (int column = gaugeColumn.value; column < gaugeColumn.value + gaugeCells; ++column) {
    cells.push_back(console.screen().cell(statusRow.value, column));
  }
  return cells;
}

// Writes cells back, a run of equal cells at a time: a run of one code page
// 437 byte never reads as UTF-8, so every cell comes back as it was.
void restoreGauge(Console& console, Row statusRow, const std::vector<Cell>& cells) {
  for (std::size_t start = 0; start < cells.size();) {
    std::size_t end = start + 1;
    if (cells[start].utf8.empty()) {
      while (end < cells.size() && cells[end] == cells[start]) ++end;
    }
    const TextValue text =
        cells[start].utf8.empty() ? TextValue(end - start, static_cast<char>(cells[start].ch)) : cells[start].utf8;
    console.writeAt(text, statusRow, Column{gaugeColumn.value + static_cast<int>(start)}, Attribute{cells[start].attr});
    start = end;
  }
}

// The output's name in the queue status's columns, the rest of them blank.
void showOutputLabel(Console& console, Row statusRow, std::string_view label) {
  std::string text(label.substr(0, std::min(label.size(), queueStatusWidth)));
  text.resize(queueStatusWidth, ' ');
  console.writeAt(text, statusRow, queueStatusColumn, lightGrey);
}

// True for Enter, false for Escape; every other key is ignored. readKey
// waits briefly for a key, so the poll does not keep a processor busy. A
// window that changes its width meanwhile gets the prompt that fits it.
bool awaitEnter(Console& console, Row statusRow, PromptPlace& shown) {
  for (;;) {
    const Key k = console.readKey();
    if (k == keys::escape) return false;
    if (k == keys::enter) return true;
    if (const PromptPlace fitting = reinsertPlace(console.shownColumns()); fitting != shown) {
      erasePrompt(console, statusRow, shown);
      showGauge(console, statusRow, gaugeCells);
      showPrompt(console, statusRow, fitting);
      shown = fitting;
    }
  }
}

// The sides of the job in the order they are sent: every sheet, or those
// --sheets lists.
std::vector<BookletSide> sidesToPrint(int bookletPages, const JobOptions& options) {
  return onlySheets(bookletOrder(bookletPages, options.duplex, options.sectionSheets, options.secondPass),
                    options.sheets);
}

// The second pass of a printer that takes its stack back turned over the
// short edge prints upside down, so that each inner side stands the right
// way up behind its outer side.
bool passTurned(int pass, const JobOptions& options) { return pass > 1 && options.turnBack; }

}  // namespace

Status printBooklet(const BookletJob& job, PageReader& reader, PrinterLanguage& language, Output& output,
                    Console& console, const Clock& clock) {
  const Row statusRow{job.pages.statusRow};
  const std::vector<BookletSide> sides = sidesToPrint(job.bookletPages, job.options);
  HalfPages halves(job.options, job.fileName, job.pages.utf8Text, clock, reader, language);
  // The page status names each half's page before it is sent, blank halves
  // too; the gauge follows the first. A lost write or read ends the run at
  // once: a booklet with a gap in it is no booklet, and the caller reports
  // the failure.
  const PaperType& paper = layoutOf(job.paper);
  auto sendSide = [&](const BookletSide& ordered, int gaugeShown) {
    const BookletSide side = boundSide(job.options, ordered);
    showPageStatus(console, statusRow, side.rightPage, job.bookletPages);
    showGauge(console, statusRow, gaugeShown);
    Status status = language.startSide(sidePlacement(job.options, paper, side, passTurned(side.pass, job.options)));
    if (status.ok()) status = halves.print(side.rightPage, SheetHalf::right);
    if (!status.ok()) return status;
    showPageStatus(console, statusRow, side.leftPage, job.bookletPages);
    status = halves.print(side.leftPage, SheetHalf::left);
    if (!status.ok()) return status;
    return language.endSide();
  };
  // A pass that is a job of its own ends once it has printed; meanwhile the
  // status row shows what the queue does, left of the page status.
  auto endPassJob = [&]() {
    if (const Status reset = language.endJob(); !reset.ok()) return reset;
    std::string shown;
    const Status printed = output.endPass([&](const PassStatus& status) {
      std::string text = status.row.substr(0, std::min(status.row.size(), queueStatusWidth));
      text.resize(queueStatusWidth, ' ');
      if (text != shown) console.writeAt(text, statusRow, queueStatusColumn, lightGrey);
      shown = text;
      if (!status.line.empty()) console.showNote(status.line);
    });
    // What stood there while the job printed is done with.
    if (!shown.empty()) showOutputLabel(console, statusRow, job.outputLabel);
    return printed;
  };
  // The end of a run that is one stream: the reset, and every byte out.
  auto endStream = [&]() {
    if (output.passesAreJobs()) return Status{};
    if (const Status reset = language.endJob(); !reset.ok()) return reset;
    return output.flush();
  };

  // Whatever the analysis left on the row stays where "Printing" does not
  // cover it.
  const std::vector<Cell> emptyGauge = gaugeBackground(console, statusRow);
  console.writeAt("Printing", statusRow, Column{1}, lightGrey);
  if (const Status setUp = language.startJob(); !setUp.ok()) return setUp;
  for (auto passStart = sides.begin(); passStart != sides.end();) {
    const int pass = passStart->pass;
    const auto passEnd =
        std::find_if(passStart, sides.end(), [pass](const BookletSide& side) { return side.pass != pass; });
    if (pass > 1) {
      // The whole first pass must have reached the printer before the user
      // takes its sheets out.
      if (const Status s = output.flush(); !s.ok()) return s;
      PromptPlace prompt = reinsertPlace(console.shownColumns());
      showPrompt(console, statusRow, prompt);
      if (job.options.soundOn) console.beep();
      console.showStatusRow(statusRow);
      // An Enter typed while the first pass printed (or its queue job did)
      // came before the paper was back.
      console.discardTypeAhead();
      if (!awaitEnter(console, statusRow, prompt)) {
        if (const Status s = endStream(); !s.ok()) return s;
        return Status::abandoned("the second pass was not printed");
      }
      erasePrompt(console, statusRow, prompt);
      restoreGauge(console, statusRow, emptyGauge);
      if (output.passesAreJobs()) {
        if (const Status s = output.beginPass(); !s.ok()) return s;
        if (const Status s = language.startJob(); !s.ok()) return s;
      }
    }
    if (const Status s = language.turnSides(passTurned(pass, job.options)); !s.ok()) return s;
    if (!job.outputLabel.empty()) showOutputLabel(console, statusRow, job.outputLabel);
    // Each pass's gauge runs from empty to full in equal steps, one a side.
    const auto sidesInPass = static_cast<int>(passEnd - passStart);
    for (auto side = passStart; side != passEnd; ++side) {
      const auto sidesLeft = static_cast<int>(passEnd - side);
      if (const Status s = sendSide(*side, gaugeCells - gaugeCells * sidesLeft / sidesInPass); !s.ok()) return s;
    }
    showGauge(console, statusRow, gaugeCells);
    if (output.passesAreJobs()) {
      if (const Status s = endPassJob(); !s.ok()) return s;
    }
    passStart = passEnd;
  }
  return endStream();
}

}  // namespace folix
