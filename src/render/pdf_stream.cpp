#include "render/pdf_stream.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render/pdf_join.h"

namespace folix::render {

namespace {

constexpr unsigned kMostThreads = 16;
// The first pages go to one thread, so that a short document is one part
// that embeds each font once; the later ones go each to the thread with the
// fewest pages waiting.
constexpr std::size_t kFirstPages = 8;
// Pages that may wait for a thread besides the one it draws: enough that
// no thread waits for the writer, few enough that the pages held stay a
// handful whatever the length of the document.
constexpr std::size_t kWaitingPages = 2;

unsigned threadsFor(unsigned asked) {
  const unsigned processors = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  return asked > 0 ? std::min(asked, processors) : processors;
}

}  // namespace

struct PdfStream::Drawer {
  std::thread thread;
  std::condition_variable wake;
  std::deque<PageFill> waiting;
  // Pages the thread was given, in the order it draws them: its part's
  // pages.
  std::size_t given = 0;
  // Its part of the document, as cairo writes it.
  std::string bytes;
  std::unique_ptr<PdfDocument> document;
  Status finished;
};

struct PdfStream::Shared {
  std::mutex mutex;
  std::condition_variable room;
  std::vector<std::unique_ptr<Drawer>> drawers;
  // For each page added, the thread that draws it and its place in that
  // thread's part.
  std::vector<PartPage> places;
  std::size_t turn = 0;  // the thread of the page being handed out
  Status failure;
  bool closing = false;
};

PdfStream::PdfStream(const FontSet& fonts, ByteSink sink, StreamOptions options)
    : fonts_(fonts), sink_(std::move(sink)), options_(std::move(options)), shared_(std::make_unique<Shared>()) {
  options_.threads = threadsFor(options_.threads);
}

PdfStream::~PdfStream() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->closing = true;
    // Pages still waiting are not drawn for nothing.
    if (shared_->failure.ok()) shared_->failure = Status::error("the PDF was stopped");
  }
  for (const auto& drawer : shared_->drawers) drawer->wake.notify_all();
  for (const auto& drawer : shared_->drawers) {
    if (drawer->thread.joinable()) drawer->thread.join();
  }
}

void PdfStream::startDrawer() {
  shared_->drawers.push_back(std::make_unique<Drawer>());
  Drawer& drawer = *shared_->drawers.back();
  Shared& shared = *shared_;
  const FontSet& fonts = fonts_;
  const DocumentInfo& info = options_.info;
  drawer.thread = std::thread([&shared, &drawer, &fonts, &info] {
    Page page;
    for (;;) {
      PageFill fill;
      bool failed = false;
      {
        std::unique_lock lock(shared.mutex);
        drawer.wake.wait(lock, [&] { return !drawer.waiting.empty() || shared.closing; });
        if (drawer.waiting.empty()) {
          failed = !shared.failure.ok();
          lock.unlock();
          // Each thread finishes its own part (the font subsets, the page
          // tree), all of them at once.
          if (!failed && drawer.document != nullptr) drawer.finished = drawer.document->finish();
          return;
        }
        fill = std::move(drawer.waiting.front());
        drawer.waiting.pop_front();
        failed = !shared.failure.ok();
      }
      shared.room.notify_all();
      if (failed) continue;
      Status drawn = fill(&page);
      fill = nullptr;
      if (drawn.ok() && drawer.document == nullptr) {
        drawn = PdfDocument::createInMemory(fonts, &drawer.bytes, info, &drawer.document);
      }
      if (drawn.ok()) drawn = drawer.document->addPage(page);
      if (!drawn.ok()) {
        {
          std::lock_guard lock(shared.mutex);
          if (shared.failure.ok()) shared.failure = drawn;
        }
        // A writer waiting for room learns of the failure.
        shared.room.notify_all();
      }
    }
  });
}

Status PdfStream::firstFailure() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->failure;
}

Status PdfStream::addPage(PageFill fill) {
  if (finished_) return Status::error("the PDF is finished: no page can be added");
  Shared& shared = *shared_;
  std::unique_lock lock(shared.mutex);
  if (shared.drawers.empty()) {
    startDrawer();
  } else if (pagesAdded_ >= kFirstPages) {
    // A thread more while there are fewer than allowed and all have pages
    // waiting: which thread draws which page follows the drawing.
    std::size_t least = 0;
    for (std::size_t k = 1; k < shared.drawers.size(); ++k) {
      if (shared.drawers[k]->waiting.size() < shared.drawers[least]->waiting.size()) least = k;
    }
    if (shared.drawers.size() < options_.threads && !shared.drawers[least]->waiting.empty()) {
      least = shared.drawers.size();
      startDrawer();
    }
    shared.turn = least;
  }
  Drawer& drawer = *shared.drawers[shared.turn];
  const std::size_t room = pagesAdded_ < kFirstPages ? kFirstPages : kWaitingPages;
  shared.room.wait(lock, [&] { return drawer.waiting.size() < room || !shared.failure.ok(); });
  if (!shared.failure.ok()) return shared.failure;
  drawer.waiting.push_back(std::move(fill));
  shared.places.push_back(PartPage{shared.turn, drawer.given++});
  ++pagesAdded_;
  lock.unlock();
  drawer.wake.notify_one();
  return Status();
}

Status PdfStream::finish() {
  if (finished_) return Status::error("the PDF is finished");
  finished_ = true;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->closing = true;
  }
  for (const auto& drawer : shared_->drawers) drawer->wake.notify_all();
  for (const auto& drawer : shared_->drawers) drawer->thread.join();
  if (Status failed = firstFailure(); !failed.ok()) return failed;

  std::vector<std::string> parts;
  for (const auto& drawer : shared_->drawers) {
    if (!drawer->finished.ok()) return drawer->finished;
    parts.push_back(std::move(drawer->bytes));
  }
  std::vector<PartPage> order = std::move(shared_->places);
  if (parts.empty()) {
    std::unique_ptr<PdfDocument> blank;
    parts.emplace_back();
    if (Status made = PdfDocument::createInMemory(fonts_, &parts.back(), options_.info, &blank); !made.ok()) {
      return made;
    }
    if (Status finished = blank->finish(); !finished.ok()) return finished;
    order.push_back(PartPage{0, 0});
  }
  const std::unique_ptr<OutputFile> output = OutputFile::forSink(sink_);
  if (Status joined = joinPdfs(parts, order, *output); !joined.ok()) return joined;
  return output->close();
}

}  // namespace folix::render
