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

constexpr unsigned kMostThreads = 8;
// Pages waiting for each thread besides the one it draws: enough that a
// thread never waits for the writer, few enough that the pages held stay
// a handful.
constexpr std::size_t kWaitingPages = 2;

unsigned threadsFor(unsigned asked) {
  if (asked > 0) return asked;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

// A page as a fresh one is, its vectors' room kept.
void empty(Page& page) {
  const Page fresh;
  page.width = fresh.width;
  page.height = fresh.height;
  page.upsideDown = fresh.upsideDown;
  page.marks.clear();
  page.cells.clear();
}

}  // namespace

struct PdfStream::Drawer {
  std::thread thread;
  std::condition_variable wake;
  std::deque<Page> waiting;
  // Its part of the document, as cairo writes it.
  std::string bytes;
  std::unique_ptr<PdfDocument> document;
};

struct PdfStream::Shared {
  std::mutex mutex;
  std::condition_variable room;
  std::vector<std::unique_ptr<Drawer>> drawers;
  // Pages drawn, emptied, for the writer to fill again.
  std::vector<Page> spare;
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
  auto owned = std::make_unique<Drawer>();
  Drawer& drawer = *owned;
  shared_->drawers.push_back(std::move(owned));
  Shared& shared = *shared_;
  const FontSet& fonts = fonts_;
  const DocumentInfo& info = options_.info;
  const std::size_t spareLimit = options_.threads + kWaitingPages;
  drawer.thread = std::thread([&shared, &drawer, &fonts, &info, spareLimit] {
    for (;;) {
      Page page;
      bool failed = false;
      {
        std::unique_lock lock(shared.mutex);
        drawer.wake.wait(lock, [&] { return !drawer.waiting.empty() || shared.closing; });
        if (drawer.waiting.empty()) return;
        page = std::move(drawer.waiting.front());
        drawer.waiting.pop_front();
        failed = !shared.failure.ok();
      }
      shared.room.notify_all();
      Status drawn;
      if (!failed) {
        if (drawer.document == nullptr)
          drawn = PdfDocument::createInMemory(fonts, &drawer.bytes, info, &drawer.document);
        if (drawn.ok()) drawn = drawer.document->addPage(page);
      }
      empty(page);
      {
        std::lock_guard lock(shared.mutex);
        if (!drawn.ok() && shared.failure.ok()) shared.failure = drawn;
        if (shared.spare.size() < spareLimit) shared.spare.push_back(std::move(page));
      }
      // A writer waiting for room learns of the failure.
      if (!drawn.ok()) shared.room.notify_all();
    }
  });
}

Status PdfStream::firstFailure() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->failure;
}

Status PdfStream::addPage(Page* page) {
  if (finished_) return Status::error("the PDF is finished: no page can be added");
  const std::size_t turn = pagesAdded_ % options_.threads;
  // Threads start as the first pages come: a short document needs few.
  if (turn == shared_->drawers.size()) startDrawer();
  Drawer& drawer = *shared_->drawers[turn];
  std::unique_lock lock(shared_->mutex);
  shared_->room.wait(lock, [&] { return drawer.waiting.size() < kWaitingPages || !shared_->failure.ok(); });
  if (!shared_->failure.ok()) {
    empty(*page);
    return shared_->failure;
  }
  drawer.waiting.push_back(std::move(*page));
  if (shared_->spare.empty()) {
    *page = Page();
  } else {
    *page = std::move(shared_->spare.back());
    shared_->spare.pop_back();
  }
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

  // The drawers' documents in turn order, then page i of the stream is page
  // i / threads of drawer i % threads.
  std::vector<std::string> parts;
  for (const auto& drawer : shared_->drawers) {
    if (Status finished = drawer->document->finish(); !finished.ok()) return finished;
    parts.push_back(std::move(drawer->bytes));
  }
  std::vector<PartPage> order;
  for (std::size_t i = 0; i < pagesAdded_; ++i) order.push_back(PartPage{i % options_.threads, i / options_.threads});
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
