// A PDF whose pages come one at a time, each drawn on one of several
// threads while the next ones are made: how a writer that lays out one page
// after another gets the speed of many processors.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "render/font_set.h"
#include "render/output_file.h"
#include "render/page.h"
#include "render/pdf_document.h"
#include "render/status.h"

namespace folix::render {

// Fills *page with the page to draw, on the thread that draws it. *page
// holds the page that thread drew before (or a fresh one): refill it, so
// that its vectors keep their room. A failure stops the document.
using PageFill = std::function<Status(Page* page)>;

struct StreamOptions {
  DocumentInfo info;
  // Threads that draw, at most one a processor and 16 in all; 0 for as
  // many as that. Each thread draws its pages into a PDF of its own, with
  // its own subsets of the fonts, until finish joins them; the first 8
  // pages go to one thread, so that a document of up to 8 pages embeds each
  // font once.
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

  // The PDF's next page: fill makes it on the thread that draws it, so
  // that what waits is only what fill holds. Waits while every thread has
  // pages waiting, so that the pages held never grow with the document.
  // Gives the first failure of a page drawn so far: the page is then
  // dropped, as is every later one.
  Status addPage(PageFill fill);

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
