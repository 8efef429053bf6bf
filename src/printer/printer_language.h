// Printer languages: what a booklet asks of the language a printer speaks,
// side by side and half by half, whatever bytes that takes.
#pragma once

#include <string>
#include <string_view>

#include "os/status.h"
#include "printer/paper_table.h"
#include "printer/sheet_half.h"
#include "printer/side_placement.h"

namespace folix {

// What a job's printing is set up for.
struct PrintSetup {
  PaperSize paper = PaperSize::letter;
  bool duplex = false;     // the printer turns each sheet itself, on the short edge
  bool wrapLines = false;  // a line too long for its half goes on at the next row
  // A line feed alone moves to the start of the next line (the text has
  // Unix line ends).
  bool bareLineFeeds = false;
  // The text that prints (the header lines included) is UTF-8 beyond ASCII.
  bool utf8Text = false;
  // The sides the booklet prints, both passes together; 0 where it is not
  // known.
  int sides = 0;
};

// Calls come in this order: startJob; for each side, startSide (after
// turnSides where the sides that follow print turned otherwise), then for
// each half that has a page, startHalf, headerLine (when the job has
// header lines), text (the page's bytes up to its first form feed, in
// pieces, as the input holds them), endHalf; then endSide; at the end
// endJob. Where each pass is a job of its own, every pass has its own
// startJob and endJob. Each call gives the first failure of the output it
// writes to, and nothing after a failure is sent.
class PrinterLanguage {
 public:
  virtual ~PrinterLanguage() = default;

  virtual Status startJob() = 0;
  // placement says where the side's halves stand and what marks it has.
  virtual Status startSide(const SidePlacement& placement) = 0;
  // The sides from the next one on print upside down on the sheet (turned
  // half round), or upright again; each job starts upright. For a printer
  // that takes its reinserted stack back turned over the short edge.
  virtual Status turnSides(bool upsideDown) = 0;
  virtual Status startHalf(SheetHalf half) = 0;
  // The header line above the page: lineWidth columns of text (UTF-8 when
  // the job's text is), then an empty row before the text.
  virtual Status headerLine(std::string_view line) = 0;
  virtual Status text(std::string_view bytes) = 0;
  // The page's bytes are over.
  virtual Status endHalf() = 0;
  virtual Status endSide() = 0;
  virtual Status endJob() = 0;

  // What an ending signal sends to the printer while the stream is open, so
  // that the half-built side comes out and the next job does not meet this
  // job's set-up; empty where nothing can help.
  virtual std::string interruptReset() const = 0;
};

}  // namespace folix
