// The fixed texts of a job as the test machine's display keeps them: code
// page 437 bytes, CR LF line ends, "\a" for the bell (a transcript of the
// binary has its own, in e2e/transcript.h).
#pragma once

#include <string>

namespace folix::testing::captured {

inline const std::string kRule(79, '\xC4');
inline const std::string kBanner = "\r\n" + kRule + "\r\nFolix - Orvane Booklet Printing Utility\r\n" + kRule + "\r\n";
// The analysis display from its opening empty line to the one that ends it
// (the display keeps no status row).
inline const std::string kAnalysis =
    "\r\n              0%   25%   50%   75%   100%\r\n"
    "              "
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xBF\r\n"
    "\r\n";
inline const std::string kExitNotice = "\r\nPress any key to exit.\r\n";

}  // namespace folix::testing::captured
