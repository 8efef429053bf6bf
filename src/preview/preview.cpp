#include "preview/preview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "preview/drawing_pool.h"
#include "preview/output_files.h"
#include "render/pdf_document.h"

namespace folix::preview {

namespace {

// The sides waiting to be drawn hold this many glyphs at most together (or
// one side of any size): some sixteen megabytes, whatever the stream.
constexpr std::size_t kGlyphsWaiting = std::size_t{1} << 20;

// A descriptor closed on every way out.
class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() { reset(-1); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes the descriptor: false, with errno, when the close failed.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// The fixed-pitch font found through fontconfig, with Pango's fallback for
// what it lacks: the PDF writer's.
std::optional<std::string> openFonts(const std::string& family, std::unique_ptr<render::FontSet>* fonts) {
  const render::Status opened = render::FontSet::open(family, fonts);
  if (!opened.ok()) return opened.message();
  return std::nullopt;
}

// A file of its own, gone from the file system once made, to hold a stream
// that can be read only once.
int anonymousFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/folix-preview-XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

// The first reading: what each job adds up to; the sides are only counted.
class ShapeCollector final : public SideSink {
 public:
  void sideEnded(Side&&) override { ++sides; }
  void jobEnded(JobShape&& job) override { jobs.push_back(std::move(job)); }
  std::vector<JobShape> jobs;
  std::size_t sides = 0;
};

using TakeSide = std::function<bool(Side&&, const std::vector<TextFrame>&)>;

// The second reading: each side goes to the drawing with the frames of its
// job as the first reading found them.
class DrawingSink final : public SideSink {
 public:
  DrawingSink(const std::vector<JobShape>& jobs, TakeSide take) : jobs_(jobs), take_(std::move(take)) {}
  void sideEnded(Side&& side) override {
    ++sides;
    if (stopped) return;
    if (side.job >= jobs_.size()) {
      stopped = true;
      return;
    }
    const std::size_t job = side.job;
    stopped = !take_(std::move(side), jobs_[job].frames);
  }
  void jobEnded(JobShape&&) override {}
  std::size_t sides = 0;
  bool stopped = false;

 private:
  const std::vector<JobShape>& jobs_;
  TakeSide take_;
};

class PreviewRun {
 public:
  explicit PreviewRun(const PreviewRequest& request) : request_(request) {}
  PreviewOutcome run();

 private:
  std::optional<std::string> openInput();
  std::optional<std::string> checkStream();
  std::optional<std::string> drawPdf(const std::string& path);
  std::optional<std::string> drawPngs();
  std::optional<std::string> readAgain(const TakeSide& take);

  const PreviewRequest& request_;
  Descriptor input_;
  // The stream as the first reading read it, when the input cannot be read
  // twice (a pipe).
  Descriptor copy_;
  FileIdentity identity_;
  std::vector<JobShape> jobs_;
  std::size_t sides_ = 0;
  std::optional<OutputFiles> files_;
  std::optional<std::string> drawError_;
};

std::optional<std::string> PreviewRun::openInput() {
  const std::string& name = request_.input;
  input_.reset(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (input_.get() < 0) return systemError("cannot read " + name);
  struct stat info {};
  if (::fstat(input_.get(), &info) != 0) return systemError("cannot read " + name);
  if (S_ISDIR(info.st_mode)) return name + " is a folder, not a printer stream";
  identity_ = FileIdentity{info.st_dev, info.st_ino};
  if (!S_ISREG(info.st_mode)) {
    copy_.reset(anonymousFile());
    if (copy_.get() < 0) return systemError("cannot keep a copy of " + name);
  }
  return std::nullopt;
}

std::optional<std::string> PreviewRun::checkStream() {
  ByteSource source(input_.get(), copy_.get());
  ReadOptions options = request_.reading;
  options.keepGlyphs = false;
  ShapeCollector shapes;
  const std::optional<StreamFault> fault = readStream(source, options, shapes);
  if (source.failed()) return "cannot read " + request_.input + ": " + source.error();
  if (fault) return request_.input + ": stopped at " + describe(*fault);
  jobs_ = std::move(shapes.jobs);
  sides_ = shapes.sides;
  return std::nullopt;
}

std::optional<std::string> PreviewRun::readAgain(const TakeSide& take) {
  ByteSource source(copy_.get() >= 0 ? copy_.get() : input_.get());
  ReadOptions options = request_.reading;
  options.keepGlyphs = true;
  DrawingSink sink(jobs_, take);
  const std::optional<StreamFault> fault = readStream(source, options, sink);
  if (drawError_) return drawError_;
  if (source.failed()) return "cannot read " + request_.input + ": " + source.error();
  if (fault || sink.stopped || sink.sides != sides_) return request_.input + " changed while it was read";
  return std::nullopt;
}

std::optional<std::string> PreviewRun::drawPdf(const std::string& path) {
  if (auto bad = files_->check(path)) return bad;
  std::unique_ptr<render::FontSet> fonts;
  if (auto bad = openFonts(request_.drawing.fontFamily, &fonts)) return bad;
  std::string temporary;
  if (auto bad = files_->begin(path, temporary)) return bad;
  Descriptor out;
  out.reset(::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (out.get() < 0) return systemError("cannot write " + path);
  // Messages name the file the user asked for, not its temporary name.
  std::unique_ptr<render::PdfDocument> pdf;
  const render::DocumentInfo info{request_.input, "folix-preview"};
  if (const render::Status made = render::PdfDocument::createForDescriptor(*fonts, out.get(), path, info, &pdf);
      !made.ok()) {
    return made.message();
  }
  render::Page page;
  const TakeSide take = [&](Side&& side, const std::vector<TextFrame>& frames) {
    pageOfSide(side, frames, request_.drawing, &page);
    const render::Status added = pdf->addPage(page);
    if (!added.ok()) drawError_ = added.message();
    return added.ok();
  };
  if (auto bad = readAgain(take)) return bad;
  if (const render::Status finished = pdf->finish(); !finished.ok()) return finished.message();
  if (!out.close()) return systemError("cannot write " + path);
  return files_->commit(temporary, path);
}

std::optional<std::string> PreviewRun::drawPngs() {
  const std::string& dir = request_.pngDir;
  // Every name is checked before any is written: --png . side-001.png
  // must not draw over its own input.
  for (std::size_t n = 1; n <= sides_; ++n) {
    if (auto bad = files_->check(pngName(dir, n, sides_))) return bad;
  }
  std::unique_ptr<render::FontSet> fonts;
  if (auto bad = openFonts(request_.drawing.fontFamily, &fonts)) return bad;
  if (auto bad = files_->makeFolder(dir)) return bad;
  const unsigned threads = request_.threads != 0 ? request_.threads : DrawingPool::processors();
  DrawingPool pool(
      threads, kGlyphsWaiting,
      [&](const Side& side) { return pngOfSide(side, jobs_.at(side.job).frames, *fonts, request_.drawing); },
      [&](std::size_t number, PngImage&& image) {
        std::optional<std::string> bad;
        if (!image.error.empty()) bad = image.error;
        if (!bad) bad = files_->writeWhole(pngName(dir, number + 1, sides_), image.bytes);
        if (bad) drawError_ = bad;
        return !bad;
      });
  const TakeSide take = [&](Side&& side, const std::vector<TextFrame>&) { return pool.submit(std::move(side)); };
  if (auto bad = readAgain(take)) return bad;
  if (!pool.finish()) return drawError_;
  return std::nullopt;
}

PreviewOutcome PreviewRun::run() {
  PreviewOutcome outcome;
  auto fail = [&](std::string error) {
    outcome.exitStatus = 1;
    outcome.error = std::move(error);
    return outcome;
  };
  if (auto bad = openInput()) return fail(*bad);
  if (auto bad = checkStream()) return fail(*bad);
  const std::string line = summaryLine(summarize(jobs_));
  if (sides_ == 0) {
    outcome.summary = line + ": nothing to draw, no file written";
    return outcome;
  }
  files_.emplace(identity_);
  const bool png = !request_.pngDir.empty();
  const std::string pdfPath = request_.output.empty() ? defaultPdfName(request_.input) : request_.output;
  if (auto bad = png ? drawPngs() : drawPdf(pdfPath)) {
    files_->discard();
    return fail(*bad);
  }
  files_->keep();
  outcome.summary = (png ? request_.pngDir : pdfPath) + ": " + line;
  return outcome;
}

}  // namespace

PreviewOutcome preview(const PreviewRequest& request) { return PreviewRun(request).run(); }

}  // namespace folix::preview
