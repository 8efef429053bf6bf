// What a redirected run shows of the fixed console texts: the plain display
// writes LF line ends and the code page 437 rules and box as UTF-8.
#pragma once

#include <string>

namespace folix::testing {

inline std::string utf8Rule() {
  std::string rule;
  for (int i = 0; i < 79; ++i) rule += "\xE2\x94\x80";
  return rule;
}

inline const std::string kBanner =
    "\n" + utf8Rule() + "\nFolix - Orvane Booklet Printing Utility\n" + utf8Rule() + "\n";

// The analysis display from its opening empty line to the one that ends it;
// the gauge itself is drawn into cells and leaves no trace here.
inline const std::string kAnalysis =
    "\n              0%   25%   50%   75%   100%\n"
    "              \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC"
    "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80"
    "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
    "\xE2\x94\x80\xE2\x94\x90\n\n";

// The help as a redirected run shows it.
inline const std::string kHelp =
    "Usage: FOLIX filename [/F] [/P] [/D] [/C] [/2] [/A] [/W] [/S] [/H]\n"
    "/F - prints file name at top of page\n"
    "/P - prints page numbers\n"
    "/D - prints current date on every page\n"
    "/C - only reports required physical page count\n"
    "/2 - print to LPT2\n"
    "/A - prompt for alternate file to print to\n"
    "/W - set line wrap on\n"
    "/X - Print on HP compatible duplex printer\n"
    "     (Automatically flips pages for you)\n"
    "/S - sound on\n"
    "/H or /? provides this help message\n"
    "Folders in filename may be given with / or \\ (docs/notes.txt, docs\\notes.txt)\n";

inline const std::string kExitNotice = "\nPress any key to exit.\n";

// The error report for message, then the exit notice; the bell leaves no
// trace in a redirected transcript.
inline std::string errorReport(const std::string& message) {
  return "\n*** Error ***\n" + message + "\n" + kExitNotice;
}

}  // namespace folix::testing
