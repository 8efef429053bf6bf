#include "render/pdf_document.h"

#include <cairo-pdf.h>

#include <atomic>
#include <string>

#include "render/cairo_owners.h"
#include "render/page_painter.h"

namespace folix::render {

struct PdfDocument::Surface {
  CairoSurface surface;
  CairoContext context;
};

namespace {

// cairo lets one thread at a time draw with a scaled font, and makes one
// scaled font of each face at each size: glyphs of each document a size of
// its own, a trillionth apart, keep its scaled fonts apart from those of
// the documents before it, so that documents on several threads draw at
// once. (No output shows the difference: cairo writes sizes to a
// millionth.)
double nextSizeNudge() {
  static std::atomic<unsigned> documents{0};
  return 1 + (documents++ % 1024) * 0x1p-40;
}

}  // namespace

PdfDocument::PdfDocument(const FontSet& fonts, std::unique_ptr<OutputFile> output)
    : fonts_(fonts), output_(std::move(output)), surface_(std::make_unique<Surface>()), sizeNudge_(nextSizeNudge()) {}

PdfDocument::~PdfDocument() {
  if (!finished_) (void)finish();
}

Status PdfDocument::create(const FontSet& fonts, const std::string& path, const DocumentInfo& info,
                           std::unique_ptr<PdfDocument>* result) {
  result->reset();
  std::unique_ptr<OutputFile> output;
  if (Status opened = OutputFile::create(path, &output); !opened.ok()) return opened;
  return start(fonts, std::move(output), info, result);
}

Status PdfDocument::createForDescriptor(const FontSet& fonts, int fd, const std::string& name, const DocumentInfo& info,
                                        std::unique_ptr<PdfDocument>* result) {
  result->reset();
  return start(fonts, OutputFile::forDescriptor(fd, name), info, result);
}

Status PdfDocument::createInMemory(const FontSet& fonts, std::string* bytes, const DocumentInfo& info,
                                   std::unique_ptr<PdfDocument>* result) {
  result->reset();
  return start(fonts, OutputFile::inMemory(bytes), info, result);
}

Status PdfDocument::start(const FontSet& fonts, std::unique_ptr<OutputFile> output, const DocumentInfo& info,
                          std::unique_ptr<PdfDocument>* result) {
  std::unique_ptr<PdfDocument> document(new PdfDocument(fonts, std::move(output)));
  Surface& drawing = *document->surface_;
  // The size is set again for every page before it is drawn.
  drawing.surface.reset(
      cairo_pdf_surface_create_for_stream(&OutputFile::cairoWrite, document->output_.get(), 792, 612));
  if (!info.title.empty()) {
    cairo_pdf_surface_set_metadata(drawing.surface.get(), CAIRO_PDF_METADATA_TITLE, info.title.c_str());
  }
  if (!info.creator.empty()) {
    cairo_pdf_surface_set_metadata(drawing.surface.get(), CAIRO_PDF_METADATA_CREATOR, info.creator.c_str());
  }
  drawing.context.reset(cairo_create(drawing.surface.get()));
  if (Status started = document->check("start"); !started.ok()) return started;
  *result = std::move(document);
  return Status();
}

Status PdfDocument::check(const char* doing) {
  if (!status_.ok()) return status_;
  // The output's own words say more than cairo's "error while writing to
  // output stream".
  if (!output_->status().ok()) {
    status_ = output_->status();
  } else if (const cairo_status_t drawn = cairo_status(surface_->context.get()); drawn != CAIRO_STATUS_SUCCESS) {
    status_ = Status::error(std::string("cannot ") + doing + " the PDF: " + cairo_status_to_string(drawn));
  } else if (const cairo_status_t written = cairo_surface_status(surface_->surface.get());
             written != CAIRO_STATUS_SUCCESS) {
    status_ = Status::error(std::string("cannot ") + doing + " the PDF: " + cairo_status_to_string(written));
  }
  return status_;
}

Status PdfDocument::addPage(const Page& page) {
  if (finished_) return Status::error("the PDF is finished: no page can be added");
  if (!status_.ok()) return status_;
  cairo_pdf_surface_set_size(surface_->surface.get(), page.width, page.height);
  (void)paintPage(surface_->context.get(), fonts_, page, PaintOptions{Canvas::pdf, sizeNudge_});
  cairo_show_page(surface_->context.get());
  return check("draw a page of");
}

Status PdfDocument::finish() {
  if (finished_) return status_;
  finished_ = true;
  if (surface_->context != nullptr) {
    (void)check("draw");
    surface_->context.reset();
  }
  cairo_surface_finish(surface_->surface.get());
  if (status_.ok()) {
    if (const cairo_status_t written = cairo_surface_status(surface_->surface.get()); written != CAIRO_STATUS_SUCCESS) {
      status_ = output_->status().ok()
                    ? Status::error(std::string("cannot finish the PDF: ") + cairo_status_to_string(written))
                    : output_->status();
    }
  }
  surface_->surface.reset();
  const Status closed = output_->close();
  if (status_.ok()) status_ = closed;
  return status_;
}

}  // namespace folix::render
