// PCL 5, the language of the HP LaserJet family: two text pages side by
// side on a landscape sheet in compressed print, each half's margins kept
// in a macro of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/output.h"
#include "output/queue_state.h"
#include "printer/pcl5_page_text.h"
#include "printer/printer_language.h"
#include "printer/symbol_sets.h"

namespace folix {

class Pcl5Writer final : public PrinterLanguage {
 public:
  // Writes to out, which must outlive the writer.
  Pcl5Writer(Output& out, PrintSetup setup);

  // The set-up: reset, the paper (A4 only), landscape compressed print,
  // perforation skip off, duplex and end-of-line wrap when asked, the top
  // margin and the two margin macros; LF-as-CR-LF line termination when the
  // text has Unix line ends; Windows 3.1 Latin 1 when the text is UTF-8.
  Status startJob() override;
  // The side's marks, each a rectangle fill at its place.
  Status startSide(const SidePlacement& placement) override;
  // A change of orientation, between sides: reverse landscape or landscape
  // again, and what the orientation puts back to its defaults (the line
  // spacing, the pitch, the top margin; the halves' margins come with each
  // half).
  Status turnSides(bool upsideDown) override;
  // The half's margin macro, then the cursor to the top of the half. A half
  // the side's placement moves across gets margins of its own in 1/600 in
  // instead, and one moved down has its first row moved by decipoints.
  Status startHalf(SheetHalf half) override;
  // The line, CR LF, and CR LF for the empty row; UTF-8 in symbol sets.
  Status headerLine(std::string_view line) override;
  // Tabs as blanks, escape sequences and stray controls left out and, for UTF-8
  // text, each character as one byte of a symbol set (pcl5_page_text.h).
  Status text(std::string_view bytes) override;
  Status endHalf() override;
  // The form feed that ends a side.
  Status endSide() override;
  // The printer reset.
  Status endJob() override;
  std::string interruptReset() const override;

 private:
  Status send(std::string_view bytes) { return out_.append(bytes); }
  // The margins and the cursor of a half that stands elsewhere than its
  // macro puts it.
  std::string movedHalf(int first, double shift) const;

  SidePlacement placement_;

  Output& out_;
  PrintSetup setup_;
  bool upsideDown_ = false;
  // The set in force on the printer carries from half to half in the order
  // they are sent, not in page order.
  SymbolSetEncoder symbolSets_;
  PageTextFilter filter_;
  std::string scratch_;
};

// The command sets an IEEE 1284 device ID lists (its CMD or COMMAND SET
// field), in lower case; none when it lists none.
std::optional<std::vector<std::string>> deviceIdCommandSets(std::string_view deviceId);

// Whether a queue's printer takes PCL 5: a device ID that names the command
// sets it takes (CMD or COMMAND SET) and lists no PCL of level 5 or more
// refuses it. An ID without that list says nothing, and a raw queue has
// none: both are taken to speak PCL.
bool deviceIdRefusesPcl(std::string_view deviceId);

// The check of a queue for a PCL job: 68 with words that name the printer
// and its device ID when it refuses PCL.
Status pcl5PrinterCheck(const std::string& queue, const QueueState& state);

}  // namespace folix
