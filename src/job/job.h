// The state of one job, owned by the job driver and passed by reference to
// the parts that read it.
#pragma once

#include "pagination/page_table.h"
#include "platform/text_value.h"

namespace folix {

// Channel 1 holds the input text, read at byte positions; channel 2 the
// printer stream, written only.
inline constexpr int inputChannel = 1;
inline constexpr int printerChannel = 2;

struct JobOptions {
  bool showDate = false;         // /D
  bool showFileName = false;     // /F
  bool showPageNumbers = false;  // /P
  bool headerEnabled = false;    // any of /D, /F, /P
  bool countOnly = false;        // /C
  bool wrapLines = false;        // /W
  bool soundOn = false;          // /S
  bool duplex = false;           // /X
  bool askAlternateOutput = false;  // /A
  TextValue outputName = "LPT1";    // /2 gives "Lpt2"; the /A answer replaces it
};

struct Job {
  JobOptions options;
  // As typed on the command line (where the old name rule takes it, it may
  // end in blanks) or at the prompt.
  TextValue inputName;
  // The part of the command line that holds the options, in upper case.
  TextValue commandText;
  int lineWidth = 80;
  PageTable pageTable{};
  // Pages found by the analysis (1 to 512), then raised to a multiple of 4.
  int pageCount = 0;
  // Screen row of the analysis display, reused while printing.
  int statusRow = 0;
  // Set by the analysis when the text that will print holds a line feed
  // without a carriage return right before it (Unix line ends): the printer
  // is then told to take a line feed as CR LF.
  bool bareLineFeeds = false;
};

}  // namespace folix
