// What a redirected run shows of the fixed console texts: the plain display
// writes LF line ends and the code page 437 rules and box as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace folix::testing {

inline std::string utf8Rule() {
  std::string rule;
  for (int i = 0; i < 79; ++i) rule += "\xE2\x94\x80";
  return rule;
}

inline const std::string kBanner =
    "\n" + utf8Rule() + "\nFolix - Orvane Booklet Printing Utility\n" + utf8Rule() + "\n";

// 25 gauge cells "▓" as UTF-8.
inline std::string utf8Gauge() {
  std::string gauge;
  for (int i = 0; i < 25; ++i) gauge += "\xE2\x96\x93";
  return gauge;
}

// The analysis display from its opening empty line to the one that ends it;
// the status row with its full gauge is written as a line of its own when
// the analysis ends.
inline const std::string kAnalysis =
    "\n              0%   25%   50%   75%   100%\n"
    "              \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC"
    "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80"
    "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
    "\xE2\x94\x80\xE2\x94\x90\n"
    "Analyzing     " +
    utf8Gauge() + "\n\n";

// The status row's line when a run ends with page shown last: "Printing"
// at column 1, the gauge from column 15 on (cells filled so far, the rest
// blank), "Page: n" at column 65.
inline std::string printingLine(int page, int gaugeCells = 25) {
  std::string gauge;
  for (int i = 0; i < gaugeCells; ++i) gauge += "\xE2\x96\x93";
  return "Printing      " + gauge + std::string(static_cast<std::size_t>(25 - gaugeCells + 25), ' ') +
         "Page: " + std::to_string(page) + "\n";
}

// The status row's line while the open of the output waits for name (a
// FIFO that nobody reads yet), on the row that the printing takes later.
inline std::string waitingLine(const std::string& name) { return "Waiting for " + name + "\n"; }

// The status row's line at the reinsert prompt, which stands at column 45
// over the page status; written again when the run ends there.
inline const std::string kReinsertLine = "Printing      " + utf8Gauge() + "     Reinsert paper & press Enter\n";

// The help as a redirected run shows it, a line an option.
inline const std::vector<std::string> kHelpLines = {
    "Usage: folix filename [/F] [/P] [/D] [/C] [/2] [/A] [/W] [/X] [/Bn] [/S] [/H]",
    "/F     --file-name      prints file name at top of page",
    "/P     --page-numbers   prints page numbers",
    "/D     --date           prints current date on every page",
    "/C     --count          only reports required physical page count",
    "/2     --lpt2           print to LPT2",
    "/A     --ask-output     prompt for alternate file to print to",
    "/W     --wrap           set line wrap on",
    "/X     --duplex         print on HP compatible duplex printer",
    "/Bn    --sections[=N]   fold in sections of n sheets (8 if no n)",
    "/S     --sound          sound on",
    "-o     --output=FILE    print into FILE, a device, LPT1, LPT2 or lp:QUEUE",
    "-d,-P  --printer=QUEUE  print to the CUPS queue QUEUE (as lp -d, lpr -P)",
    "       --title=TEXT     the name in the header line instead of the file's",
    "       --encoding=NAME  the text's encoding (latin1, cp1252, utf-16 ...)",
    "       --language=pdf|pcl the printer language; a .pdf name gives PDF",
    "       --queue-wait=SECONDS how long a queue's job may stall (0: no limit)",
    "       --creep=T        move inner sheets' pages T mm a sheet toward the fold",
    "       --marks          print fold marks, and collation marks with /B",
    "       --right-to-left  bind on the right: page 1 on the left half",
    "       --back-offset=X,Y move every inner side X mm right and Y mm down",
    "       --second-pass=ORDER inner sides reverse (last sheet first) or forward",
    "       --turn-back      print the inner sides upside down",
    "       --sheets=LIST    print only these sheets (3 or 2,5-7), both sides",
    "       --test-sheet     print two sheets that show how the printer stacks",
    "       --no-config      read no configuration file",
    "/H,-h  --help           provides this help message (also /?, -?)",
    "       --version        prints folix and its version",
    "folix - prints standard input; -- ends the options",
    "--no-NAME turns off a flag, as NAME = no does in ~/.config/folix/folix.conf",
    "Folders in filename may be given with / or \\ (docs/notes.txt, docs\\notes.txt)",
};

// The help's lines, each ended by lineEnd.
inline std::string helpText(const std::string& lineEnd = "\n") {
  std::string text;
  for (const std::string& line : kHelpLines) text += line + lineEnd;
  return text;
}

inline const std::string kHelp = helpText();

inline const std::string kExitNotice = "\nPress any key to exit.\n";

// The report of the first port on a machine that has neither the port nor
// a default print queue, as a newcomer meets it.
inline const std::string kNoPrinterReport =
    "Error number 68 \nNo printer port LPT1 (/dev/lp0) and no default print queue: answer /A with a file or "
    "lp:NAME, or set FOLIX_LPT1";

// The error report for message, then the exit notice; the bell leaves no
// trace in a redirected transcript.
inline std::string errorReport(const std::string& message) {
  return "\n*** Error ***\n" + message + "\n" + kExitNotice;
}

}  // namespace folix::testing
