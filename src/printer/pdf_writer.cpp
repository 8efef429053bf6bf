#include "printer/pdf_writer.h"

#include <memory>
#include <string>
#include <vector>

namespace folix {

namespace {

constexpr const char* kCreator = "folix " FOLIX_VERSION;

// The bytes of a side kept for a drawing thread to lay out: a few pages of
// text, so that the sides waiting stay small; a side of more (a page of
// long lines) is laid out as it comes, in cells no larger than the sheet.
constexpr std::size_t kMostKeptBytes = 128 * 1024;

// Each thread that draws a document embeds its own subsets of the fonts: a
// thread for every 16 sides at most, so that they cost a booklet of few
// sheets little, and a long one is drawn by every processor.
constexpr int kSidesPerThread = 16;

Status notStarted() {
  return Status(ErrorNumber::badChannel, Operation::write, printerChannel, "PDF: no document is open");
}

}  // namespace

struct PdfWriter::SideScript {
  enum class Kind { startHalf, header, text, endHalf };
  struct Step {
    Kind kind;
    SheetHalf half;
    std::size_t begin, end;  // of its bytes
  };
  SidePlacement placement;
  std::vector<Step> steps;
  std::string bytes;

  void add(Kind kind, SheetHalf half, std::string_view text = {}) {
    steps.push_back(Step{kind, half, bytes.size(), bytes.size() + text.size()});
    bytes.append(text);
  }

  void playInto(PdfSideLayout& layout) const {
    layout.placeSide(placement);
    for (const Step& step : steps) {
      const std::string_view text = std::string_view(bytes).substr(step.begin, step.end - step.begin);
      switch (step.kind) {
        case Kind::startHalf: layout.startHalf(step.half); break;
        case Kind::header: layout.headerLine(text); break;
        case Kind::text: layout.text(text); break;
        case Kind::endHalf: layout.endHalf(); break;
      }
    }
  }
};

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
  upsideDown_ = false;
  // Only this thread calls the sink: finish runs on it.
  const render::ByteSink sink = [this](const unsigned char* bytes, std::size_t length) {
    sent_ = out_.append(std::string_view(reinterpret_cast<const char*>(bytes), length));
    // endJob gives out's own failure; these words only stop the join.
    return sent_.ok() ? render::Status() : render::Status::error("the output refused the PDF");
  };
  const int threads = setup_.sides > 0 ? (setup_.sides + kSidesPerThread - 1) / kSidesPerThread : 0;
  document_ = std::make_unique<render::PdfStream>(
      *fonts_, sink, render::StreamOptions{{title_, kCreator}, static_cast<unsigned>(threads)});
  return {};
}

Status PdfWriter::startSide(const SidePlacement& placement) {
  if (document_ == nullptr) return notStarted();
  script_ = std::make_shared<SideScript>();
  script_->placement = placement;
  return {};
}

Status PdfWriter::turnSides(bool upsideDown) {
  upsideDown_ = upsideDown;
  return {};
}

void PdfWriter::layOutHere() {
  layout_.startSide();
  script_->playInto(layout_);
  script_.reset();
}

Status PdfWriter::startHalf(SheetHalf half) {
  if (script_ != nullptr) {
    script_->add(SideScript::Kind::startHalf, half);
  } else {
    layout_.startHalf(half);
  }
  return {};
}

Status PdfWriter::headerLine(std::string_view line) {
  if (script_ != nullptr) {
    script_->add(SideScript::Kind::header, SheetHalf::left, line);
  } else {
    layout_.headerLine(line);
  }
  return {};
}

Status PdfWriter::text(std::string_view bytes) {
  if (script_ != nullptr && script_->bytes.size() + bytes.size() > kMostKeptBytes) layOutHere();
  if (script_ != nullptr) {
    script_->add(SideScript::Kind::text, SheetHalf::left, bytes);
  } else {
    layout_.text(bytes);
  }
  return {};
}

Status PdfWriter::endHalf() {
  if (script_ != nullptr) {
    script_->add(SideScript::Kind::endHalf, SheetHalf::left);
  } else {
    layout_.endHalf();
  }
  return {};
}

Status PdfWriter::endSide() {
  if (document_ == nullptr) return notStarted();
  render::PageFill fill;
  if (script_ != nullptr) {
    // The thread that draws the side lays it out first.
    fill = [script = std::move(script_), setup = setup_, turned = upsideDown_](render::Page* page) {
      PdfSideLayout layout(setup);
      script->playInto(layout);
      layout.side().fill(page);
      page->upsideDown = turned;
      return render::Status();
    };
  } else {
    auto side = std::make_shared<const PdfSideCells>(layout_.takeSide());
    fill = [side, turned = upsideDown_](render::Page* page) {
      side->fill(page);
      page->upsideDown = turned;
      return render::Status();
    };
  }
  if (const render::Status added = document_->addPage(std::move(fill)); !added.ok()) return drawingFailure(added);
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
