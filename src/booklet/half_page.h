// One page on one half of a sheet side, with its header line.
#pragma once

#include <string_view>

#include "booklet/page_reader.h"
#include "options/job_options.h"
#include "os/clock.h"
#include "printer/printer_language.h"
#include "text/text_value.h"

namespace folix {

// The header line of page n on the date given: headerLineWidth columns
// with "Page n" and the date at the outer and inner ends (they change
// places from odd to even pages) and the file name's printing bytes
// (printableText) centred between them, as options ask. The name keeps a
// blank from each of them: it moves from the centre where it must, and a
// name too long for its room is shortened from the left, "…" (with utf8,
// "..." otherwise) and its end filling the room. With utf8 the line is
// UTF-8 text of headerLineWidth columns, the file name's characters
// counted by the column rule (text/columns.h: a wide one takes two).
TextValue headerLine(const JobOptions& options, std::string_view fileName, bool utf8, int n, const TextValue& date);

// Whether headerLine shortens the name on some page of a booklet of
// lastPage pages.
bool headerShortensName(const JobOptions& options, std::string_view fileName, bool utf8, int lastPage);

class HalfPages {
 public:
  // Everything must outlive the object. fileName is what the header lines
  // show; utf8 says whether the text (and the name) goes out as UTF-8.
  HalfPages(const JobOptions& options, std::string_view fileName, bool utf8, const Clock& clock, PageReader& reader,
            PrinterLanguage& language)
      : options_(options), fileName_(fileName), utf8_(utf8), clock_(clock), reader_(reader), language_(language) {}

  // Puts page on half: the half's placement, the header line (dated by
  // clock at that moment) when the options ask for one, then the page's
  // text up to its first form feed. A page without text (entry page + 1 of
  // the page table is 0) writes nothing at all. Stops at the first write or
  // read that fails and gives its status; a text changed since its
  // analysis is 62.
  Status print(int page, SheetHalf half);

 private:
  // A page larger than the reader's windows, read and sent in pieces.
  Status sendInPieces(int page, std::int64_t start, std::int64_t length);
  // Reads the page in pieces, sends them up to its first form feed when
  // send, and checks its checksum once it is read.
  Status readPieces(int page, std::int64_t start, std::int64_t length, bool send);

  const JobOptions& options_;
  std::string_view fileName_;
  bool utf8_;
  const Clock& clock_;
  PageReader& reader_;
  PrinterLanguage& language_;
  TextValue piece_;
};

}  // namespace folix
