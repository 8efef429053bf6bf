// What a booklet will not show as the text has it, counted on the pages
// that print, so that the user hears of it after the analysis.
#pragma once

#include <cstdint>

#include "text/columns.h"
#include "text/page_characters.h"

namespace folix {

struct TextSummary {
  // Lines wider than the half, cut at its edge (without /W).
  std::int64_t linesCut = 0;
  // Characters printed as "?": those nothing stands in for, the wide ones
  // ("?" and a blank), and the stray bytes of UTF-8 text.
  std::int64_t questionMarks = 0;
  // Of those, the bytes that are no part of a UTF-8 character.
  std::int64_t strayBytes = 0;
  // Characters printed as the nearest the printer has ("L" for "Ł").
  std::int64_t standIns = 0;
  // Combining marks that compose with nothing, left out.
  std::int64_t marksLeftOut = 0;
  // Escape sequences and control strings left out.
  std::int64_t escapeForms = 0;
  // Control characters left out (those but BS, TAB, LF, FF and CR, DEL,
  // and in UTF-8 text the C1 controls).
  std::int64_t controls = 0;

  // Nothing to tell: the booklet shows the text as written.
  bool exact() const {
    return linesCut == 0 && questionMarks == 0 && standIns == 0 && marksLeftOut == 0 && escapeForms == 0 &&
           controls == 0;
  }
};

// Counts what a step of the column rule, and what a printed character,
// leaves out or changes.
class TextTally final : public PrintedSink {
 public:
  void print(const PrintedForm& form) override {
    switch (form.rendering) {
      case Rendering::nearest: ++summary.standIns; break;
      case Rendering::question: ++summary.questionMarks; break;
      case Rendering::markLeftOut: ++summary.marksLeftOut; break;
      case Rendering::controlLeftOut: ++summary.controls; break;
      case Rendering::itself:
      case Rendering::unseen: break;
    }
  }
  void step(const ByteStep& s) {
    summary.escapeForms += s.formsBegun;
    if (s.dropped == Dropped::control) ++summary.controls;
    if (s.character == kStrayByte) {
      ++summary.questionMarks;
      ++summary.strayBytes;
    }
  }

  TextSummary summary;
};

}  // namespace folix
