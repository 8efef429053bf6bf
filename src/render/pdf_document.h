// A PDF document of pages of cells, each page its own size, written as it
// goes: text stays text (found, searched and copied by readers), fonts are
// embedded as subsets, streams compressed.
#pragma once

#include <memory>
#include <string>

#include "render/font_set.h"
#include "render/output_file.h"
#include "render/page.h"
#include "render/status.h"

namespace folix::render {

struct DocumentInfo {
  std::string title;    // the PDF's metadata; none when empty
  std::string creator;  // the program that made it; none when empty
};

// One thread at a time may use a document; documents in other threads may
// share its font set, and never wait for each other to draw. fonts must
// outlive the document.
class PdfDocument {
 public:
  // Starts a document in the file at path, created or emptied. Fails,
  // leaving *result empty, when path cannot be opened for writing.
  static Status create(const FontSet& fonts, const std::string& path, const DocumentInfo& info,
                       std::unique_ptr<PdfDocument>* result);
  // Starts a document written to fd, which stays open and the caller's;
  // name is how messages call it.
  static Status createForDescriptor(const FontSet& fonts, int fd, const std::string& name, const DocumentInfo& info,
                                    std::unique_ptr<PdfDocument>* result);
  // Starts a document whose bytes are appended to *bytes, which must
  // outlive it.
  static Status createInMemory(const FontSet& fonts, std::string* bytes, const DocumentInfo& info,
                               std::unique_ptr<PdfDocument>* result);

  // An unfinished document is finished, its status lost.
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Draws page as the document's next page and writes it out. After a
  // failure (a write refused, a full disk, cairo out of memory) every later
  // call fails with the same message.
  Status addPage(const Page& page);

  // Writes the rest of the document (the fonts, the page tree, the trailer)
  // and closes a file made by create. The output is a whole PDF only when
  // this succeeds; on failure it keeps what was written before the failure
  // (perhaps nothing), and removing it is the caller's to do. A document
  // with no page added holds one blank letter page.
  Status finish();

 private:
  struct Surface;

  PdfDocument(const FontSet& fonts, std::unique_ptr<OutputFile> output);
  static Status start(const FontSet& fonts, std::unique_ptr<OutputFile> output, const DocumentInfo& info,
                      std::unique_ptr<PdfDocument>* result);
  Status check(const char* doing);

  const FontSet& fonts_;
  std::unique_ptr<OutputFile> output_;
  std::unique_ptr<Surface> surface_;
  double sizeNudge_;
  Status status_;
  bool finished_ = false;
};

}  // namespace folix::render
