#include "printer/pdf_writer.h"

#include <memory>

namespace folix {

namespace {

constexpr const char* kCreator = "folix " FOLIX_VERSION;

Status notStarted() {
  return Status(ErrorNumber::badChannel, Operation::write, printerChannel, "PDF: no document is open");
}

}  // namespace

PdfWriter::PdfWriter(Output& out, PrintSetup setup, std::string fontFamily, std::string title)
    : out_(out), setup_(setup), fontFamily_(std::move(fontFamily)), title_(std::move(title)), layout_(setup) {}

PdfWriter::~PdfWriter() = default;

Status PdfWriter::drawingFailure(const render::Status& failure) const {
  return Status(ErrorNumber::deviceIoError, Operation::write, printerChannel, "PDF: " + failure.message());
}

Status PdfWriter::startJob() {
  if (fonts_ == nullptr) {
    if (const render::Status opened = render::FontSet::open(fontFamily_, &fonts_); !opened.ok()) {
      return Status(ErrorNumber::deviceUnavailable, Operation::open, printerChannel, "PDF: " + opened.message());
    }
  }
  sent_ = Status();
  // Only this thread calls the sink: finish runs on it.
  const render::ByteSink sink = [this](const unsigned char* bytes, std::size_t length) {
    sent_ = out_.append(std::string_view(reinterpret_cast<const char*>(bytes), length));
    // endJob gives out's own failure; these words only stop the join.
    return sent_.ok() ? render::Status() : render::Status::error("the output refused the PDF");
  };
  document_ = std::make_unique<render::PdfStream>(*fonts_, sink, render::StreamOptions{{title_, kCreator}, 0});
  return {};
}

Status PdfWriter::startSide() {
  if (document_ == nullptr) return notStarted();
  layout_.startSide();
  return {};
}

Status PdfWriter::startHalf(SheetHalf half) {
  layout_.startHalf(half);
  return {};
}

Status PdfWriter::headerLine(std::string_view line) {
  layout_.headerLine(line);
  return {};
}

Status PdfWriter::text(std::string_view bytes) {
  layout_.text(bytes);
  return {};
}

Status PdfWriter::endHalf() {
  layout_.endHalf();
  return {};
}

Status PdfWriter::endSide() {
  if (document_ == nullptr) return notStarted();
  // The side waits packed; the thread that draws it unpacks it.
  auto side = std::make_shared<const PdfSideCells>(layout_.takeSide());
  const render::Status added = document_->addPage([side](render::Page* page) {
    side->fill(page);
    return render::Status();
  });
  if (!added.ok()) return drawingFailure(added);
  return {};
}

Status PdfWriter::endJob() {
  if (document_ == nullptr) return notStarted();
  const std::unique_ptr<render::PdfStream> document = std::move(document_);
  const render::Status finished = document->finish();
  if (!sent_.ok()) return sent_;
  if (!finished.ok()) return drawingFailure(finished);
  return {};
}

}  // namespace folix
