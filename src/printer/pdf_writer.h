// PDF, the language of most printers made since 2010 and of every viewer:
// each side one landscape page of the paper, its halves, rows and columns
// those of the PCL layout, the text real text in fonts found through
// fontconfig, embedded as subsets. Built into the PDF plugin only
// (pdf_plugin.h): it draws with cairo and Pango.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "output/output.h"
#include "printer/pdf_side_layout.h"
#include "printer/printer_language.h"
#include "render/font_set.h"
#include "render/pdf_stream.h"

namespace folix {

class PdfWriter final : public PrinterLanguage {
 public:
  // Writes to out, which must outlive the writer: fontFamily is the
  // fixed-pitch family the text prints in, title the document's title.
  PdfWriter(Output& out, PrintSetup setup, std::string fontFamily, std::string title);
  // A document still open is dropped: nothing more reaches out.
  ~PdfWriter() override;

  // A new document. The fonts are found the first time: 68 when no
  // fixed-pitch font answers to the family, with the words that say why.
  Status startJob() override;
  Status startSide(const SidePlacement& placement) override;
  // The pages from the next side on are drawn turned half round.
  Status turnSides(bool upsideDown) override;
  Status startHalf(SheetHalf half) override;
  Status headerLine(std::string_view line) override;
  Status text(std::string_view bytes) override;
  Status endHalf() override;
  // Hands the side to a thread that lays it out and draws it, while the
  // next one comes; a side that could not be drawn shows here or at endJob
  // (57).
  Status endSide() override;
  // Waits until every side is drawn, then sends the whole document to out:
  // nothing reaches out before, so a failed job leaves no half a document.
  // A failure to send is out's own.
  Status endJob() override;
  // Nothing: no byte mends a document cut short.
  std::string interruptReset() const override { return {}; }

 private:
  struct SideScript;

  Status drawingFailure(const render::Status& failure) const;
  // Lays out here what the side's script holds, and the rest of the side
  // as it comes.
  void layOutHere();

  Output& out_;
  PrintSetup setup_;
  bool upsideDown_ = false;
  std::string fontFamily_;
  std::string title_;
  std::unique_ptr<render::FontSet> fonts_;
  std::unique_ptr<render::PdfStream> document_;
  // What the print run asked of the side so far, for a drawing thread to
  // lay out; null once the side's bytes grew too many to keep, and layout_
  // then lays it out as they come.
  std::shared_ptr<SideScript> script_;
  PdfSideLayout layout_;
  // The first failure of out while the document went to it.
  Status sent_;
};

}  // namespace folix
