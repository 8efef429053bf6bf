// The state of one job, owned by the job driver and passed by reference to
// the parts that read it.
#pragma once

#include "os/paper_size.h"
#include "pagination/page_analysis.h"
#include "text/text_value.h"

namespace folix {

struct JobOptions {
  bool showDate = false;            // /D
  bool showFileName = false;        // /F
  bool showPageNumbers = false;     // /P
  bool headerEnabled = false;       // any of /D, /F, /P
  bool countOnly = false;           // /C
  bool wrapLines = false;           // /W
  bool soundOn = false;             // /S
  bool duplex = false;              // /X
  bool askAlternateOutput = false;  // /A
  // /B n: sections of this many sheets (1 to 32, 8 for a bare /B); 0 for one
  // section of all the sheets.
  int sectionSheets = 0;
  TextValue outputName = "LPT1";  // /2 gives "Lpt2"; the /A answer replaces it
};

struct Job {
  JobOptions options;
  // As typed on the command line (where the old name rule takes it, it may
  // end in blanks) or at the prompt.
  TextValue inputName;
  // The part of the command line that holds the options, in upper case.
  TextValue commandText;
  int lineWidth = 80;
  // What the analysis found.
  PageAnalysis pages;
  // The pages found raised to a multiple of 4: the booklet's pages.
  int bookletPages = 0;
  // The paper the printer holds.
  Paper paper;
};

}  // namespace folix
