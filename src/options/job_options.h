// What the user asks of a job: the options of the command line, in one
// struct that every part of the job reads.
#pragma once

#include <vector>

#include "text/text_value.h"

namespace folix {

// The printer language the user asked for; automatic lets the output decide
// (a ".pdf" file, what a queue's printer takes).
enum class LanguageChoice { automatic, pcl5, pdf };

// The order of the inner sides after the paper is reinserted: from the last
// sheet back to the first (a printer that stacks face down and takes the
// stack back from the top), or from the first to the last.
enum class SecondPassOrder { reverse, forward };

// Sheets first to last, counted from 1 as /C counts them.
struct SheetRange {
  int first = 1;
  int last = 1;
  friend bool operator==(const SheetRange&, const SheetRange&) = default;
};

struct JobOptions {
  bool showDate = false;            // /D
  bool showFileName = false;        // /F
  bool showPageNumbers = false;     // /P
  bool countOnly = false;           // /C
  bool wrapLines = false;           // /W
  bool soundOn = false;             // /S
  bool duplex = false;              // /X
  bool askAlternateOutput = false;  // /A
  // /B n: sections of this many sheets (1 to 32, 8 for a bare /B); 0 for one
  // section of all the sheets.
  int sectionSheets = 0;
  TextValue outputName = "LPT1";  // /2 gives "Lpt2"; the /A answer replaces it
  // --queue-wait=SECONDS: how long a print queue's job may stay without
  // progress (held, its printer offline) before the run ends and leaves it
  // queued; 0 for no limit.
  int queueWaitSeconds = 60;
  // -o FILE or -d QUEUE named the output: /A asks nothing.
  bool outputGiven = false;
  // --title: the name the header line and a queue's job show instead of
  // the input's; empty for the input's name.
  TextValue title;
  // --encoding: what the text is written in (any name iconv knows), decoded
  // before everything else; empty: UTF-8, or as the text shows.
  TextValue encoding;
  // --language=pcl or --language=pdf
  LanguageChoice language = LanguageChoice::automatic;
  // --creep=T: the paper's thickness in mm; each sheet of a section from
  // the outermost in prints T nearer the fold than the one around it. 0 for
  // none.
  double creepMillimetres = 0;
  // --marks: fold marks on every outer side, collation marks with sections.
  bool marks = false;
  // --right-to-left: page 1 on the left half, every side's pages exchanged.
  bool rightToLeft = false;
  // --back-offset=X,Y: every inner side moved X mm right and Y mm down.
  double backOffsetRight = 0;
  double backOffsetDown = 0;
  // --second-pass=reverse|forward
  SecondPassOrder secondPass = SecondPassOrder::reverse;
  // --turn-back: the second pass prints every side upside down.
  bool turnBack = false;
  // --sheets=LIST: only these sheets print, both sides; empty for all.
  std::vector<SheetRange> sheets;
  // --test-sheet: the test sheet prints instead of a text.
  bool testSheet = false;

  // Any of /D, /F, /P puts a header line above every page.
  bool headerEnabled() const { return showDate || showFileName || showPageNumbers; }
};

}  // namespace folix
