// A PDF whose pages come one at a time, each drawn on one of several
// threads while the next ones are made: how a writer that lays out one page
// after another gets the speed of many processors.
#pragma once

#include <cstddef>
#include <memory>

#include "render/font_set.h"
#include "render/output_file.h"
#include "render/page.h"
#include "render/pdf_document.h"
#include "render/status.h"

namespace folix::render {

struct StreamOptions {
  DocumentInfo info;
  // Threads that draw; 0 for one a processor, at most 8. Pages go to them
  // in turn, and each thread draws its pages into a PDF of its own, with its
  // own subsets of the fonts, until finish joins them.
  unsigned threads = 0;
};

class PdfStream {
 public:
  // A PDF whose bytes finish hands to sink. fonts must outlive the stream.
  PdfStream(const FontSet& fonts, ByteSink sink, StreamOptions options);
  // Stops the drawing; an unfinished stream sends nothing.
  ~PdfStream();
  PdfStream(const PdfStream&) = delete;
  PdfStream& operator=(const PdfStream&) = delete;

  // Takes *page as the PDF's next page and leaves in *page an empty page
  // (one drawn before, whose vectors keep their room). Waits while the
  // thread whose turn it is has pages waiting, so that the pages held
  // never grow with the document. Gives the first failure of a page drawn
  // so far: the page is then dropped, as is every later one.
  Status addPage(Page* page);

  // Waits until every page is drawn, then writes the PDF through sink: one
  // document, its pages in the order they were added (one blank letter
  // page when none was). Only then does sink see a byte: the parts the
  // threads drew (about the size of the finished file) stay in memory
  // until here. Gives the first failure of a page, of the join or of sink.
  Status finish();

 private:
  struct Shared;
  struct Drawer;

  void startDrawer();
  Status firstFailure() const;

  const FontSet& fonts_;
  ByteSink sink_;
  StreamOptions options_;
  std::unique_ptr<Shared> shared_;
  std::size_t pagesAdded_ = 0;
  bool finished_ = false;
};

}  // namespace folix::render
