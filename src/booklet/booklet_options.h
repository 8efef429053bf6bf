// What the booklet's printing is asked to do: the header line, the printer
// set-up, and how the run talks to the user.
#pragma once

#include "os/paper_size.h"
#include "text/text_value.h"

namespace folix {

struct BookletOptions {
  bool showDate = false;         // the date on every header line
  bool showFileName = false;     // the input name, centred
  bool showPageNumbers = false;  // "Page n"
  bool headerEnabled = false;    // any of the three
  bool wrapLines = false;        // the printer wraps lines too long for a half
  bool soundOn = false;          // the bell at the reinsert prompt
  bool duplex = false;           // the printer turns each sheet itself
  // Sheets folded together in one section; 0 for one section of them all.
  int sectionSheets = 0;
  // A line feed alone moves to the start of the next line (the text has
  // Unix line ends).
  bool bareLineFeeds = false;
  // The text that prints (the header's file name included) is UTF-8 beyond
  // ASCII: every character goes out as one byte of a PCL symbol set.
  bool transcodeUtf8 = false;
  // The paper in the printer: A4 gets its own layout, any other the letter
  // layout.
  PaperSize paper = PaperSize::letter;
  // The input name as the header line shows it.
  TextValue fileName;
  int lineWidth = 80;
  // Screen row of the status line (the analysis display's gauge row).
  int statusRow = 0;
};

}  // namespace folix
