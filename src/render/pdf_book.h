// A PDF of many pages drawn on several threads at once: each thread draws
// a run of consecutive pages as a PDF of its own, and the runs are joined
// into one document, the pages in order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "render/font_set.h"
#include "render/page.h"
#include "render/pdf_document.h"
#include "render/status.h"

namespace folix::render {

// Fills *page with page number index (from 0) of the book. *page holds the
// page this thread made before (or a fresh one): refill it, so that its
// vectors keep their room. Called from several threads at once, with each
// index once; each thread asks for its pages in increasing order. A
// failure stops the book, and its status is what the book returns.
using PageMaker = std::function<Status(std::size_t index, Page* page)>;

struct BookOptions {
  DocumentInfo info;
  // Threads that draw; 0 for one a processor, at most 8 (each holds a page
  // and a PDF surface; more gain little). Never more than there are pages.
  unsigned threads = 0;
};

// Writes a book of pageCount pages into the file at path (created or
// emptied). Each thread's run of pages is held in memory until the runs are
// joined (about the size of the finished file), then written out. Each run
// embeds its own subsets of the fonts. On failure the file keeps what was
// written (perhaps nothing), and removing it is the caller's to do. A book
// of no pages holds one blank letter page.
Status writePdfBook(const FontSet& fonts, std::size_t pageCount, const PageMaker& makePage, const BookOptions& options,
                    const std::string& path);
// The same, written to fd, which stays open and the caller's; name is how
// messages call it.
Status writePdfBook(const FontSet& fonts, std::size_t pageCount, const PageMaker& makePage, const BookOptions& options,
                    int fd, const std::string& name);

}  // namespace folix::render
