#include "render/pdf_book.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "render/output_file.h"
#include "render/pdf_join.h"

namespace folix::render {

namespace {

constexpr unsigned kMostThreads = 8;

unsigned threadsFor(std::size_t pageCount, unsigned asked) {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  const unsigned wanted = asked > 0 ? asked : std::min(processors, kMostThreads);
  return static_cast<unsigned>(std::clamp<std::size_t>(pageCount, 1, wanted));
}

// Draws pages first to last (excluded) as one PDF into *bytes.
Status drawRun(const FontSet& fonts, std::size_t first, std::size_t last, const PageMaker& makePage,
               const DocumentInfo& info, const std::atomic<bool>& stop, std::string* bytes) {
  std::unique_ptr<PdfDocument> document;
  if (Status started = PdfDocument::createInMemory(fonts, bytes, info, &document); !started.ok()) return started;
  Page page;
  for (std::size_t index = first; index < last && !stop; ++index) {
    if (Status made = makePage(index, &page); !made.ok()) return made;
    if (Status added = document->addPage(page); !added.ok()) return added;
  }
  return document->finish();
}

Status writeBook(const FontSet& fonts, std::size_t pageCount, const PageMaker& makePage, const BookOptions& options,
                 OutputFile& output) {
  const unsigned threads = threadsFor(pageCount, options.threads);
  std::vector<std::string> runs(threads);
  std::vector<Status> statuses(threads);
  std::atomic<bool> stop{false};
  const auto draw = [&](unsigned run) {
    const std::size_t first = pageCount * run / threads;
    const std::size_t last = pageCount * (run + 1) / threads;
    statuses[run] = drawRun(fonts, first, last, makePage, options.info, stop, &runs[run]);
    if (!statuses[run].ok()) stop = true;
  };
  std::vector<std::thread> workers;
  for (unsigned run = 1; run < threads; ++run) workers.emplace_back(draw, run);
  draw(0);
  for (std::thread& worker : workers) worker.join();
  for (const Status& status : statuses) {
    if (!status.ok()) return status;
  }
  if (Status joined = joinPdfs(runs, output); !joined.ok()) return joined;
  return output.close();
}

}  // namespace

Status writePdfBook(const FontSet& fonts, std::size_t pageCount, const PageMaker& makePage, const BookOptions& options,
                    const std::string& path) {
  std::unique_ptr<OutputFile> output;
  if (Status opened = OutputFile::create(path, &output); !opened.ok()) return opened;
  return writeBook(fonts, pageCount, makePage, options, *output);
}

Status writePdfBook(const FontSet& fonts, std::size_t pageCount, const PageMaker& makePage, const BookOptions& options,
                    int fd, const std::string& name) {
  const std::unique_ptr<OutputFile> output = OutputFile::forDescriptor(fd, name);
  return writeBook(fonts, pageCount, makePage, options, *output);
}

}  // namespace folix::render
