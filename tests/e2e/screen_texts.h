// What a terminal shows of the fixed console texts, row by row, as tmux
// gives the rows back (UTF-8, trailing blanks dropped).
#pragma once

#include <string>
#include <vector>

namespace folix::testing {

inline std::string repeated(int n, const std::string& glyph) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

inline const std::string kRule = repeated(79, "─");
inline const std::string kTitle = "Folix - Orvane Booklet Printing Utility";
inline const std::string kNamePrompt = "Enter file name to print:";  // the screen shows no trailing blank
inline const std::string kAlternatePrompt = "Enter alternate output file:";
inline const std::string kScale = "              0%   25%   50%   75%   100%";
inline const std::string kBox = "              ┌─────┬─────┬─────┬─────┐";
inline const std::string kGauge = repeated(25, "▓");
inline const std::string kAnalysisRow = "Analyzing     " + kGauge;
inline const std::string kReinsert = "Reinsert paper & press Enter";
inline const std::string kPromptRow = "Printing      " + kGauge + "     " + kReinsert;
inline std::string printingRow(int page) {
  return "Printing      " + kGauge + std::string(25, ' ') + "Page: " + std::to_string(page);
}

// The characters of a UTF-8 text, one per cell.
inline std::vector<std::string> characters(const std::string& utf8) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    out.push_back(utf8.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace folix::testing
